#pragma once

// Reading pictures and files that were copied into database blob fields.
// A copied file may end with the trailer the grid appends (its extension,
// so that its type can be told); without one the type comes from the
// content, also when the picture sits inside a wrapper of a few bytes.

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace omx::db
{
class Field;
} // namespace omx::db

namespace omx::imaging
{
class TTQImageView;
} // namespace omx::imaging

namespace omx::report
{

// What the blob's bytes say: where the picture starts, how long the
// trailer is, the picture type and the extension named by the trailer
// (empty when none, or when it is not 1 to 10 letters or digits).
struct BlobPictureLayout {
    size_t dataStart = 0;
    size_t trailerLength = 0;
    int type = 0;
    std::string extension;
};
BlobPictureLayout AnalyzeBlobPicture(const std::vector<uint8_t>& blob);

// Reads the picture in `blob` into `view` (made when null; the caller owns
// it), or, with `toFile`, writes the file it holds (without its trailer) to
// `fileName`: a name ending in ".*" gets the picture's extension, an empty
// one a new temporary file. False on an empty blob, an unknown picture, a
// picture that does not load, or an error (then described in errorText).
bool ReadBlobPicture(const std::vector<uint8_t>& blob, std::unique_ptr<imaging::TTQImageView>& view,
    std::string& fileName, std::string& errorText, bool toFile);

// Reads the picture in `blob` into `view` as ReadBlobPicture does, but lets
// every error through (for callers that tell failures apart).
bool LoadBlobPicture(
    const std::vector<uint8_t>& blob, std::unique_ptr<imaging::TTQImageView>& view);
// The same for the current value of a blob field.
bool ReadBlobPicture(const db::Field& field, std::unique_ptr<imaging::TTQImageView>& view,
    std::string& fileName, std::string& errorText, bool toFile);
bool ReadBlobPicture(const db::Field& field, std::unique_ptr<imaging::TTQImageView>& view,
    std::string& fileName, bool toFile);

} // namespace omx::report
