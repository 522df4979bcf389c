// The designer's page drawn between two pages of a report build (as a
// repaint while the preview runs its event loop) leaves the build alone.

#include "designer/core/surface_controller.h"
#include "designer/widgets/design_surface.h"
#include "report/prepared_pages.h"
#include "tests/designer/designer_test_support.h"
#include "tests/report/report_test_support.h"

#include <QImage>

#include <gtest/gtest.h>

namespace omx::designer
{
namespace
{

TEST(RepaintDuringBuild, DesignPageDrawnBetweenPagesLeavesThePagesUnchanged)
{
    report::TfrReport alone;
    test::StretchedBandReport aloneRows(alone, 120);
    ASSERT_TRUE(alone.Prepare());
    const auto expected = test::preparedPageStreams(alone);
    ASSERT_EQ(expected.size(), 11u);

    DesignerDocument doc;
    test::StretchedBandReport rows(doc.report(), 120);
    SurfaceController controller(doc);
    int repaints = 0;
    doc.report().OnEndPage = [&](int) {
        QImage image;
        DesignSurface::drawPage(doc, controller, image);
        ++repaints;
    };
    ASSERT_TRUE(doc.report().Prepare());
    EXPECT_GT(repaints, 0);
    const auto pages = test::preparedPageStreams(doc.report());
    ASSERT_EQ(pages.size(), expected.size());
    EXPECT_TRUE(pages == expected);
}

} // namespace
} // namespace omx::designer
