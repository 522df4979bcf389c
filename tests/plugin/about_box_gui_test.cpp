// The about box offscreen: its caption, version, addresses and the version
// of the data access components, and how it looks.

#include "plugin/design/about_box.h"

#include "../gui/screenshot.h"
#include "gui/hyperlink_label.h"
#include "tests/gui/widgets_application.h"

#include <QApplication>
#include <QLabel>
#include <QPushButton>

#include <gtest/gtest.h>

using namespace omx::plugin;

namespace omx
{
namespace
{

TEST(AboutBox, ShowsProductVersionAddressesAndDataAccessVersion)
{
    omx::test::ensureWidgetsApplication();

    TAboutBoxForm box;
    EXPECT_EQ(box.windowTitle(), QString::fromUtf8("About Ombrexa\u2122"));
    EXPECT_EQ(box.size(), QSize(281, 319));
    EXPECT_EQ(box.Version->text(), "Version: 1.6a");
    EXPECT_TRUE(box.ADOVer->text().startsWith("MDAC v3.")) << box.ADOVer->text().toStdString();
    EXPECT_EQ(box.EMail->URL(), "mailto:" + box.EMail->caption());
    EXPECT_EQ(box.WebSite->URL().rfind("https://", 0), 0u);
    EXPECT_TRUE(box.OKButton->isDefault());

    box.show();
    EXPECT_GT(test::colourCount(test::screenshot(box, "about_box")), 10u);
    box.OKButton->click();
    EXPECT_EQ(box.result(), QDialog::Accepted);
}

} // namespace
} // namespace omx
