#pragma once

// The small screen every dialog must fit: 1024 x 600 pixels at a scale
// factor of 2 (512 x 300 of the dialogs' own units), set up before the
// test's QApplication is made; the check that a shown dialog lies wholly on
// it; and the dialog classes of a folder of the sources, so that a table of
// dialogs cannot miss one.

#include "tests/gui/widgets_application.h"

#include <QAbstractButton>
#include <QApplication>
#include <QDialog>
#include <QDir>
#include <QPixmap>
#include <QScreen>
#include <QScrollArea>
#include <QTest>
#include <QWindow>

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <regex>
#include <set>
#include <string>

#include <unistd.h>

namespace omx::test
{

inline void startSmallScaledScreen()
{
    ASSERT_EQ(QApplication::instance(), nullptr) << "the screen is chosen before the application";
    const std::string config = (std::filesystem::temp_directory_path()
        / ("omx_small_screen_" + std::to_string(::getpid()) + ".json"))
                                   .string();
    std::ofstream(config) << R"({"windowFrameMargins": true, "screens": [{"name": "small",)"
                             R"( "x": 0, "y": 0, "width": 1024, "height": 600,)"
                             R"( "logicalDpi": 96, "logicalBaseDpi": 96, "dpr": 1}]})";
    qputenv("QT_QPA_PLATFORM", QByteArray("offscreen:configfile=") + config.c_str());
    qputenv("QT_SCALE_FACTOR", "2");
    ensureWidgetsApplication();
    const QRect available = QGuiApplication::primaryScreen()->availableGeometry();
    ASSERT_EQ(available.size(), QSize(512, 300));
}

// The dialog, shown, lies wholly on the screen's available area with its
// frame; contents larger than that scroll.
inline void expectFitsScreen(QDialog& dialog, const std::string& name)
{
    SCOPED_TRACE(name);
    if (!dialog.isVisible())
        dialog.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&dialog));
    for (int i = 0; i < 3; ++i)
        QApplication::processEvents();
    // With OMBREXA_RENDER_DIR set, the dialog as shown is saved there.
    if (const char* dir = std::getenv("OMBREXA_RENDER_DIR"))
        dialog.grab().save(QString::fromStdString(std::string(dir) + "/" + name + ".png"));
    const QRect available = dialog.screen()->availableGeometry();
    const QRect outer = dialog.frameGeometry();
    EXPECT_TRUE(available.contains(outer))
        << outer.x() << "," << outer.y() << " " << outer.width() << "x" << outer.height() << " on "
        << available.width() << "x" << available.height();
    // Its buttons (OK, Cancel, Help, a wizard's) are inside it, or in a
    // scroll area of it that brings them into view.
    for (QAbstractButton* button : dialog.findChildren<QAbstractButton*>()) {
        if (!button->isVisibleTo(&dialog))
            continue;
        bool scrolled = false;
        for (QWidget* p = button->parentWidget(); p && p != &dialog; p = p->parentWidget())
            if (qobject_cast<QScrollArea*>(p))
                scrolled = true;
        const QRect r(button->mapTo(&dialog, QPoint(0, 0)), button->size());
        EXPECT_TRUE(scrolled || dialog.rect().contains(r))
            << "the button " << button->text().toStdString() << " lies outside the dialog";
    }
}

// The classes derived from a dialog class in the headers of `folder`.
inline std::set<std::string> dialogClassesIn(const std::string& folder)
{
    std::set<std::string> classes;
    const std::regex declared(
        R"(class\s+(\w+)\s*:\s*public\s+(?:QDialog|gui::TAlertDialog|TAlertDialog)\b)");
    for (const auto& entry : std::filesystem::recursive_directory_iterator(
             std::string(OMBREXA_SOURCE_DIR) + "/" + folder)) {
        if (entry.path().extension() != ".h")
            continue;
        std::ifstream in(entry.path());
        const std::string text((std::istreambuf_iterator<char>(in)), {});
        for (std::sregex_iterator it(text.begin(), text.end(), declared), end; it != end; ++it)
            classes.insert((*it)[1]);
    }
    return classes;
}

} // namespace omx::test
