/*
 * Recognises a placeable WMF or an EMF from its first bytes, checks the length its header declares
 * against what the stream still holds, sizes the picture in screen pixels from the header and
 * copies exactly the declared bytes. loadFromStream peeks at the head and rewinds, then hands the
 * head to parseEmf or parseWmf, which read from the first byte again. Kind, size and bytes are set
 * only after the whole read succeeds. saveToStream writes the kept bytes back unchanged.
 */
#include "imaging/metafile.h"

#include "imaging/image_stream.h"
#include "imaging/picture_types.h"

#include <cstdlib>

namespace omx::imaging
{

// Rounds half away from zero: mulDiv(-5, 1, 2) gives -3, and mulDiv(21000, 96, 2540) gives 794
// from 793.7.
int mulDiv(int64_t a, int64_t b, int64_t c)
{
    if (c == 0)
        return 0;
    const int64_t p = a * b;
    const int64_t q = (std::llabs(p) + std::llabs(c) / 2) / std::llabs(c);
    return static_cast<int>(((p < 0) != (c < 0)) ? -q : q);
}

static int32_t sle32(const uint8_t* p)
{
    return static_cast<int32_t>(le32(p));
}
static int16_t sle16(const uint8_t* p)
{
    return static_cast<int16_t>(le16(p));
}

bool TMetafile::loadFromStream(ImageStream& stream)
{
    // Reset first, so every false return below leaves the holder empty.
    m_kind = Kind::None;
    m_bytes.clear();
    m_width = m_height = 0;
    const int64_t start = stream.position();
    const int64_t available = stream.remaining();
    uint8_t head[88] = {};
    const size_t got = stream.read(head, sizeof head);
    // Rewinds so the parser reads the metafile from its first byte.
    stream.seek(start);
    if (got >= 88 && le32(head) == 1 && le32(head + 40) == kEmfSignature)
        return parseEmf(stream, head, available);
    if (got >= kPlaceableHeaderSize + 18 && le32(head) == kPlaceableKey)
        return parseWmf(stream, head, available);
    return false;
}

bool TMetafile::parseEmf(ImageStream& stream, const uint8_t* head, int64_t available)
{
    // The total length and the header's own length must both be at least the 88 bytes peeked, and
    // the total must fit in what the stream holds.
    const int64_t declared = le32(head + 48);
    const int64_t headerSize = le32(head + 4);
    if (declared < 88 || headerSize < 88 || headerSize > declared || declared > available)
        return false;
    // rclFrame, after rclBounds.
    const int64_t frameW = int64_t(sle32(head + 32)) - sle32(head + 24);
    const int64_t frameH = int64_t(sle32(head + 36)) - sle32(head + 28);
    // The frame is in hundredths of a millimetre.
    const int w = mulDiv(frameW, screenFacts().dpiX, 2540);
    const int h = mulDiv(frameH, screenFacts().dpiY, 2540);
    if (w <= 0 || h <= 0)
        return false;
    m_bytes.resize(static_cast<size_t>(declared));
    if (!stream.readExact(m_bytes.data(), m_bytes.size())) {
        m_bytes.clear();
        return false;
    }
    m_kind = Kind::Emf;
    m_width = w;
    m_height = h;
    return true;
}

bool TMetafile::parseWmf(ImageStream& stream, const uint8_t* head, int64_t available)
{
    const int left = sle16(head + 6), top = sle16(head + 8);
    const int right = sle16(head + 10), bottom = sle16(head + 12);
    // Units per inch of the placeable box; 0 is refused before any division.
    const int inch = le16(head + 14);
    const uint8_t* mh = head + kPlaceableHeaderSize;
    // The placeable header plus the file size in 16-bit words, e.g. 100 words give 222 bytes; the
    // metafile header must state its own length as 9 words.
    const int64_t declared = kPlaceableHeaderSize + int64_t(le32(mh + 6)) * 2;
    if (inch == 0 || le16(mh + 2) != 9 || declared < kPlaceableHeaderSize + 18
        || declared > available)
        return false;
    const int w = mulDiv(right - left, screenFacts().dpiX, inch);
    const int h = mulDiv(bottom - top, screenFacts().dpiY, inch);
    if (w <= 0 || h <= 0)
        return false;
    m_bytes.resize(static_cast<size_t>(declared));
    if (!stream.readExact(m_bytes.data(), m_bytes.size())) {
        m_bytes.clear();
        return false;
    }
    m_kind = Kind::Wmf;
    m_width = w;
    m_height = h;
    return true;
}

void TMetafile::saveToStream(ImageStream& stream) const
{
    // An empty holder writes nothing.
    if (!m_bytes.empty())
        stream.write(m_bytes.data(), m_bytes.size());
}

} // namespace omx::imaging
