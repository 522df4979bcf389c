// tqhost answers the action editor's pickers: the editor's helpers (Insert
// variable, the option grid's colour picker, the Rectangle object list and
// the advanced file options) ask the host through the numbered queries,
// and the host's dialogs (those of tqhost --edit) answer them.

#include "action_editor/action_wizard_form.h"
#include "action_editor/edit_box_frame.h"
#include "action_editor/editor_services.h"
#include "action_editor/file_name_frame.h"
#include "action_editor/prop_edit_frame.h"
#include "action_editor/rect_select_frame.h"
#include "controls/option_grid.h"
#include "gui/headless.h"
#include "host/host_core.h"
#include "host/host_dialogs.h"
#include "plugin/core/action_table.h"
#include "plugin/core/host_helpers.h"
#include "tests/gui/widgets_application.h"

#include <QAction>
#include <QApplication>
#include <QColorDialog>
#include <QDialog>
#include <QDialogButtonBox>
#include <QLineEdit>
#include <QListWidget>
#include <QMenu>
#include <QMessageBox>
#include <QPushButton>
#include <QRadioButton>
#include <QTest>
#include <QTimer>

#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <functional>
#include <memory>

namespace omx::host
{
namespace
{

namespace fs = std::filesystem;
using namespace omx::editor;
using namespace omx::plugin;

// The callback lambdas below capture nothing and reach the fixture's host through this pointer; it
// is set in SetUp and cleared in TearDown, so it is valid only while a test runs.
Host* g_host = nullptr;

// Each test gets a fresh temporary folder and configuration folder, reset editor services, and a
// host with the pickers attached that holds a small script of variables and two rectangles; the
// editor's helper callbacks are routed to that host.
class HostPickers : public ::testing::Test
{
protected:
    // Created once for the whole suite, before the first test opens a widget or dialog.
    static void SetUpTestSuite() { test::ensureWidgetsApplication(); }

    void SetUp() override
    {
        // The process id in the name keeps parallel test processes apart, and the folder is
        // emptied first in case an earlier run left it behind.
        m_dir = fs::temp_directory_path() / ("omx_pickers_" + std::to_string(::getpid()));
        fs::remove_all(m_dir);
        fs::create_directories(m_dir);
        ::setenv("OMBREXA_CONFIG_DIR", (m_dir / "config").c_str(), 1);
        // Not headless: the tests drive the host's real modal dialogs through the event loop.
        gui::setHeadless(false);
        ResetEditorServices();
        // Alerts are collected in m_alerts so a test can check that none was raised; the second
        // handler answers every question with false.
        InstallEditorAlerts({ [this](const std::string& p) { m_alerts.push_back(p); },
            [](const std::string&) { return false; } });
        LoadActionHints();

        // The pickers are attached to the options before the Host is built from them.
        HostOptions options;
        AttachHostPickers(options);
        m_host = std::make_unique<Host>(options);
        // "[Total]" and "[TOTAL]" differ only in case, and "name" has no brackets; the tests
        // expect one entry for the pair and "[name]" in brackets. The script path lies in m_dir,
        // which makes m_dir the publication folder.
        m_host->setScript(parseScript("SetVar \"[Total]\" \"0\"\n"
                                      "SetVar \"name\" \"x\"\n"
                                      "SetVar \"[TOTAL]\" \"1\"\n"
                                      "Rectangle \"Albums\" 10 10 200 100\n"
                                      "Rectangle \"Tracks\" 10 120 200 100\n",
            (m_dir / "pub.tqs").string()));
        // Set only after the host exists, since both callbacks dereference it.
        g_host = m_host.get();
        // The editor linked here reaches the host as the plug-in does.
        ResetHostHelpers();
        auto& cb = hostCallbacks();
        // The slot gets a new host string with the value, or null when the host has no such
        // variable.
        cb.HostGetVariable = [](const char* name, char** slot) {
            const auto value = g_host->variable(name);
            *slot = value ? NewHostString(*value) : nullptr;
        };
        // On entry the slot holds the query's input and on success it holds the answer; when the
        // host gives no answer, the input is left in place and false is returned.
        cb.HostQuery = [](int code, char** slot) {
            // A null slot counts as empty input.
            const std::string input = *slot ? *slot : "";
            std::string answer;
            if (!g_host->answerQuery(code, input, answer))
                return false;
            // The input string is freed before the answer replaces it, so the slot ends up owning
            // exactly one string.
            FreeHostString(slot);
            *slot = NewHostString(answer);
            return true;
        };
    }

