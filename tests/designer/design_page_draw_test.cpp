// Every report the reader accepts has its design pages drawn: the fuzz seeds
// (shapes that once kept page building from ending or overflowed its sums)
// and the shapes that once hung or crashed the drawing itself.

#include "designer/core/surface_controller.h"
#include "designer/widgets/design_surface.h"
#include "imaging/bitmap.h"
#include "imaging/image_view.h"
#include "report/model.h"
#include "tests/designer/designer_test_support.h"

#include <QImage>

#include <gtest/gtest.h>

#include <algorithm>
#include <climits>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <vector>

#include <unistd.h>

namespace omx::designer
{
namespace
{

namespace fs = std::filesystem;

// Opens `path` in a designer document and draws each of its design pages,
// with the grid on as the designer starts.
void drawEveryPage(const fs::path& path)
{
    SCOPED_TRACE(path.filename().string());
    DesignerDocument doc;
    test::RecordingView view;
    test::ScriptedPrompts prompts;
    doc.setView(&view);
    doc.setPrompts(&prompts);
    ASSERT_EQ(doc.loadFromFile(path.string()), OpenResult::Opened);
    SurfaceController controller(doc);
    controller.showGrid = true;
    for (int i = 0; i < doc.pageCount(); ++i) {
        doc.showPage(i);
        QImage image;
        DesignSurface::drawPage(doc, controller, image);
        EXPECT_FALSE(image.isNull()) << "page " << i;
    }
}

// A picture stored in the report is shown on the design page (decoded when
// drawn) and saved as the bytes the file held.
TEST(DesignPageDraw, AStoredPictureIsShownAndSavedAsRead)
{
    const fs::path dir
        = fs::temp_directory_path() / ("layvane_picture_" + std::to_string(::getpid()));
    fs::create_directories(dir);
    {
        DesignerDocument source;
        auto& picture = static_cast<report::TfrPictureView&>(
            test::addObject(source, report::gtPicture, "Picture1", 40, 40, 120, 80));
        picture.Lines.clear();
        imaging::TTQBitmap red;
        red.Allocate(60, 40, imaging::TPixelFormat::pf24bit);
        for (int y = 0; y < 40; ++y)
            for (int x = 0; x < 60; ++x)
                red.setPixel(x, y, imaging::bgrFromRgb(220, 0, 0));
        picture.NewPicture().Assign(red);
        source.saveToFile((dir / "picture.omr").string());
    }
    DesignerDocument doc;
    test::RecordingView view;
    test::ScriptedPrompts prompts;
    doc.setView(&view);
    doc.setPrompts(&prompts);
    ASSERT_EQ(doc.loadFromFile((dir / "picture.omr").string()), OpenResult::Opened);
    auto* picture = dynamic_cast<report::TfrPictureView*>(doc.report().FindObject("Picture1"));
    ASSERT_NE(picture, nullptr);
    EXPECT_FALSE(picture->PictureDecoded());
    SurfaceController controller(doc);
    QImage image;
    DesignSurface::drawPage(doc, controller, image);
    ASSERT_FALSE(image.isNull());
    int reds = 0;
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x)
            reds += image.pixel(x, y) == qRgb(220, 0, 0);
    EXPECT_GT(reds, 1000) << "the picture is drawn";
    EXPECT_TRUE(picture->KeepsPictureBytes());
    doc.saveToFile((dir / "again.omr").string());
    const auto bytes = [](const fs::path& path) {
        std::ifstream in(path, std::ios::binary);
        return std::vector<char>(std::istreambuf_iterator<char>(in), {});
    };
    EXPECT_EQ(bytes(dir / "again.omr"), bytes(dir / "picture.omr"));
    fs::remove_all(dir);
}

TEST(DesignPageDraw, EverySeedReportIsDrawn)
{
    std::vector<fs::path> seeds;
    for (const auto& e : fs::directory_iterator(fs::path(OMBREXA_SOURCE_DIR) / "fuzz/report/seeds"))
        if (e.path().extension() == ".omr")
            seeds.push_back(e.path());
    std::sort(seeds.begin(), seeds.end());
    ASSERT_FALSE(seeds.empty());
    for (const fs::path& seed : seeds)
        drawEveryPage(seed);
}

// Shapes a file may hold that drawing cannot take as they stand: each is
// saved, read back as a report file and drawn.
TEST(DesignPageDraw, OutOfRangeShapesAreDrawn)
{
    using report::TfrMemoView;
    using report::TfrPage;
    using report::TfrView;
    struct Case {
        const char* name;
        std::function<void(TfrPage&, TfrView&)> apply;
    };
    const Case cases[] = {
        { "huge font",
            [](TfrPage&, TfrView& v) { static_cast<TfrMemoView&>(v).Font.size = INT_MAX; } },
        { "negative font",
            [](TfrPage&, TfrView& v) { static_cast<TfrMemoView&>(v).Font.size = INT_MIN; } },
        { "far object",
            [](TfrPage&, TfrView& v) {
                v.Left = INT_MAX - 10;
                v.Top = INT_MIN + 10;
                v.Width = INT_MAX;
                v.Height = INT_MAX;
            } },
        { "many columns", [](TfrPage& p, TfrView&) { p.ColumnCount = INT_MAX; } },
        { "columns over far margins",
            [](TfrPage& p, TfrView&) {
                p.ColumnCount = 3;
                p.ColumnGap = INT_MAX;
                p.Margins = { INT_MIN + 36, INT_MIN + 36, INT_MAX, INT_MAX };
            } },
    };
    const fs::path file
        = fs::temp_directory_path() / ("design_page_draw_" + std::to_string(::getpid()) + ".omr");
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        DesignerDocument source;
        TfrView& memo = test::addObject(source, report::gtMemo, "Memo1", 10, 10, 100, 20);
        memo.Lines = { "Wide text", "two lines" };
        memo.FrameLines = report::frAll;
        c.apply(source.page(), memo);
        const auto bytes = test::reportBytes(source);
        std::ofstream(file, std::ios::binary)
            .write(reinterpret_cast<const char*>(bytes.data()), std::streamsize(bytes.size()));
        drawEveryPage(file);
    }
    fs::remove(file);
}

} // namespace
} // namespace omx::designer
