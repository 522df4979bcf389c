// Every report the reader accepts has its design pages drawn: the fuzz seeds
// (shapes that once kept page building from ending or overflowed its sums)
// and the shapes that once hung or crashed the drawing itself.

#include "designer/core/surface_controller.h"
#include "designer/widgets/design_surface.h"
#include "report/model.h"
#include "tests/designer/designer_test_support.h"

#include <QImage>

#include <gtest/gtest.h>

#include <algorithm>
#include <climits>
#include <filesystem>
#include <fstream>
#include <functional>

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