    void TearDown() override
    {
        // The shown-editor hook holds references to the finished test's locals, so it is cleared
        // first.
        SetEditorShownHook({});
        ResetEditorServices();
        ResetHostHelpers();
        // The host itself goes with the fixture; clearing the pointer keeps any later callback
        // from reaching it.
        g_host = nullptr;
        ::unsetenv("OMBREXA_CONFIG_DIR");
        fs::remove_all(m_dir);
    }

    // Opens the editor of `id` on `params`; `step` runs on the shown
    // editor, which is then confirmed. Answers whether it was.
    bool edit(int id, std::vector<std::string>& params,
        const std::function<void(TActionWizardForm&)>& step)
    {
        // The hook fires once the editor is shown, inside EditActionTexts' modal loop. `step` is
        // captured by reference, which holds because EditActionTexts returns before edit does. If
        // the step has already closed the form, it is not accepted a second time.
        SetEditorShownHook([&](TActionWizardForm& form) {
            step(form);
            if (form.isVisible())
                form.accept();
        });
        // The tests read the result as whether the editor was confirmed; params come back with the
        // editor's values.
        return EditActionTexts(id, params);
    }

    // Runs `answer` on the next dialog the host opens over the editor.
    void answerHostDialog(std::function<void(QDialog&)> answer)
    {
        // The host's dialog is modal and opens inside the call the test makes next, so a timer
        // parented to qApp polls every 10 ms and keeps firing inside that nested event loop.
        auto* timer = new QTimer(qApp);
        timer->setInterval(10);
        QObject::connect(timer, &QTimer::timeout, [timer, answer] {
            auto* dialog = qobject_cast<QDialog*>(QApplication::activeModalWidget());
            // Keeps waiting while no modal dialog is up, or while the top one is still the action
            // editor itself.
            if (!dialog || dynamic_cast<TActionWizardForm*>(dialog))
                return;
            // Stopped before answering, so each call answers exactly one dialog. deleteLater is
            // used because the timer is still inside its own timeout signal.
            timer->stop();
            timer->deleteLater();
            answer(*dialog);
        });
        timer->start();
    }

    template <class T> static T* frameAt(TActionWizardForm& form, int slot)
    {
        // EXPECT rather than ASSERT, since ASSERT needs a void function; a caller that gets null
        // still fails.
        auto* f = dynamic_cast<T*>(form.frame(slot));
        EXPECT_NE(f, nullptr) << "slot " << slot;
        return f;
    }

