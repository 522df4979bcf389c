// The position dialog of the popup actions: hit test and handles, the page
// picture the host gives, nudging, dragging, OK and Cancel.

#include "action_editor/object_pos_form.h"
#include "plugin/core/host_helpers.h"
#include "tests/gui/widgets_application.h"

#include <QImage>
#include <QLabel>
#include <QTest>

#include <gtest/gtest.h>

#include <unistd.h>

#include <filesystem>
#include <vector>

namespace omx::editor
{
namespace
{

namespace fs = std::filesystem;
using namespace omx::plugin;

// The cases show handles numbered clockwise from the top-left corner, 1 to 8, with 0 for a move
// and -1 for outside. A point counts for a handle within 5 of it, so (96, 97), 4 and 3 off the
// corner, is still handle 1, while (94, 130), 6 off the left edge, is outside.
TEST(ObjectPosHitTest, HandlesEdgesAndInside)
{
    const PosRect r { 100, 100, 200, 160 }; // middle 150, 130
    const struct {
        QPoint p;
        int hit;
    } cases[] = {
        { { 100, 100 }, 1 }, { { 96, 97 }, 1 }, { { 150, 103 }, 2 }, { { 204, 100 }, 3 },
        { { 200, 133 }, 4 }, { { 199, 160 }, 5 }, { { 146, 158 }, 6 }, { { 101, 164 }, 7 },
        { { 102, 128 }, 8 }, { { 120, 100 }, 0 }, // on the top edge between handles: move
        { { 130, 140 }, 0 }, { { 94, 130 }, -1 }, // more than 5 outside
        { { 150, 166 }, -1 }, { { 203, 120 }, -1 }, // beside the edge, no handle, outside
    };
    for (const auto& c : cases)
        EXPECT_EQ(PosHitTest(r, c.p), c.hit) << c.p.x() << "," << c.p.y();
}

// A side dragged past its opposite stops short of it, and the stop differs by side. The left edge
// pushed right by 500 ends at 194, 6 before the right edge, while the right edge pushed left ends
// at 101, 1 past the left. Top and bottom behave the same, and handles 1 and 5 move both of their
// edges by the whole offset.
TEST(ObjectPosHitTest, EdgesStopShortOfEachOther)
{
    const PosRect r { 100, 100, 200, 160 };
    EXPECT_EQ(ResizeByHandle(r, 8, 500, 0), (PosRect { 194, 100, 200, 160 }));
    EXPECT_EQ(ResizeByHandle(r, 4, -500, 0), (PosRect { 100, 100, 101, 160 }));
    EXPECT_EQ(ResizeByHandle(r, 2, 0, 500), (PosRect { 100, 154, 200, 160 }));
    EXPECT_EQ(ResizeByHandle(r, 6, 0, -500), (PosRect { 100, 100, 200, 101 }));
    EXPECT_EQ(ResizeByHandle(r, 1, -10, -20), (PosRect { 90, 80, 200, 160 }));
    EXPECT_EQ(ResizeByHandle(r, 5, 7, 3), (PosRect { 100, 100, 207, 163 }));
}

// The fake host's state: the picture file it hands out for the page, and the text found in the
// slot when it is asked.
struct Host {
    std::string pageFile;
    std::string askedTitle;
};
// One instance shared with the host callbacks below, which capture nothing and so reach the test's
// state through this function.
Host& host()
{
    static Host h;
    return h;
}

class ObjectPosFormTest : public ::testing::Test
{
protected:
    static void SetUpTestSuite() { test::ensureWidgetsApplication(); }
    void SetUp() override
    {
        // Cleared for each test so a page file from one test does not reach the next.
        host() = {};
        ResetHostHelpers();
        auto& cb = hostCallbacks();
        cb.HostGetVariable = [](const char* name, char** slot) {
            *slot = std::string(name) == "[PageTitle]" ? NewHostString("Main Page") : nullptr;
        };
        // Only the page picture query is answered, and only when a test has set a file. Otherwise
        // the query returns false, which leaves the form with its blank page.
        cb.HostQuery = [](int code, char** slot) {
            FreeHostString(slot);
            if (code != hqPageImage || host().pageFile.empty())
                return false;
            host().askedTitle = *slot ? *slot : "";
            *slot = NewHostString(host().pageFile);
            return true;
        };
    }
    void TearDown() override
    {
        // Cleared so no later test's dialog runs a hook from this one.
        SetObjectPosShownHook({});
        ResetHostHelpers();
    }
};

TEST_F(ObjectPosFormTest, ABlankPageWithoutThePicturesOfTheHostAndTheHostsPictureCentred)
{
    {
        TObjectPosForm form;
        EXPECT_TRUE(form.PageBitmap.isNull());
        // Without the host's picture the page is 640 by 480, with its centre at 1250, 1250: 930 +
        // 320 and 1010 + 240.
        EXPECT_EQ(form.PageRect, QRect(930, 1010, 640, 480));
        form.ObjectRect = { 0, 0, 50, 20 };
        // The rectangle at 0, 0 sits at the page's top-left corner.
        EXPECT_EQ(PosHitTest(form.ObjectRect, QPoint(935, 1015) - form.PageRect.topLeft()), 1);
    }
    // The process id in the name keeps parallel runs from sharing the file.
    const fs::path file
        = fs::temp_directory_path() / ("omx_page_" + std::to_string(::getpid()) + ".png");
    QImage page(300, 200, QImage::Format_RGB32);
    page.fill(Qt::yellow);
    ASSERT_TRUE(page.save(QString::fromStdString(file.string())));
    host().pageFile = file.string();
    {
        TObjectPosForm form;
        ASSERT_FALSE(form.PageBitmap.isNull());
        // The 300 by 200 picture is centred on the same point: 1100 + 150 and 1150 + 100.
        EXPECT_EQ(form.PageRect, QRect(1100, 1150, 300, 200));
        EXPECT_EQ(form.PageBitmap.pixel(10, 10), QColor(Qt::yellow).rgb());
    }
    EXPECT_TRUE(fs::exists(file)); // the host's picture stays
    fs::remove(file);
}

TEST_F(ObjectPosFormTest, NudgesAndDragsChangeTheValuesOnOkOnly)
{
    int left = 10, top = 20, width = 100, height = 50;
    SetObjectPosShownHook([](TObjectPosForm& form) {
        EXPECT_EQ(form.windowTitle(), QStringLiteral("Popup Position"));
        EXPECT_EQ(form.WidthValue->text(), QStringLiteral("100"));
        // Button 2 moves right, so four presses take the left value from 10 to 14.
        for (int i = 0; i < 4; ++i)
            form.Nudge(2);
        EXPECT_EQ(form.LeftValue->text(), QStringLiteral("14"));
        form.accept();
    });
    // An accepted dialog writes back: left changed, and the other values come back unchanged.
    ASSERT_TRUE(EditObjectPosition("Popup", left, top, width, height));
    EXPECT_EQ(left, 14);
    EXPECT_EQ(top, 20);
    EXPECT_EQ(width, 100);
    EXPECT_EQ(height, 50);

    SetObjectPosShownHook([](TObjectPosForm& form) {
        const QPoint origin = form.PageRect.topLeft();
        // Move by 30, 10; then the bottom-right handle by 5, 5.
        form.MouseDown(origin + QPoint(50, 40));
        // DragState 1 is a move, because (50, 40) lies inside the rectangle at 14, 20 of 100 by
        // 50.
        EXPECT_EQ(form.DragState, 1);
        form.MouseMove(origin + QPoint(60, 45));
        // The offset is measured from the press, so after both moves it is 30, 10, and left
        // becomes 44 and top 30.
        form.MouseMove(origin + QPoint(80, 50));
        form.MouseUp();
        EXPECT_EQ(form.DragState, 0);
        // After the move the rectangle ends at 144, 80, so this press hits its bottom-right
        // corner: resize state 2 with handle 5.
        form.MouseDown(origin + QPoint(144, 80));
        EXPECT_EQ(form.DragState, 2);
        EXPECT_EQ(form.DragHandle, 5);
        form.MouseMove(origin + QPoint(149, 85));
        form.MouseUp();
        form.accept();
    });
    ASSERT_TRUE(EditObjectPosition("Popup", left, top, width, height));
    EXPECT_EQ(left, 44);
    EXPECT_EQ(top, 30);
    EXPECT_EQ(width, 105);
    EXPECT_EQ(height, 55);

    SetObjectPosShownHook([](TObjectPosForm& form) {
        form.Nudge(0);
        form.Nudge(3);
        // Rejected, so the left and down nudges are discarded and EditObjectPosition returns
        // false.
        form.reject();
    });
    EXPECT_FALSE(EditObjectPosition("Popup", left, top, width, height));
    EXPECT_EQ(left, 44);
    EXPECT_EQ(top, 30);
}

TEST_F(ObjectPosFormTest, EachNudgeButtonMovesByOneInItsDirectionAndKeepsTheSize)
{
    struct Case {
        int button;
        int left, top;
    };
    // Buttons in their order: left, up, right, down.
    for (const Case c :
        { Case { 0, 9, 20 }, Case { 1, 10, 19 }, Case { 2, 11, 20 }, Case { 3, 10, 21 } }) {
        int left = 10, top = 20, width = 100, height = 50;
        SetObjectPosShownHook([&c](TObjectPosForm& form) {
            // The click lands 6, 6 inside the button, so it presses the button the way a user
            // would.
            QTest::mouseClick(form.NudgeButtons[c.button], Qt::LeftButton, {}, QPoint(6, 6));
            EXPECT_EQ(form.LeftValue->text().toInt(), c.left) << c.button;
            EXPECT_EQ(form.TopValue->text().toInt(), c.top) << c.button;
            form.accept();
        });
        ASSERT_TRUE(EditObjectPosition("Popup", left, top, width, height));
        // Each button changes one coordinate by one, and the size stays as it was.
        EXPECT_EQ(std::vector<int>({ left, top, width, height }),
            std::vector<int>({ c.left, c.top, 100, 50 }))
            << "button " << c.button;
    }
}

} // namespace
} // namespace omx::editor
