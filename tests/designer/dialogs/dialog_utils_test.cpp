/*
 * Tests of the dialog helpers: BalanceBrackets over a table of inputs, IsExistingFile on a real
 * file, a directory, an empty path and a missing path, and EnableControls greying and restoring a
 * label's text colour.
 */
#include "designer/dialogs/dialog_utils.h"

#include <QLabel>
#include <QPushButton>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <fstream>

using namespace omx::designer;

TEST(ReportUtils, BalanceBracketsAndFiles)
{
    // The result is trimmed and has exactly one outer pair of brackets: "[[A]" gains a closing
    // one, "A]]" gains an opening one, and blank input gives empty text.
    const std::pair<const char*, const char*> cases[] = {
        { "Orders.Amount", "[Orders.Amount]" },
        { "[[A]", "[[A]]" },
        { "A]]", "[[A]]" },
        { "  [x]  ", "[x]" },
        { "", "" },
        { "   ", "" },
    };
    for (const auto& [in, out] : cases)
        EXPECT_EQ(BalanceBrackets(in), out) << in;

    QTemporaryDir dir;
    const std::string file = dir.filePath("a.txt").toStdString();
    std::ofstream(file) << "x";
    EXPECT_TRUE(IsExistingFile(file));
    // A directory that exists still counts as no file.
    EXPECT_FALSE(IsExistingFile(dir.path().toStdString()));
    EXPECT_FALSE(IsExistingFile(""));
    EXPECT_FALSE(IsExistingFile(file + ".missing"));
}

TEST(ReportUtils, EnableControlsGreysLabels)
{
    QLabel label;
    QPushButton button;
    EnableControls({ &label, &button }, false);
    EXPECT_FALSE(label.isEnabled());
    EXPECT_FALSE(button.isEnabled());
    // When disabled, the label's window-text colour becomes grey 6D,6D,6D; enabling it again
    // restores black.
    EXPECT_EQ(label.palette().color(QPalette::WindowText), QColor(0x6D, 0x6D, 0x6D));
    EnableControls({ &label, &button }, true);
    EXPECT_TRUE(button.isEnabled());
    EXPECT_EQ(label.palette().color(QPalette::WindowText), QColor(0, 0, 0));
}
