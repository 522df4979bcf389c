#pragma once

#include "imaging/bitmap.h"

namespace omx::imaging
{

class TTQImageView;

// Blends the view's picture onto `target` (24-bit, exactly the picture's
// size; otherwise nothing happens) over the given area of the target,
// picture row r and column c landing on target row y + r, column x + c.
// Opacity 0..254 weighs every pixel by opacity/256 (combined with the
// alpha bitmap by taking the smaller); above 254 the alpha bitmap alone
// weighs, and without one nothing is blended. Exact integer arithmetic:
// 24-bit t := t + floor(w * (s - t) / 256); 1-bit pictures move the
// target towards white (set bits, t + floor((255 - t) * w / 256)) or black
// (clear bits, t - ceil(t * w / 256)).
void BlendOnto(
    const TTQImageView& view, TTQBitmap& target, int x, int y, int width, int height, int opacity);

} // namespace omx::imaging
