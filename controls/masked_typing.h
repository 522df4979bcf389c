#pragma once

// Typing into a line edit that shows the text of an edit mask (see
// base/edit_mask.h). The text keeps the mask's length: a typed character
// overwrites the next position that is not a literal when that position
// takes it, Backspace and Delete put the blank character back, and the
// cursor steps over literals.

#include "base/edit_mask.h"

class QKeyEvent;
class QLineEdit;

namespace omx::controls
{

enum class MaskedKey {
    NotHandled, // not a key the mask cares about
    Handled, // typed or erased (the text may be unchanged)
    Refused, // a character the position does not take, or no room left
};

// `printable`: the key types the event's text. `mask` must not be empty.
// Raises the class library's message, with the cursor put at the first
// position to mend, when the editor's text does not fill the mask.
void CheckMaskedText(const EditMask& mask, QLineEdit& editor);

MaskedKey TypeMaskedKey(
    const EditMask& mask, QLineEdit& editor, const QKeyEvent& event, bool printable);

} // namespace omx::controls
