// Pictures and files read back from blob fields: the trailer the grid
// appends, content detection, wrapped pictures, and a real SQLite blob.
#include "report/read_blob_picture.h"

#include "db/connection.h"
#include "db/dataset.h"
#include "db/field.h"
#include "imaging/image_view.h"
#include "imaging/picture_types.h"

#include <gtest/gtest.h>

#include <cctype>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <unistd.h>

using namespace omx::imaging;
using namespace omx::report;

namespace omx
{
namespace
{

namespace fs = std::filesystem;

// Reads a file from the images folder under the build's data directory in binary mode; if the file
// cannot be opened, the iterator range is empty and so is the vector.
std::vector<uint8_t> fixture(const std::string& name)
{
    std::ifstream in(std::string(OMBREXA_DATA_DIR) + "/images/" + name, std::ios::binary);
    return std::vector<uint8_t>(std::istreambuf_iterator<char>(in), {});
}

// The bytes the grid appends after a file's contents: the extension text
// (padded to three characters) before the 13 trailer bytes when it is
// longer than three characters.
std::vector<uint8_t> withTrailer(std::vector<uint8_t> file, std::string ext)
{
    // A short extension is padded with NUL characters so the three-character slot at the end of
    // the trailer is always full; an empty extension becomes three zero characters.
    while (ext.size() < 3)
        ext += '\0';
    // The trailer's short form keeps the first three characters, except that "jpeg" in any letter
    // case becomes "jpg" rather than "JPE".
    std::string shortExt = ext.substr(0, 3);
    std::string lower = ext;
    for (char& c : lower)
        c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    if (lower == "jpeg")
        shortExt = "jpg";
    // Only an extension longer than three characters is written out in full ahead of the trailer.
    // For "JPEG" that adds 4 bytes, so the whole tail is 4 + 13 = 17 bytes.
    if (ext.size() > 3)
        file.insert(file.end(), ext.begin(), ext.end());
    // Each group of characters is preceded by its count (2, 4, then 3), and the full extension's
    // length sits after "DR". That makes 13 bytes in all.
    const uint8_t trailer[] = { 2, 'D', 'R', uint8_t(ext.size()), 4, 'D', 'A', 'Z', 'E', 3,
        uint8_t(shortExt[0]), uint8_t(shortExt[1]), uint8_t(shortExt[2]) };
    file.insert(file.end(), std::begin(trailer), std::end(trailer));
    return file;
}

// Reads a written file back whole, so it can be compared byte for byte with the blob's picture.
std::vector<uint8_t> readAll(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    return std::vector<uint8_t>(std::istreambuf_iterator<char>(in), {});
}

// A folder for one test, named after the process id and the current test's name so that tests and
// parallel runs do not share it. It is removed with everything in it when the object goes out of
// scope.
struct TempDir {
    // The name comes from gtest's current test info, so a TempDir can only be built while a test
    // is running.
    fs::path path = fs::temp_directory_path()
        / ("omx-blob-" + std::to_string(::getpid()) + "-"
            + ::testing::UnitTest::GetInstance()->current_test_info()->name());
    TempDir() { fs::create_directories(path); }
    ~TempDir() { fs::remove_all(path); }
    std::string file(const std::string& name) const { return (path / name).string(); }
};

TEST(ReadBlobPicture, FourLetterExtensionBeforeTheTrailerTypesTheBlob)
{
    const std::vector<uint8_t> jpeg = fixture("jpeg/baseline.jpg");
    const std::vector<uint8_t> blob = withTrailer(jpeg, "JPEG");
    // Analysis alone reports the full extension as written, the type it implies, and how many tail
    // bytes belong to the extension and trailer.
    const BlobPictureLayout layout = AnalyzeBlobPicture(blob);
    EXPECT_EQ(layout.extension, "JPEG");
    EXPECT_EQ(layout.type, ptJPEG);
    EXPECT_EQ(layout.trailerLength, 4u + 13u);

    TempDir dir;
    // A "*" extension in the requested name asks for the blob's own extension to be put in its
    // place.
    std::string name = dir.file("copy.*");
    std::unique_ptr<TTQImageView> view;
    std::string error;
    // The last argument asks for the blob to be written to the named file instead of being decoded
    // into a view.
    ASSERT_TRUE(ReadBlobPicture(blob, view, name, error, true)) << error;
    EXPECT_EQ(name, dir.file("copy.JPEG"));
    EXPECT_EQ(readAll(name), jpeg); // the trailer is not written
    // In file mode no view is created.
    EXPECT_EQ(view, nullptr);
}

TEST(ReadBlobPicture, ThreeLetterTrailerAndOlderNineByteTrailer)
{
    const std::vector<uint8_t> png = fixture("png/basn2c08.png");
    // "png" fits in three characters, so nothing comes before the 13 trailer bytes.
    EXPECT_EQ(AnalyzeBlobPicture(withTrailer(png, "png")).trailerLength, 13u);

    // The older form has only the 9 bytes from the 4 onward, without the leading "DR" group.
    std::vector<uint8_t> old = png;
    const uint8_t trailer[] = { 4, 'D', 'A', 'Z', 'E', 3, 'p', 'n', 'g' };
    old.insert(old.end(), std::begin(trailer), std::end(trailer));
    const BlobPictureLayout layout = AnalyzeBlobPicture(old);
    EXPECT_EQ(layout.trailerLength, 9u);
    EXPECT_EQ(layout.type, ptPNG);

    std::unique_ptr<TTQImageView> view;
    std::string name, error;
    // With the file flag false the picture is decoded into a new view, and no file name is needed.
    ASSERT_TRUE(ReadBlobPicture(old, view, name, error, false));
    ASSERT_NE(view, nullptr);
    // The fixture is 32 pixels wide, so this shows that the trailer bytes did not get into the
    // decoded image.
    EXPECT_EQ(view->Bitmap().width(), 32);
    EXPECT_EQ(view->Params().FileType, ptPNG);
}

TEST(ReadBlobPicture, StarExtensionTakesTheTrailersExtension)
{
    TempDir dir;
    std::string name = dir.file("picture.*");
    std::unique_ptr<TTQImageView> view;
    std::string error;
    ASSERT_TRUE(
        ReadBlobPicture(withTrailer(fixture("png/basn2c08.png"), "png"), view, name, error, true));
    // Only the file-name part is compared, because the folder differs from run to run.
    EXPECT_EQ(fs::path(name).filename(), "picture.png");
}

TEST(ReadBlobPicture, ExtensionsThatAreNotPlainLettersAreIgnored)
{
    // A trailer whose extension would leave the target folder, and one
    // without an extension (three zero characters): the type then comes
    // from the content and the file name from the type.
    const std::vector<uint8_t> bmp = fixture("bmp/g/rgb24.bmp");
    // The path-like strings are stored in full before the trailer when longer than three
    // characters ("../../evil" is 10). "a/b" and "x.y" fill the three-character slot exactly. The
    // empty string becomes three zeros.
    for (const std::string& ext :
        { std::string("../../evil"), std::string("a/b"), std::string(), std::string("x.y") }) {
        const std::vector<uint8_t> blob = withTrailer(bmp, ext);
        const BlobPictureLayout layout = AnalyzeBlobPicture(blob);
        // Every one of these is dropped, so analysis has no extension, and the type comes from the
        // bitmap's content.
        EXPECT_EQ(layout.extension, "") << ext;
        EXPECT_EQ(layout.type, ptBMP) << ext;
        // A fresh folder for each case, so every written file is checked on its own.
        TempDir dir;
        std::string name = dir.file("out.*");
        std::unique_ptr<TTQImageView> view;
        std::string error;
        ASSERT_TRUE(ReadBlobPicture(blob, view, name, error, true)) << ext;
        // With no usable extension, the "*" becomes the upper-case name of the detected type.
        EXPECT_EQ(name, dir.file("out.BMP")) << ext;
        EXPECT_EQ(readAll(name), bmp) << ext;
    }
}

TEST(ReadBlobPicture, SmallBlobsAreTypedByContentOnly)
{
    // Eight bytes that end like an old trailer's "DAZE" part.
    const std::vector<uint8_t> blob = { 0xFF, 0xD8, 0xFF, 'D', 'A', 'Z', 'E', 0 };
    // Eight bytes are fewer than the shortest (9-byte) trailer, so no trailer is taken from the
    // end, and the leading FF D8 FF bytes type the blob as JPEG.
    const BlobPictureLayout layout = AnalyzeBlobPicture(blob);
    EXPECT_EQ(layout.trailerLength, 0u);
    EXPECT_EQ(layout.type, ptJPEG);
    std::unique_ptr<TTQImageView> view;
    std::string name, error;
    // An empty blob yields neither a picture nor a view.
    EXPECT_FALSE(ReadBlobPicture(std::vector<uint8_t> {}, view, name, error, false));
    EXPECT_EQ(view, nullptr);
}

TEST(ReadBlobPicture, FindsPicturesInsideWrappers)
{
    const std::vector<uint8_t> bmp = fixture("bmp/g/rgb24.bmp");
    const std::vector<uint8_t> jpeg = fixture("jpeg/baseline.jpg");
    // One wrapper: the bytes placed before a picture, the picture itself and the type it should be
    // detected as.
    struct Case {
        std::vector<uint8_t> prefix;
        const std::vector<uint8_t>* picture;
        int type;
    };
    // The second and third cases put 78 and 100 space bytes in front of the picture, instead of a
    // structured header.
    const Case cases[] = {
        { { 1, 0, 0, 1, 9, 9, 9, 9 }, &bmp, ptBMP }, // words 1 and 256, picture at 8
        { std::vector<uint8_t>(78, 0x20), &bmp, ptBMP },
        { std::vector<uint8_t>(100, 0x20), &jpeg, ptJPEG },
    };
    for (const Case& c : cases) {
        std::vector<uint8_t> blob = c.prefix;
        blob.insert(blob.end(), c.picture->begin(), c.picture->end());
        const BlobPictureLayout layout = AnalyzeBlobPicture(blob);
        EXPECT_EQ(layout.type, c.type);
        // The picture is found exactly where the prefix ends, so the analysis reports its start at
        // the prefix length.
        EXPECT_EQ(layout.dataStart, c.prefix.size());
        std::unique_ptr<TTQImageView> view;
        std::string name, error;
        EXPECT_TRUE(ReadBlobPicture(blob, view, name, error, false));
        ASSERT_NE(view, nullptr);
        // The view decodes the picture from its found start, not from offset 0, so it is not
        // flagged as damaged.
        EXPECT_FALSE(view->BadImage());
    }
}

TEST(ReadBlobPicture, UnknownContentLoadsNothingButCanBeSavedAsAFile)
{
    // 300 bytes of one repeated value, which the blob's content cannot be typed from.
    const std::vector<uint8_t> blob(300, 0x11);
    std::unique_ptr<TTQImageView> view;
    std::string name, error;
    // Without a known type nothing is decoded, and no view is made.
    EXPECT_FALSE(ReadBlobPicture(blob, view, name, error, false));
    EXPECT_EQ(view, nullptr);
    // The same bytes are still written out in file mode. With an empty name the function picks
    // one, and it uses ".$$$" as the extension.
    ASSERT_TRUE(ReadBlobPicture(blob, view, name, error, true));
    EXPECT_EQ(fs::path(name).extension(), ".$$$");
    EXPECT_EQ(readAll(name), blob);
    // The chosen file lies outside any TempDir, so it is removed here.
    fs::remove(name);
}

TEST(ReadBlobPicture, DamagedPictureLoadsTheBadImage)
{
    std::vector<uint8_t> png = fixture("png/basn2c08.png");
    png.resize(60); // cut inside the image data
    // A view the caller already owns is passed in, to check that it is filled in place instead of
    // replaced.
    std::unique_ptr<TTQImageView> view = std::make_unique<TTQImageView>();
    TTQImageView* before = view.get();
    std::string name, error;
    const bool ok = ReadBlobPicture(withTrailer(png, "png"), view, name, error, false);
    EXPECT_EQ(view.get(), before); // the caller's view is used
    // However the decoder treats the cut data, the return value agrees with the view's bad-image
    // flag: true only for a picture that decoded.
    EXPECT_EQ(ok, !view->BadImage());
}

TEST(ReadBlobPicture, ReadsABlobFieldOfASqliteTable)
{
    TempDir dir;
    const std::string path = dir.file("pictures.db");
    // Creates an empty SQLite database file inside the test's folder, which the connection then
    // opens.
    db::createDatabaseFile(path);
    db::Connection c(path);
    c.executeCommand("CREATE TABLE pics (id INTEGER PRIMARY KEY, pic BLOB)");
    // The blob with its trailer is bound as a statement parameter, so its bytes are stored
    // unchanged.
    c.executeCommand("INSERT INTO pics (id, pic) VALUES (1, ?)",
        { db::Value::blob(withTrailer(fixture("gif/made/rose.gif"), "gif")) });
    db::Dataset ds(c);
    ds.openTable("pics");
    std::unique_ptr<TTQImageView> view;
    std::string name, error;
    // This overload reads the bytes from a dataset field of the opened table, not from a vector.
    ASSERT_TRUE(ReadBlobPicture(ds.fieldByName("pic"), view, name, error, false)) << error;
    EXPECT_EQ(view->Params().FileType, ptGIF);
    // rose.gif is 70 by 46 pixels, so these checks show the GIF came back whole through the
    // database.
    EXPECT_EQ(view->Bitmap().width(), 70);
    EXPECT_EQ(view->Bitmap().height(), 46);
}

} // namespace
} // namespace omx