    // Holds the script path (and so "[PubDir]"), the configuration folder and the files the tests
    // write.
    fs::path m_dir;
    std::unique_ptr<Host> m_host;
    // Texts of the editor alerts raised during the test.
    std::vector<std::string> m_alerts;
};

TEST_F(HostPickers, InsertVariableOffersThePublicationsVariables)
{
    QStringList offered;
    std::vector<std::string> params { "Shop", "Album", "Price", "" };
    ASSERT_TRUE(edit(plugin::aidSum, params, [&](TActionWizardForm& form) {
        auto* box = frameAt<TEditBoxFrame>(form, 3);
        answerHostDialog([&](QDialog& d) {
            auto* list = d.findChild<QListWidget*>("Variables");
            ASSERT_NE(list, nullptr);
            for (int i = 0; i < list->count(); ++i)
                offered << list->item(i)->text();
            // "[Total]" is picked by its place in the offered list.
            list->setCurrentRow(static_cast<int>(offered.indexOf("[Total]")));
            d.accept();
        });
        EXPECT_TRUE(InsertVariable(box->TextEdit));
    }));
    // The edit box started empty, so the parameter is just the inserted name.
    EXPECT_EQ(params[3], "[Total]");
    // The host's path variables first, then the script's, each once.
    ASSERT_GE(offered.size(), 4);
    EXPECT_EQ(offered.first(), "[PubDir]");
    EXPECT_TRUE(offered.contains("[TempDir]"));
    // The script's names come last: "[TOTAL]" folds into the earlier "[Total]", which keeps its
    // first spelling, and "name" gains brackets.
    EXPECT_EQ(offered.mid(offered.size() - 2), (QStringList { "[Total]", "[name]" }));
    EXPECT_TRUE(m_alerts.empty());
}

TEST_F(HostPickers, InsertVariableFromTheOptionMenuInsertsAtTheCaret)
{
    // The author types in a row, opens the edit menu with a right click and
    // picks "Insert Variable...": the host's list takes the focus, and the
    // chosen name lands at the caret of the row's editor.
    std::vector<std::string> params { "Shop", "Album", "out.html", "" };
    ASSERT_TRUE(edit(plugin::aidExportToHTML, params, [&](TActionWizardForm& form) {
        auto* options = frameAt<TPropEditFrame>(form, 3);
        // The form is activated and the grid focused, with pending events processed, before a cell
        // is focused.
        form.activateWindow();
        options->PropEditor->setFocus();
        QApplication::processEvents();
        // The row of the "Title" option; FocusCell takes column 1 and then the row.
        const int title = options->PropEditor->Strings().IndexOfName("Title");
        ASSERT_TRUE(options->PropEditor->FocusCell(1, title));
        QLineEdit* editor = options->PropEditor->InplaceEditor();
        ASSERT_NE(editor, nullptr);
        // Selecting all and then typing replaces the cell's text with "Sum: " and leaves the caret
        // at its end.
        editor->selectAll();
        QTest::keyClicks(editor, "Sum: ");
        QTest::mouseClick(editor, Qt::RightButton, {}, QPoint(10, 5));
        ASSERT_TRUE(options->ContextMenu->isVisible());
        QAction* insert = nullptr;
        for (QAction* a : options->ContextMenu->actions())
            if (a->text() == "Insert Variable...")
                insert = a;
        ASSERT_NE(insert, nullptr);
        // Armed before the menu click, because that click opens the host's modal dialog and does
        // not return until it closes.
        answerHostDialog([editor](QDialog& d) {
            // The list takes the focus. A window system hands it over from
            // the editor straight to the list (X11 does; the offscreen
            // platform passes through no focus widget): told so here.
            auto* list = d.findChild<QListWidget*>("Variables");
            list->setFocus();
            emit qApp->focusChanged(editor, list);
            list->setCurrentItem(list->findItems("[Total]", Qt::MatchExactly).value(0));
            d.findChild<QDialogButtonBox*>()->button(QDialogButtonBox::Ok)->click();
        });
        QTest::mouseClick(options->ContextMenu, Qt::LeftButton, {},
            options->ContextMenu->actionGeometry(insert).center());
        // After the dialog closes, the in-place editor is still open and has the focus, and the
        // name is inserted at the caret and left selected.
        EXPECT_TRUE(editor->isVisible());
        EXPECT_EQ(form.focusWidget(), editor);
        EXPECT_EQ(editor->text(), "Sum: [Total]");
        EXPECT_EQ(editor->selectedText(), "[Total]");
    }));
    // The grid's rows are joined with ';', so the text before the first ';' is the Title row.
    EXPECT_EQ(params[3].substr(0, params[3].find(';')), "Title=Sum: [Total]");
}

TEST_F(HostPickers, ColourPickerStartsAtTheResolvedColourAndAnswersTheChoice)
{
    std::vector<std::string> params { "Shop", "Album", "Color=Window" };
    QColor shown;
    // picked starts as a system colour so the host has to resolve it; cancelled starts at red to
    // show that a rejected dialog leaves the colour alone.
    Color picked = clWindow;
    Color cancelled = clRed;
    // The editor only provides the setting in which PickColor is called; its result is not
    // checked.
    edit(plugin::aidSetGridProperties, params, [&](TActionWizardForm&) {
        answerHostDialog([&](QDialog& d) {
            auto* dialog = qobject_cast<QColorDialog*>(&d);
            ASSERT_NE(dialog, nullptr);
            shown = dialog->currentColor();
            dialog->setCurrentColor(QColor(0, 0, 128));
            dialog->accept();
        });
        EXPECT_TRUE(TPropEditFrame::PickColor(picked));
        answerHostDialog([](QDialog& d) { d.reject(); });
        EXPECT_FALSE(TPropEditFrame::PickColor(cancelled));
    });
    // The dialog should open at the RGB that the system colour resolves to, compared channel by
    // channel.
    const Color window = ColorToRGB(clWindow);
    EXPECT_EQ(shown,
        QColor(static_cast<int>(redOf(window)), static_cast<int>(greenOf(window)),
            static_cast<int>(blueOf(window))));
    EXPECT_EQ(picked, rgbColor(0, 0, 128));
    EXPECT_EQ(cancelled, clRed);
}

TEST_F(HostPickers, ObjectPickerListsThePagesRectangles)
{
    // The parameter is lower case, yet the list preselects "Tracks", so the match ignores case.
    std::vector<std::string> params { "Shop", "Album", "tracks" };
    QStringList offered;
    QString current;
    ASSERT_TRUE(edit(plugin::aidShowGrid, params, [&](TActionWizardForm& form) {
        auto* frame = frameAt<TRectSelectFrame>(form, 2);
        answerHostDialog([&](QDialog& d) {
            auto* list = d.findChild<QListWidget*>("Objects");
            ASSERT_NE(list, nullptr);
            for (int i = 0; i < list->count(); ++i)
                offered << list->item(i)->text();
            current = list->currentItem()->text();
            // Row 0 is "Albums", and the chosen name replaces the parameter.
            list->setCurrentRow(0);
            d.accept();
        });
        frame->PickObject();
    }));
    // The page's rectangles, in script order.
    EXPECT_EQ(offered, (QStringList { "Albums", "Tracks" }));
    EXPECT_EQ(current, "Tracks");
    EXPECT_EQ(params[2], "Albums");
}

TEST_F(HostPickers, FileOptionsNameAFileOfThePublicationByItsFolder)
{
    // file is the starting parameter, offered says whether the publication-folder option is
    // enabled and chosen, and answer is the expected parameter. With m_dir at /tmp/omx_pickers_42,
    // /tmp/omx_pickers_42/out/list.csv becomes "[PubDir]out/list.csv", while a file outside the
    // folder stays absolute.
    struct Case {
        std::string file;
        bool offered;
        std::string answer;
    } cases[] = {
        { (m_dir / "out" / "list.csv").string(), true, "[PubDir]out/list.csv" },
        { "/elsewhere/list.csv", false, "/elsewhere/list.csv" },
    };
    for (const Case& c : cases) {
        std::vector<std::string> params { "Shop", "Album", c.file, "" };
        bool offered = false;
        ASSERT_TRUE(edit(plugin::aidExportToCSV, params, [&](TActionWizardForm& form) {
            auto* frame = frameAt<TFileNameFrame>(form, 2);
            answerHostDialog([&](QDialog& d) {
                EXPECT_EQ(d.findChild<QLineEdit*>("File")->text().toStdString(), c.file);
                auto* inFolder = d.findChild<QRadioButton*>("PublicationFolder");
                // Counts as offered only when the option is both enabled and selected.
                offered = inFolder->isEnabled() && inFolder->isChecked();
                d.findChild<QDialogButtonBox*>()->button(QDialogButtonBox::Ok)->click();
            });
            frame->FileOptions();
        }));
        EXPECT_EQ(offered, c.offered) << c.file;
        EXPECT_EQ(params[2], c.answer);
    }
}

TEST_F(HostPickers, FileOptionsFindABareNameInThePublicationsFolder)
{
    // The import reads "albums.csv" from the publication's folder, as the
    // script line does: the dialog takes it and offers "[PubDir]".
    std::ofstream(m_dir / "albums.csv") << "Title\n";
    // A bare name, the same name with a leading '!' and the "[PubDir]" form all end as
    // "[PubDir]albums.csv".
    for (const std::string name : { "albums.csv", "!albums.csv", "[PubDir]albums.csv" }) {
        std::vector<std::string> params { "Shop", "Album", name, "" };
        bool offered = false, warned = false;
        ASSERT_TRUE(edit(plugin::aidImportFromCSV, params, [&](TActionWizardForm& form) {
            auto* frame = frameAt<TFileNameFrame>(form, 2);
            answerHostDialog([&](QDialog& d) {
                auto* inFolder = d.findChild<QRadioButton*>("PublicationFolder");
                offered = inFolder->isEnabled() && inFolder->isChecked();
                // A refusal is a message box over the dialog: note and close it.
                QTimer::singleShot(200, &d, [&warned, &d] {
                    if (auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget())) {
                        warned = true;
                        box->accept();
                        // Rejecting the dialog after a refusal lets the editor step go on.
                        d.reject();
                    }
                });
                d.findChild<QDialogButtonBox*>()->button(QDialogButtonBox::Ok)->click();
            });
            frame->FileOptions();
        }));
        EXPECT_FALSE(warned) << name;
        EXPECT_TRUE(offered) << name;
        EXPECT_EQ(params[2], "[PubDir]albums.csv") << name;
    }
    // The same bare name of a file that is not there is refused.
    std::vector<std::string> params { "Shop", "Album", "missing.csv", "" };
    bool warned = false;
    edit(plugin::aidImportFromCSV, params, [&](TActionWizardForm& form) {
        answerHostDialog([&](QDialog& d) {
            // The refusal must name the full path inside the publication folder, which shows the
            // bare name was looked up there.
            QTimer::singleShot(200, &d, [this, &warned, &d] {
                if (auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget())) {
                    warned = box->text().contains(
                        QString::fromStdString((m_dir / "missing.csv").string()));
                    box->accept();
                }
                // The dialog is rejected either way, so the step never stalls.
                d.reject();
            });
            d.findChild<QDialogButtonBox*>()->button(QDialogButtonBox::Ok)->click();
        });
        frameAt<TFileNameFrame>(form, 2)->FileOptions();
    });
    EXPECT_TRUE(warned);
    // A refused name stays as it was typed.
    EXPECT_EQ(params[2], "missing.csv");
}

} // namespace
} // namespace omx::host
