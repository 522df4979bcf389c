#pragma once

#include "imaging/bitmap.h"
#include "imaging/metafile.h"
#include "imaging/params.h"

#include <memory>
#include <string>

namespace omx::imaging
{

class ImageStream;

// One picture: a raster bitmap (1-bit or 24-bit) with an optional 8-bit
// alpha bitmap (255 opaque, 0 transparent), or a metafile; plus the
// description of the last loaded picture. Loads never raise: a failed load
// sets BadImage and shows the built-in bad-picture bitmap.
class TTQImageView
{
public:
    TTQImageView();
    TTQImageView(const TTQImageView&) = delete;
    TTQImageView& operator=(const TTQImageView&) = delete;
    TTQImageView(TTQImageView&&) noexcept = default;
    TTQImageView& operator=(TTQImageView&&) noexcept = default;

    bool IsMeta() const { return m_isMeta; }
    bool BadImage() const { return m_badImage; }
    TTQBitmap& Bitmap() { return m_bitmap; }
    const TTQBitmap& Bitmap() const { return m_bitmap; }
    TIOParamsVals& Params() { return m_params; }
    const TIOParamsVals& Params() const { return m_params; }
    TTQBitmap* AlphaChannel() { return m_alpha.get(); }
    const TTQBitmap* AlphaChannel() const { return m_alpha.get(); }
    const TMetafile* Meta() const { return m_meta.get(); }
    bool aborted() const { return m_abort; }
    // Why the last load or save failed: None after a good one, UnknownType
    // when no reader knows the content.
    ImageRefusal refusal() const { return m_refusal; }

    int ImageWidth() const;
    int ImageHeight() const;
    bool IsEmpty() const { return ImageWidth() <= 1 && ImageHeight() <= 1; }

    void Assign(const TTQImageView& source);
    void Assign(const TTQBitmap& source);
    void Clear();
    bool HasAlphaChannel() const { return m_alpha != nullptr; }
    void RemoveAlphaChannel() { m_alpha.reset(); }
    // A new alpha bitmap of the picture's size from `bitmap` (its grey
    // values; stretched when the sizes differ).
    void AssignAlphaChannel(const TTQBitmap& bitmap);
    void FillWhite();

    void LoadFromFile(const std::string& fileName);
    void LoadFromStream(ImageStream& stream);
    void LoadByType(ImageStream& stream, int type);
    void SaveToStream(ImageStream& stream, int type);

    static int FileImageType(const std::string& fileName);
    static int StreamImageType(ImageStream& stream);

private:
    void loadMetafile(ImageStream& stream);
    void showBadImage();

    bool m_isMeta = false;
    bool m_badImage = false;
    TTQBitmap m_bitmap;
    TIOParamsVals m_params;
    std::unique_ptr<TTQBitmap> m_alpha;
    std::unique_ptr<TMetafile> m_meta;
    bool m_abort = false;
    ImageRefusal m_refusal = ImageRefusal::None;
};

// The bitmap shown for a picture that failed to load.
const TTQBitmap& badImageBitmap();

} // namespace omx::imaging
