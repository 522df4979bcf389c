#pragma once

#include <cstdint>
#include <vector>

namespace omx::imaging
{

class ImageStream;

// A Windows metafile (placeable WMF or EMF) kept as its own bytes. Loading
// takes exactly the bytes its header declares (never more than the stream
// holds); saving writes them back unchanged. The size comes from the
// header: the EMF frame or the placeable WMF bounding box, at the screen
// resolution. Drawing is done by the record player of the drawing layer.
class TMetafile
{
public:
    enum class Kind { None, Wmf, Emf };

    // Reads a metafile from the stream's position. Returns false (and stays
    // empty) when the bytes are not a metafile this holder understands.
    bool loadFromStream(ImageStream& stream);
    void saveToStream(ImageStream& stream) const;

    bool empty() const { return m_kind == Kind::None; }
    Kind kind() const { return m_kind; }
    bool enhanced() const { return m_kind == Kind::Emf; }
    int width() const { return m_width; }
    int height() const { return m_height; }
    const std::vector<uint8_t>& bytes() const { return m_bytes; }

private:
    bool parseEmf(ImageStream& stream, const uint8_t* head, int64_t available);
    bool parseWmf(ImageStream& stream, const uint8_t* head, int64_t available);

    Kind m_kind = Kind::None;
    int m_width = 0;
    int m_height = 0;
    std::vector<uint8_t> m_bytes;
};

// Layout constants shared with the record player.
constexpr uint32_t kEmfSignature = 0x464D4520; // " EMF"
constexpr uint32_t kPlaceableKey = 0x9AC6CDD7;
constexpr int kPlaceableHeaderSize = 22;

// a x b / c rounded to the nearest (as the platform's MulDiv); 0 when c is 0.
int mulDiv(int64_t a, int64_t b, int64_t c);

} // namespace omx::imaging
