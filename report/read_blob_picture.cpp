/*
 * Finds where a picture or a copied file lies in a blob's bytes, then decodes it into an image
 * view or writes it to a file. AnalyzeBlobPicture first tries a trailer at the blob's end, then
 * the image reader's detection on the whole blob, then a wrapped picture among the first 256
 * bytes, keeping the first nonzero type. The loader starts reading at dataStart; the writer also
 * drops trailerLength bytes from the end. ReadBlobPicture turns std::exception into false with a
 * message, while LoadBlobPicture lets errors through.
 */
#include "report/read_blob_picture.h"

#include "base/byte_stream.h"
#include "base/engine_failure.h"
#include "base/text.h"
#include "db/field.h"
#include "imaging/image_stream.h"
#include "imaging/image_view.h"
#include "imaging/picture_types.h"
#include "imaging/readers.h"
#include "report/text_utils.h"

#include <algorithm>
#include <cctype>
#include <cstring>
#include <span>

using namespace omx::imaging;

namespace omx::report
{

namespace
{

// The 13-byte trailer is a 3-byte marker short string, a length byte, a 5-byte marker short string
// and a 4-byte slot for an extension of up to three characters. The 9-byte form lacks the first
// marker and the length byte.
constexpr size_t kTrailerSize = 13;
constexpr size_t kOldTrailerSize = 9;
constexpr size_t kWrapperSearch = 256;
constexpr size_t kMaxExtension = 10;

// A short string: a length byte and that many characters.
bool isShortString(const uint8_t* p, const char* text)
{
    const size_t n = std::strlen(text);
    return p[0] == n && std::memcmp(p + 1, text, n) == 0;
}

std::string shortString(const uint8_t* p, size_t maxLength)
{
    return std::string(reinterpret_cast<const char*>(p + 1), std::min<size_t>(p[0], maxLength));
}

// Only plain extensions name a type or a file: never separators, dots or
// control characters that a damaged or hostile blob might carry.
bool usableExtension(const std::string& ext)
{
    return !ext.empty() && ext.size() <= kMaxExtension
        && std::all_of(
            ext.begin(), ext.end(), [](unsigned char c) { return std::isalnum(c) != 0; });
}

void readTrailer(const std::vector<uint8_t>& blob, BlobPictureLayout& layout)
{
    const size_t size = blob.size();
    std::string ext;
    if (size > 12) {
        const uint8_t* t = blob.data() + size - kTrailerSize;
        if (isShortString(t, "DR") && isShortString(t + 4, "DAZE")) {
            const size_t length = t[3];
            // A length under 4 means the extension sits in the trailer's slot. Otherwise its bytes
            // lie just before the trailer and are cut off with it: a five-character extension
            // gives a trailerLength of 18.
            if (length < 4) {
                ext = shortString(t + 9, 3);
                layout.trailerLength = kTrailerSize;
            } else if (length + kTrailerSize <= size) {
                ext.assign(reinterpret_cast<const char*>(t) - length, length);
                layout.trailerLength = length + kTrailerSize;
            }
        }
    }
    if (layout.trailerLength == 0 && size > 8) {
        const uint8_t* t = blob.data() + size - kOldTrailerSize;
        if (isShortString(t, "DAZE")) {
            ext = shortString(t + 5, 3);
            layout.trailerLength = kOldTrailerSize;
        }
    }
    // A refused extension still leaves trailerLength set, so the trailer is cut off while the type
    // is found from the content.
    if (layout.trailerLength != 0 && usableExtension(ext)) {
        layout.extension = ext;
        layout.type = ImageTypeFromExtension("." + ext);
    }
}

// A picture a few bytes into a wrapper: an 8-byte header of the words 1
// and 256, or the first bitmap or JPEG signature among the first bytes.
void findWrappedPicture(const std::vector<uint8_t>& blob, BlobPictureLayout& layout)
{
    const size_t n = std::min(blob.size(), kWrapperSearch);
    const uint8_t* b = blob.data();
    if (n >= 4 && le16(b) == 1 && le16(b + 2) == 256) {
        layout.type = ptBMP;
        // This header is looked for only at offset 0, and the picture is then taken from byte 8.
        layout.dataStart = 8;
        return;
    }
    auto find = [&](uint8_t first, uint8_t second) -> size_t {
        for (size_t i = 0; i + 1 < n; ++i)
            if (b[i] == first && b[i + 1] == second)
                return i;
        return SIZE_MAX;
    };
    if (const size_t bm = find(0x42, 0x4D); bm != SIZE_MAX) {
        // A bitmap signature followed by 14 bytes or fewer ends the search with no type, and JPEG
        // is not tried.
        if (blob.size() - bm > 14) {
            layout.type = ptBMP;
            layout.dataStart = bm;
        }
        return;
    }
    if (const size_t soi = find(0xFF, 0xD8); soi != SIZE_MAX && blob.size() - soi > 3) {
        MemoryImageStream s(blob.data() + soi, blob.size() - soi);
        if (IsJpegStream(s)) {
            layout.type = ptJPEG;
            layout.dataStart = soi;
        }
    }
}

bool writeFile(const std::vector<uint8_t>& blob, const BlobPictureLayout& layout,
    std::string& fileName, std::string& errorText)
{
    // Without a trailer extension, the type picks one from the extension table, with its index
    // clamped to 0..11.
    const std::string ext = layout.extension.empty()
        ? PictureTypeExtensions[std::clamp(layout.type, 0, 11)]
        : layout.extension;
    // A name like "scan.*" becomes "scan." plus the extension. An empty name gets a new temporary
    // file, and a failure to create one returns false with errorText left empty.
    if (!fileName.empty() && fileExtension(fileName) == ".*")
        fileName = fileName.substr(0, fileName.size() - 2) + "." + ext;
    if (fileName.empty() && !CreateUniqueTempFile(ext, fileName))
        return false;
    // The write spans dataStart up to the trailer: a 1000-byte blob with dataStart 8 and a 13-byte
    // trailer writes bytes 8 to 986, 979 in all. start is clamped so that it never passes end.
    const size_t end = blob.size() - std::min(blob.size(), layout.trailerLength);
    const size_t start = std::min(layout.dataStart, end);
    // Whole, beside the target and renamed into place: an earlier file of
    // that name stays as it was when the write fails; a pipe, a device or a
    // read-only file is refused.
    try {
        writeFileAtomic(fileName, std::span<const uint8_t>(blob.data() + start, end - start));
    } catch (const FileError& e) {
        errorText = "Cannot write file " + fileName + ": " + e.reason();
        return false;
    }
    return true;
}

} // namespace

BlobPictureLayout AnalyzeBlobPicture(const std::vector<uint8_t>& blob)
{
    BlobPictureLayout layout;
    // An empty blob gives the default layout with type 0, which every caller reads as unknown.
    if (blob.empty())
        return layout;
    readTrailer(blob, layout);
    if (layout.type == 0) {
        MemoryImageStream s(blob.data(), blob.size());
        layout.type = ImageTypeFromStream(s);
    }
    if (layout.type == 0)
        findWrappedPicture(blob, layout);
    return layout;
}

bool LoadBlobPicture(const std::vector<uint8_t>& blob, std::unique_ptr<TTQImageView>& view)
{
    if (blob.empty())
        return false;
    const BlobPictureLayout layout = AnalyzeBlobPicture(blob);
    if (layout.type == 0)
        return false;
    // A view passed in is reused. The stream runs from dataStart to the blob's end.
    if (!view)
        view = std::make_unique<TTQImageView>();
    MemoryImageStream s(blob.data() + layout.dataStart, blob.size() - layout.dataStart);
    view->LoadFromStream(s);
    return !view->BadImage();
}

bool ReadBlobPicture(const std::vector<uint8_t>& blob, std::unique_ptr<TTQImageView>& view,
    std::string& fileName, std::string& errorText, bool toFile)
{
    errorText.clear();
    try {
        if (!toFile)
            return LoadBlobPicture(blob, view);
        if (blob.empty())
            return false;
        return writeFile(blob, AnalyzeBlobPicture(blob), fileName, errorText);
    } catch (const std::exception& e) {
        // RethrowEngineFailure runs first, so whatever it throws passes on; any other
        // std::exception becomes false, with its message kept.
        RethrowEngineFailure();
        errorText = e.what();
        return false;
    }
}

bool ReadBlobPicture(const db::Field& field, std::unique_ptr<TTQImageView>& view,
    std::string& fileName, std::string& errorText, bool toFile)
{
    std::vector<uint8_t> blob;
    try {
        blob = field.asBlob();
    } catch (const std::exception& e) {
        RethrowEngineFailure();
        errorText = e.what();
        return false;
    }
    return ReadBlobPicture(blob, view, fileName, errorText, toFile);
}

bool ReadBlobPicture(
    const db::Field& field, std::unique_ptr<TTQImageView>& view, std::string& fileName, bool toFile)
{
    std::string ignored;
    return ReadBlobPicture(field, view, fileName, ignored, toFile);
}

} // namespace omx::report
