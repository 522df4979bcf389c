// The action editor offscreen against a fake host: the frames each action
// gets, what the frames show and write back, the extra effects of the
// write-back (connection history, the publication's settings file), the
// table selector's lists over a real SQLite database, the preview, the
// reserved-name check and the designer launch.

#include "action_editor/access_connect_frame.h"
#include "action_editor/action_layout.h"
#include "action_editor/action_wizard_form.h"
#include "action_editor/combo_box_frame.h"
#include "action_editor/connection_history.h"
#include "action_editor/connection_source.h"
#include "action_editor/db_connect_frame.h"
#include "action_editor/edit_box_frame.h"
#include "action_editor/editor_services.h"
#include "action_editor/file_name_frame.h"
#include "action_editor/frame_field_selector.h"
#include "action_editor/plain_text_frame.h"
#include "action_editor/prop_edit_frame.h"
#include "action_editor/query_frame.h"
#include "action_editor/radio_group_frame.h"
#include "action_editor/rect_select_frame.h"
#include "action_editor/sort_frame.h"
#include "action_editor/table_select_frame.h"
#include "base/data_protection.h"
#include "base/option_text.h"
#include "base/settings_store.h"
#include "base/text.h"
#include "controls/option_grid.h"
#include "controls/vel_db_grid.h"
#include "db/connection.h"
#include "db/dataset.h"
#include "gui/check_controls.h"
#include "gui/head_panel.h"
#include "gui/headless.h"
#include "gui/help_box.h"
#include "gui/list_controls.h"
#include "plugin/core/action_table.h"
#include "plugin/core/host_helpers.h"
#include "plugin/core/ui_module.h"
#include "tests/action_editor/editor_dialog_fixture.h"
#include "tests/gui/widgets_application.h"

#include <QAction>
#include <QClipboard>
#include <QComboBox>
#include <QFontDialog>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QScreen>
#include <QTest>
#include <QTimer>

#include <gtest/gtest.h>

#include <unistd.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <map>
#include <set>

namespace omx::editor
{
namespace
{

namespace fs = std::filesystem;
using namespace omx::plugin;

// Adds to EditorDialogFixture the SQLite databases that connection history entries point at. Both
// files go under m_dir, and each entry is handed to remember as a name and a path.
class ActionEditor : public EditorDialogFixture
{
protected:
    // A SQLite database "shop.sqlite" with tables Album (3 rows) and People.
    std::string makeShop()
    {
        const std::string path = (m_dir / "shop.sqlite").string();
        // The file is created first and then opened, and executeScript runs all three statements
        // in one call. Other tests rely on these contents: Album's three columns and three rows
        // give field lists of 3 and a preview of 3 records, and People's two columns give two sort
        // fields and two column title rows.
        db::createDatabaseFile(path);
        db::Connection c(path);
        c.executeScript("CREATE TABLE Album (AlbumId INTEGER PRIMARY KEY, Title TEXT, Price REAL);"
                        "INSERT INTO Album VALUES (1,'One',1.5),(2,'Two',2.5),(3,'Three',3.5);"
                        "CREATE TABLE People (Name TEXT, Age INTEGER);");
        return path;
    }

    // The history entry "Shop" for makeShop(), as the settings store holds it.
    void rememberShop() { remember({ { "Shop", makeShop() } }); }

    // The history entry "Shop" for a database holding the tables and fields
    // the action reference's examples name, under another connection than
    // omxOpenDatabase's example: a frame that refilled itself from the
    // history or the database would change what the author wrote. Written
    // again before each editing (omxOpenDatabase's OK changes the entry).
    void rememberExampleShop()
    {
        const std::string path = (m_dir / "examples.sqlite").string();
        // The database is built only when its file is absent, so later calls in one test reuse it.
        // The history entry below is written on every call.
        if (!fs::exists(path)) {
            db::createDatabaseFile(path);
            db::Connection c(path);
            // Artist and Album hold the tables and columns the documented examples name, and Album
            // gets one row.
            c.executeScript("CREATE TABLE Artist (ArtistId INTEGER PRIMARY KEY, Name TEXT);"
                            "CREATE TABLE Album (AlbumId INTEGER PRIMARY KEY, Title TEXT,"
                            " ArtistId INTEGER, Price REAL, Cover BLOB, Notes TEXT);"
                            "INSERT INTO Album VALUES (1,'One',1,1.5,NULL,NULL);");
        }
        remember({ { "Shop", path } });
    }
};

// ---- every action ------------------------------------------------------------------------

std::string docPath()
{
    // The examples come from the action reference in the source tree, so the documented examples
    // and the editor are checked against each other.
    return std::string(OMBREXA_SOURCE_DIR) + "/docs/actions.md";
}

// The parameters of a call written as in scripts: "text" "text" ...
std::vector<std::string> CallParams(const std::string& call)
{
    // Each parameter is the text between a pair of double quotes, searched from the first space
    // on, so the action name before that space is never read. For `omxSum "Shop" "Album"` the
    // first search starts at 6 and finds quotes at 7 and 12, giving "Shop". The next starts at 13
    // and takes "Album" from 14 to 20, after which no quote is left and the loop ends. A parameter
    // holds no double quote of its own: the host stores one as [#34].
    std::vector<std::string> params;
    std::size_t pos = call.find(' ');
    while (pos != std::string::npos) {
        const auto open = call.find('"', pos);
        if (open == std::string::npos)
            break;
        const auto close = call.find('"', open + 1);
        params.push_back(call.substr(open + 1, close - open - 1));
        pos = close + 1;
    }
    return params;
}

// "Editor example:" lines of the action reference, by action name.
std::map<std::string, std::vector<std::string>> EditorExamples()
{
    // Each "### " heading names the action whose example lines follow it. The call is the text
    // between the mark's backtick and the last backtick on the line. A second example under one
    // heading replaces the first, and an example before any heading is filed under the empty name.
    // If the reference cannot be opened the map stays empty, and every lookup below finds nothing.
    std::map<std::string, std::vector<std::string>> examples;
    std::ifstream in(docPath());
    std::string line, action;
    while (std::getline(in, line)) {
        if (line.rfind("### ", 0) == 0)
            action = trim(line.substr(4));
        const std::string mark = "Editor example: `";
        if (line.rfind(mark, 0) == 0) {
            const std::string call = line.substr(mark.size(), line.rfind('`') - mark.size());
            examples[action] = CallParams(call);
        }
    }
    return examples;
}

// Texts the write-back writes in another form that the action reads the
// same way (by action id, the parameter and its text after OK).
const std::map<int, std::map<int, std::string>>& ReEncodings()
{
    // Keyed by action id, then by zero-based parameter index. The every-action tests lay these
    // texts over the given parameters to get what OK must write, except where a test put in a text
    // of its own. The map is built once, on the first call.
    static const std::map<int, std::map<int, std::string>> r = {
        { aidShowErrors, { { 0, "Yes" } } }, // "true" is written as the Yes button's value
        { aidSetAutoEdit, { { 2, "No" } } }, // "0"
        { aidSort,
            { { 2, "Title=ASC;Price=DESC" } } }, // "Title=ASC;Price" (no direction: descending)
        // a bare password is written as its option
        { aidOpenAccessDatabase, { { 2, "Password=secret" } } },
        // option names in the rows' spelling and order
        { aidExportToCSV, { { 3, "Range=Current;Delimiter=[#9];ForceQuotes=Yes" } } },
    };
    return r;
}

TEST_F(ActionEditor, EveryActionOpensWithItsFramesAndOkReturnsItsDocumentedExample)
{
    const auto examples = EditorExamples();
    // Every registered action is edited three times, once for each way of pressing OK, and each
    // way must lead to the same write-back.
    for (const OkBy how : { OkBy::Accept, OkBy::Click, OkBy::Enter })
        for (const ActionInfo& a : RegisteredActions()) {
            SCOPED_TRACE(OkByName(how));
            // Written again on each pass because omxOpenDatabase's OK rewrites the "Shop" entry,
            // and the next action must meet the history the examples assume.
            rememberExampleShop();
            auto it = examples.find(a.name);
            ASSERT_NE(it, examples.end()) << a.name << " has no editor example in docs/actions.md";
            std::vector<std::string> params = it->second;
            const std::vector<std::string> given = params;
            // The action's kinds string has one character per parameter, so the documented example
            // must give exactly that many parameters.
            ASSERT_EQ(params.size(), std::strlen(a.kinds)) << a.name;
            const ActionLayout* layout = FindActionLayout(a.id);
            ASSERT_TRUE(edit(
                a.id, params,
                [&](TActionWizardForm& form) {
                    // Slots count from 1, so slot n is built from the layout's entry n−1. A frame
                    // kind with no class of its own must appear as a plain text frame, and every
                    // other kind as its own class.
                    ASSERT_EQ(form.frameCount(), static_cast<int>(layout->frames.size())) << a.name;
                    for (int slot = 1; slot <= form.frameCount(); ++slot) {
                        const FrameSpec& spec = layout->frames[static_cast<std::size_t>(slot - 1)];
                        EXPECT_EQ(form.frame(slot)->kind(), spec.kind) << a.name;
                        EXPECT_EQ(dynamic_cast<TPlainTextFrame*>(form.frame(slot)) != nullptr,
                            !HasFrameClass(spec.kind))
                            << a.name;
                    }
                    // The help box's caption is the action name, and the description box shows the
                    // action's hint.
                    EXPECT_EQ(form.helpBox()->caption(), a.name);
                    EXPECT_EQ(form.actionDesc()->text().toStdString(), ActionHint(a.id));
                },
                true, how))
                << a.name;
            // Starting from the example, the re-encoded parameters are swapped in; for
            // omxShowErrors, for instance, "true" must come back as "Yes".
            std::vector<std::string> expected = given;
            if (auto r = ReEncodings().find(a.id); r != ReEncodings().end())
                for (const auto& [index, text] : r->second)
                    expected[static_cast<std::size_t>(index)] = text;
            EXPECT_EQ(params, expected) << a.name;
        }
    // Alerts are collected over all passes: a documented example must go through without any
    // message.
    EXPECT_TRUE(m_alerts.empty()) << m_alerts.front();
}

// The parameters of an action that a frame shows as free text (a box the
// author types into), which come back on OK exactly as they went in. Radio
// groups, sort, option and field-list frames hold texts of their own syntax,
// and the Access password travels in the options parameter.
std::vector<int> FreeTextParams(const ActionLayout& layout)
{
    // Collects, in frame order, the indexes of parameters whose frames hold text as typed. The
    // listed kinds hold texts of their own syntax and add nothing. An Access connect frame adds
    // only its first two parameters, because its third is the options parameter, which also
    // carries the password. Every other kind adds all its parameters.
    std::vector<int> params;
    for (const FrameSpec& f : layout.frames) {
        switch (f.kind) {
        case FrameKind::RadioGroup:
        case FrameKind::Sort:
        case FrameKind::PropEdit:
        case FrameKind::FieldEdit:
        case FrameKind::FieldList:
        case FrameKind::FieldPicker:
            break;
        case FrameKind::AccessConnect:
            params.insert(params.end(), f.params.begin(), f.params.begin() + 2);
            break;
        default:
            params.insert(params.end(), f.params.begin(), f.params.end());
        }
    }
    return params;
}

TEST_F(ActionEditor, EveryActionGivesBackHardTextsItsBoxesWereOpenedWith)
{
    // As the host stores them: double quotes as [#34].
    const std::vector<std::string> hardTexts = {
        "Say [#34]hi[#34]; a|b [x] {y} (z) <t> & 100% 'q' na\u00efve \u65e5\u672c \u2014 end",
        std::string(39990, 'x') + "; \u00e9|[#34]z",
    };
    // Each action is opened once per hard text and per OK way. The hard texts cover separators,
    // brackets, quotes stored as [#34], accented, CJK and dash characters, and a text of about
    // 40000 bytes.
    const auto examples = EditorExamples();
    for (const ActionInfo& a : RegisteredActions()) {
        const ActionLayout* layout = FindActionLayout(a.id);
        // Actions without a layout have no frames and are skipped.
        if (!layout)
            continue;
        const auto free = FreeTextParams(*layout);
        for (const OkBy how : { OkBy::Click, OkBy::Enter })
            for (const std::string& hard : hardTexts) {
                SCOPED_TRACE(OkByName(how));
                // Starts from the documented example and puts the hard text into every free-text
                // parameter; the other parameters keep the example's texts.
                std::vector<std::string> params = examples.at(a.name);
                for (int p : free)
                    params[static_cast<std::size_t>(p)] = hard;
                std::vector<std::string> expected = params;
                // Re-encodings apply only to parameters that were not replaced, since a replaced
                // free-text parameter must come back byte for byte.
                if (auto r = ReEncodings().find(a.id); r != ReEncodings().end())
                    for (const auto& [index, text] : r->second)
                        if (std::find(free.begin(), free.end(), index) == free.end())
                            expected[static_cast<std::size_t>(index)] = text;
                ASSERT_TRUE(edit(a.id, params, {}, true, how)) << a.name;
                // The length is checked first, so a truncated long text shows up as a size
                // mismatch before the full comparison below.
                for (int p : free)
                    EXPECT_EQ(params[static_cast<std::size_t>(p)].size(), hard.size())
                        << a.name << " parameter " << p;
                EXPECT_EQ(params, expected) << a.name;
            }
    }
    EXPECT_TRUE(m_alerts.empty()) << m_alerts.front();
}

// What the editor cannot show as its controls comes back as it was given:
// a whole options parameter or a yes/no parameter held in a variable (shown
// as text, or as a button of its own), and a password whose value as the
// connection reads it runs past its closing brace (masked whole). Every
// action with such a frame, found from the layout table.
TEST_F(ActionEditor, EveryActionGivesBackVariablesAndBracedPasswordsItCannotShowAsControls)
{
    // Both password values open with a brace, yet, as the connection reads them, they run past the
    // closing brace: in the first a space follows it, in the second "=c". Each action is edited
    // once per password.
    const std::string passwords[] = {
        "DRIVER={SQLite3};Database=shop.db;PWD={s3cr3t} ;UID=u",
        "DRIVER={SQLite3};Database=shop.db;PWD={a;b}=c",
    };
    const auto examples = EditorExamples();
    std::set<std::string> covered;
    for (const ActionInfo& a : RegisteredActions()) {
        const ActionLayout* layout = FindActionLayout(a.id);
        if (!layout)
            continue;
        for (const std::string& password : passwords) {
            SCOPED_TRACE(a.name);
            rememberExampleShop();
            std::vector<std::string> params = examples.at(a.name);
            std::set<int> given;
            // Each frame kind gets a text it cannot show as controls. An options frame's first
            // parameter becomes the variable [opts], and a radio group's first becomes the
            // variable [Total]. A database connect frame's second parameter, its connection
            // string, gets the password. Frames of other kinds keep the example, and given records
            // which indexes were replaced.
            for (const FrameSpec& f : layout->frames) {
                if (f.kind == FrameKind::PropEdit)
                    params[static_cast<std::size_t>(f.params[0])] = "[opts]";
                else if (f.kind == FrameKind::RadioGroup)
                    params[static_cast<std::size_t>(f.params[0])] = "[Total]";
                else if (f.kind == FrameKind::DBConnect)
                    params[static_cast<std::size_t>(f.params[1])] = password;
                else
                    continue;
                given.insert(f.params[f.kind == FrameKind::DBConnect ? 1 : 0]);
            }
            // Actions with none of these frames are skipped, and only the rest count as covered.
            if (given.empty())
                continue;
            covered.insert(a.name);
            const bool shared = std::any_of(layout->frames.begin(), layout->frames.end(),
                [](const FrameSpec& f) { return f.kind == FrameKind::AccessConnect; });
            std::vector<std::string> expected = params;
            if (auto r = ReEncodings().find(a.id); r != ReEncodings().end())
                for (const auto& [index, text] : r->second)
                    if (!given.contains(index))
                        expected[static_cast<std::size_t>(index)] = text;
            ASSERT_TRUE(edit(
                a.id, params,
                [&](TActionWizardForm& form) {
                    for (int slot = 1; slot <= form.frameCount(); ++slot) {
                        TEditorFrame* frame = form.frame(slot);
                        if (auto* options = dynamic_cast<TPropEditFrame*>(frame)) {
                            // Beside the Access frame a text without "=" is
                            // its password, shown in its box.
                            if (shared)
                                continue;
                            // Shown as text: the options grid is hidden, and the plain text box
                            // shows the variable exactly as given.
                            ASSERT_TRUE(options->shownAsText());
                            EXPECT_TRUE(options->TextEdit->isVisibleTo(&form));
                            EXPECT_FALSE(options->PropEditor->isVisibleTo(&form));
                            EXPECT_EQ(options->TextEdit->text().toStdString(), "[opts]");
                        } else if (auto* group = dynamic_cast<TRadioGroupFrame*>(frame)) {
                            // The group holds its own two buttons and a third made for the
                            // variable, labelled with it and checked.
                            ASSERT_EQ(group->buttons().size(), 3u);
                            EXPECT_EQ(group->buttons()[2]->text().toStdString(), "[Total]");
                            EXPECT_TRUE(group->buttons()[2]->isChecked());
                        } else if (auto* connect = dynamic_cast<TDBConnectFrame*>(frame)) {
                            // The connection memo must hold none of either password's characters.
                            // The mask is ten characters long ("PWD=" and six asterisks), so what
                            // follows it must be nothing or the start of the next line.
                            const std::string memo
                                = connect->Source->ConnectEdit->toPlainText().toStdString();
                            EXPECT_EQ(memo.find("s3cr3t"), std::string::npos) << memo;
                            EXPECT_EQ(memo.find("a;b"), std::string::npos) << memo;
                            // One mask for the whole value, nothing of it left beside.
                            const auto mask = memo.find("PWD=******");
                            ASSERT_NE(mask, std::string::npos) << memo;
                            const std::string after = memo.substr(mask + 10);
                            EXPECT_TRUE(after.empty() || after[0] == '\n') << memo;
                        }
                    }
                },
                true, OkBy::Click))
                << a.name;
            // After OK the replaced parameters are unchanged, and the rest carry their
            // re-encodings.
            EXPECT_EQ(params, expected);
        }
    }
    // The actions the authors met it with are among those found.
    for (const char* name : { "omxPrintReport", "omxExportToCSV", "omxSetGridProperties",
             "omxSetAutoEdit", "omxShowErrors", "omxOpenDatabase", "omxOpenAccessDatabase" })
        EXPECT_TRUE(covered.contains(name)) << name;
    EXPECT_TRUE(m_alerts.empty()) << m_alerts.front();
}

TEST_F(ActionEditor, ActionWithoutLayoutOpensEmptyAndTheRouteReachesTheEditor)
{
    // omxImportFromXML has no layout. The dialog opens with no frames and the general reference as
    // help topic, and OK leaves both given parameters alone.
    std::vector<std::string> params { "a", "b" };
    EXPECT_TRUE(edit(aidImportFromXML, params, [](TActionWizardForm& form) {
        EXPECT_EQ(form.frameCount(), 0);
        EXPECT_EQ(form.helpTopic(), "ActionCommandReference");
    }));
    EXPECT_EQ(params, (std::vector<std::string> { "a", "b" }));

    // tqEditAction's route: the user-interface module opens the editor on
    // the host's slots and replaces those it writes.
    char* blocks[2] = { NewHostString(""), NewHostString("x") };
    // The hook runs once the editor is shown. Checking the first button (Yes) and accepting stands
    // for the author's OK.
    SetEditorShownHook([](TActionWizardForm& form) {
        frameAt<TRadioGroupFrame>(form, 1)->buttons()[0]->setChecked(true);
        form.accept();
    });
    // Only one parameter slot is passed, so blocks[0] gets the new value while blocks[1] must keep
    // "x".
    EXPECT_TRUE(RequireUiModule().editAction(aidShowErrors, blocks, 1));
    EXPECT_STREQ(blocks[0], "Yes");
    EXPECT_STREQ(blocks[1], "x");
    // Rejecting makes editAction return false.
    SetEditorShownHook([](TActionWizardForm& form) { form.reject(); });
    EXPECT_FALSE(RequireUiModule().editAction(aidShowErrors, blocks, 1));
    // The blocks came from NewHostString and are given back through FreeHostString.
    FreeHostString(&blocks[0]);
    FreeHostString(&blocks[1]);
}

TEST_F(ActionEditor, CancelWritesNothing)
{
    // The record number is changed in its box and the dialog is then cancelled, so edit returns
    // false and the parameter keeps "3".
    std::vector<std::string> params { "Shop", "Album", "3" };
    EXPECT_FALSE(edit(
        aidGotoRecord, params,
        [](TActionWizardForm& form) { frameAt<TEditBoxFrame>(form, 2)->TextEdit->setText("9"); },
        false));
    EXPECT_EQ(params[2], "3");
}

// ---- layout --------------------------------------------------------------------------------

TEST_F(ActionEditor, DialogWidthFollowsTheWidestFrameAndPairPanelsSitSideBySide)
{
    // Each parameter vector is sized to the action's parameter count and holds empty texts. The
    // expected widths differ because the widest frame differs.
    std::vector<std::string> params(1);
    edit(aidShowErrors, params, [](TActionWizardForm& form) { EXPECT_EQ(form.width(), 441); });
    params.assign(2, "");
    edit(aidCloseTable, params, [](TActionWizardForm& form) { EXPECT_EQ(form.width(), 458); });
    params.assign(6, "");
    edit(aidAddParameter, params, [](TActionWizardForm& form) {
        auto* name = frameAt<TEditBoxFrame>(form, 2);
        auto* type = frameAt<TComboBoxFrame>(form, 3);
        auto* direction = frameAt<TComboBoxFrame>(form, 4);
        auto* size = frameAt<TEditBoxFrame>(form, 5);
        auto* input = frameAt<TEditBoxFrame>(form, 6);
        // Name and type share one pair panel, side by side with a gap, and the type frame reaches
        // the panel's right edge. Direction and size share the next panel. The input frame sits on
        // the main panel itself, 16 pixels narrower than the form.
        EXPECT_EQ(name->parentWidget(), type->parentWidget());
        EXPECT_EQ(name->y(), type->y());
        EXPECT_LT(name->x() + name->width(), type->x());
        EXPECT_EQ(type->x() + type->width(), name->parentWidget()->width());
        EXPECT_EQ(direction->parentWidget(), size->parentWidget());
        // Each pair panel takes 63 pixels of the stack.
        EXPECT_EQ(direction->parentWidget()->y() - name->parentWidget()->y(), 63);
        EXPECT_EQ(input->y() - direction->parentWidget()->y(), 63);
        EXPECT_EQ(input->parentWidget(), form.mainPanel());
        EXPECT_EQ(input->width(), form.width() - 16);
        EXPECT_EQ(type->Combo->count(), 13);
        EXPECT_EQ(direction->Combo->itemText(4), "ReturnValue");
    });
}

TEST_F(ActionEditor, ShowErrorsSelectsYesForAYesWord)
{
    // Of these texts only "true" and "1" select Yes; an empty, unknown or "No" text selects No. OK
    // writes the checked button's text.
    const std::pair<std::string, std::string> cases[]
        = { { "true", "Yes" }, { "", "No" }, { "No", "No" }, { "1", "Yes" }, { "maybe", "No" } };
    for (const auto& [given, written] : cases) {
        std::vector<std::string> params { given };
        edit(aidShowErrors, params, [&](TActionWizardForm& form) {
            auto* group = frameAt<TRadioGroupFrame>(form, 1);
            ASSERT_EQ(group->buttons().size(), 2u);
            EXPECT_EQ(group->buttons()[0]->isChecked(), written == "Yes") << given;
            // The two buttons stand 20 pixels apart.
            EXPECT_EQ(group->buttons()[1]->y() - group->buttons()[0]->y(), 20);
        });
        EXPECT_EQ(params[0], written) << given;
    }
}

TEST_F(ActionEditor, RadioGroupTakesAtMostTenButtons)
{
    std::vector<std::string> params { "" };
    edit(aidShowErrors, params, [](TActionWizardForm& form) {
        auto* group = frameAt<TRadioGroupFrame>(form, 1);
        // A third button lands at y 68. The group stops at ten buttons, so only seven of the ten
        // further calls add one.
        group->AddButton("Maybe", "Maybe", false, true);
        EXPECT_EQ(group->buttons()[2]->y(), 68);
        for (int i = 0; i < 10; ++i)
            group->AddButton("More", "More", false, true);
        EXPECT_EQ(group->buttons().size(), 10u);
    });
}

// ---- sort frame ------------------------------------------------------------------------------

TEST_F(ActionEditor, SortTextsReadAndWrittenByLevel)
{
    struct Case {
        std::string given;
        std::string written;
        bool level2Enabled;
        bool level4Enabled;
    };
    // A level is enabled only when the level before it holds a field. "Name" without a direction
    // is written as descending. An empty first level ends the text, so ";Age=ASC" writes nothing
    // and level 2 stays disabled. "(NONE)" in capitals is kept as a field name, so level 2 is
    // enabled. Of five levels only four are read, so E is dropped and level 4 is enabled.
    const Case cases[] = {
        { "Name=ASC;Age=DESC", "Name=ASC;Age=DESC", true, false },
        { "Name", "Name=DESC", true, false },
        { ";Age=ASC", "", false, false },
        { "(NONE)=ASC", "(NONE)=ASC", true, false },
        { "A=ASC;B=ASC;C=DESC;D=ASC;E=ASC", "A=ASC;B=ASC;C=DESC;D=ASC", true, true },
    };
    for (const Case& c : cases) {
        std::vector<std::string> params { "Shop", "People", c.given };
        edit(aidSort, params, [&](TActionWizardForm& form) {
            auto* sort = frameAt<TSortFrame>(form, 2);
            // levels is indexed from 0, so levels[1] is level 2 and levels[3] is level 4.
            EXPECT_EQ(sort->levels[1].field->isEnabled(), c.level2Enabled) << c.given;
            EXPECT_EQ(sort->levels[3].field->isEnabled(), c.level4Enabled) << c.given;
        });
        EXPECT_EQ(params[2], c.written) << c.given;
    }
}

TEST_F(ActionEditor, ClearingALevelStopsTheSortTextThere)
{
    std::vector<std::string> params { "Shop", "People", "A=ASC;B=DESC;C=ASC" };
    edit(aidSort, params, [](TActionWizardForm& form) {
        auto* sort = frameAt<TSortFrame>(form, 2);
        // Choosing "(none)" for level 2 disables level 3 and level 2's direction. Level 3 still
        // shows "C", but OK writes only the first level.
        sort->levels[1].field->setEditText("(none)");
        EXPECT_FALSE(sort->levels[2].field->isEnabled());
        EXPECT_EQ(sort->levels[2].field->currentText(), "C");
        EXPECT_FALSE(sort->levels[1].ascending->isEnabled());
    });
    EXPECT_EQ(params[2], "A=ASC");
}

// ---- option frame --------------------------------------------------------------------------

TEST_F(ActionEditor, OptionValuesWithSemicolonsArePairsInQuotes)
{
    std::vector<std::string> params { "Shop", "Album", "list.txt", "" };
    edit(aidListAddHeader, params, [](TActionWizardForm& form) {
        auto* options = frameAt<TPropEditFrame>(form, 4);
        // EnableAll(false) deactivates every row, so the Font row activated below is the only one
        // written.
        options->EnableAll(false);
        auto& lines = options->PropEditor->Strings();
        const int font = lines.IndexOfName("Font");
        lines.Put(font, "Font=a;b \"c\"");
        lines.ItemProp(font).SetActive(true);
    });
    // A value holding ";" or a quote turns the whole pair into a quoted text with its inner quotes
    // doubled, and each quote is then stored as [#34]. Font=a;b "c" thus becomes "Font=a;b ""c"""
    // before that storing.
    EXPECT_EQ(params[4], "[#34]Font=a;b [#34][#34]c[#34][#34][#34]");
    // Reopened, the row shows the value again.
    edit(aidListAddHeader, params, [](TActionWizardForm& form) {
        auto* options = frameAt<TPropEditFrame>(form, 4);
        EXPECT_EQ(options->PropEditor->GetValue("Font"), "a;b \"c\"");
    });
    EXPECT_EQ(params[4], "[#34]Font=a;b [#34][#34]c[#34][#34][#34]");
}

TEST_F(ActionEditor, OptionTextsReadBackAsTheActionsReadThem)
{
    // A value holding a lone quote keeps the options after it.
    std::vector<std::string> params { "Shop", "Album", "out.html",
        "Title=12[#34] Vinyl;HtmlFooter=end" };
    // The [#34] appears as a real quote in the Title row, and OK writes the text back unchanged.
    edit(aidExportToHTML, params, [](TActionWizardForm& form) {
        auto* options = frameAt<TPropEditFrame>(form, 3);
        EXPECT_EQ(options->PropEditor->GetValue("Title"), "12\" Vinyl");
        EXPECT_EQ(options->PropEditor->GetValue("HtmlFooter"), "end");
        EXPECT_TRUE(options->PropEditor->GetItemProp("HtmlFooter").Active());
    });
    EXPECT_EQ(params[3], "Title=12[#34] Vinyl;HtmlFooter=end");

    // Every value the grid writes reads back the same, in the editor and
    // in the run time's option list.
    for (const std::string value :
        { "12\" Vinyl", "\"quoted\"", "\"", "\"\"", "a;b \"c", "\";\"", "x=y;z", "" }) {
        // Each value goes into the grid's Title row with HtmlFooter=end after it. It must then
        // read back the same three times: in the run time's ParseOptions, in the grid on
        // reopening, and after a second OK.
        params = { "Shop", "Album", "out.html", "" };
        edit(aidExportToHTML, params, [&value](TActionWizardForm& form) {
            auto* options = frameAt<TPropEditFrame>(form, 3);
            options->EnableAll(false);
            auto& lines = options->PropEditor->Strings();
            for (const char* name : { "Title", "HtmlFooter" }) {
                const int row = lines.IndexOfName(name);
                // name[0] == 'T' singles out Title; HtmlFooter always gets "end".
                lines.Put(row, std::string(name) + "=" + (name[0] == 'T' ? value : "end"));
                lines.ItemProp(row).SetActive(true);
            }
        });
        {
            // The guard is held only for this block, around the parse into the run time's option
            // list. The stored text passes through DecodeQuotes before ParseOptions reads it.
            OptionListGuard guard;
            ASSERT_TRUE(ParseOptions(DecodeQuotes(params[3]))) << value;
            std::string title, footer;
            EXPECT_TRUE(GetOptionRaw("Title", title)) << value;
            EXPECT_EQ(title, value) << params[3];
            EXPECT_TRUE(GetOptionRaw("HtmlFooter", footer)) << params[3];
            EXPECT_EQ(footer, "end") << params[3];
        }
        // The second OK must write exactly what the first did, so the encoding stays stable over
        // repeated edits.
        const std::string written = params[3];
        edit(aidExportToHTML, params, [&value](TActionWizardForm& form) {
            auto* options = frameAt<TPropEditFrame>(form, 3);
            EXPECT_EQ(options->PropEditor->GetValue("Title"), value);
            EXPECT_EQ(options->PropEditor->GetValue("HtmlFooter"), "end") << value;
        });
        EXPECT_EQ(params[3], written);
    }
}

TEST_F(ActionEditor, PickListRowsShowWordsAndStoreCodes)
{
    // The delimiter code [#9] shows as the word Tab. OK writes the rows in the grid's order, Range
    // before Delimiter, and leaves out IncludeHidden, which the given text did not hold.
    std::vector<std::string> params { "Shop", "Album", "out.csv", "Delimiter=[#9];Range=Odd" };
    edit(aidExportToCSV, params, [](TActionWizardForm& form) {
        auto* options = frameAt<TPropEditFrame>(form, 3);
        EXPECT_EQ(options->PropEditor->GetValue("Delimiter"), "Tab");
        EXPECT_EQ(options->PropEditor->GetValue("Range"), "Odd");
        EXPECT_FALSE(options->PropEditor->GetItemProp("IncludeHidden").Active());
    });
    EXPECT_EQ(params[3], "Range=Odd;Delimiter=[#9]");
}

TEST_F(ActionEditor, NewActionsWriteEveryRowWithItsDefault)
{
    std::vector<std::string> params(4);
    // With all parameters empty the action counts as new, so every row is written with its
    // default, in row order.
    edit(aidExportToHTML, params);
    EXPECT_EQ(params[3],
        "Range=All;IncludeHidden=No;IncludeFieldNames=Yes;Title=;"
        "HtmlHeader=<html><head><title><#TITLE></title>[#13]<style type=text/css>[#13]#STYLE"
        "[#13]</style>[#13]</head><body>;HtmlFooter=");
    EXPECT_EQ(params[0], ""); // no Database ID remembered yet

    // When an options text is given, rows it lacks stay inactive and empty (HtmlHeader here), and
    // only Title is written.
    params = { "Shop", "Album", "out.html", "Title=Shop" };
    edit(aidExportToHTML, params, [](TActionWizardForm& form) {
        auto* options = frameAt<TPropEditFrame>(form, 3);
        EXPECT_FALSE(options->PropEditor->GetItemProp("HtmlHeader").Active());
        EXPECT_EQ(options->PropEditor->GetValue("HtmlHeader"), "");
    });
    EXPECT_EQ(params[3], "Title=Shop");
}

TEST_F(ActionEditor, DisableAllWritesOnlyOptionsTheActionReadsWithoutARow)
{
    // PdfFile has no row but the action reads it; an option the action does
    // not know is gone.
    std::vector<std::string> params { "Shop", "Album", "PrintDialog=No;PdfFile=/out/a.pdf;Zoom=2" };
    // PrintDialog, which was given, is active; Orientation, which was not, is inactive. After
    // EnableAll(false) only PdfFile remains: it has no row, so disabling rows cannot drop it.
    // Zoom, unknown to the action, is dropped.
    edit(aidListPrint, params, [](TActionWizardForm& form) {
        auto* options = frameAt<TPropEditFrame>(form, 2);
        EXPECT_TRUE(options->PropEditor->GetItemProp("PrintDialog").Active());
        EXPECT_FALSE(options->PropEditor->GetItemProp("Orientation").Active());
        options->EnableAll(false);
    });
    EXPECT_EQ(params[2], "PdfFile=/out/a.pdf");
    params = { "Shop", "Album", "PrintDialog=No;Zoom=2" };
    edit(aidListPrint, params,
        [](TActionWizardForm& form) { frameAt<TPropEditFrame>(form, 2)->EnableAll(false); });
    EXPECT_EQ(params[2], "");
    // Rows made from the table's columns: a column the table lacks is kept.
    rememberShop();
    // Title is one of Album's columns, so disabling its row drops Title=200.
    params = { "Shop", "Album", "Title=200;Gone=80" };
    edit(aidSetColumnWidths, params,
        [](TActionWizardForm& form) { frameAt<TPropEditFrame>(form, 2)->EnableAll(false); });
    EXPECT_EQ(params[2], "Gone=80");
}

TEST_F(ActionEditor, OptionMenusOpenWhereTheAuthorRightClicks)
{
    std::vector<std::string> params { "Shop", "Album", "PrintDialog=No" };
    edit(aidListPrint, params, [](TActionWizardForm& form) {
        auto* options = frameAt<TPropEditFrame>(form, 2);
        // Right clicks go to the grid's viewport at y 5; the x position chooses which menu opens.
        QWidget* viewport = options->PropEditor->viewport();
        const auto enabled = [options] {
            std::map<std::string, bool> items;
            for (QAction* a : options->ContextMenu->actions())
                if (!a->isSeparator())
                    items[a->text().toStdString()] = a->isEnabled();
            return items;
        };
        const auto rightClick
            = [](QWidget* w, int x) { QTest::mouseClick(w, Qt::RightButton, {}, QPoint(x, 5)); };
        // Beyond the key column's first 50 pixels: the edit menu, also
        // without an in-place editor (only Insert Variable can act then).
        rightClick(viewport, 120);
        EXPECT_TRUE(options->ContextMenu->isVisible());
        // Paste is enabled exactly when the clipboard holds text, which depends on the machine, so
        // the expectation reads the clipboard.
        EXPECT_EQ(enabled(),
            (std::map<std::string, bool> { { "Undo", false }, { "Cut", false }, { "Copy", false },
                { "Paste", QApplication::clipboard()->text().size() > 0 }, { "Delete", false },
                { "Select All", false }, { "Insert Variable...", true } }));
        options->ContextMenu->hide();
        rightClick(viewport, 30); // between the active box and 50 pixels: nothing
        EXPECT_FALSE(options->ContextMenu->isVisible());
        EXPECT_FALSE(options->PropMenu->isVisible());
        rightClick(viewport, 5);
        EXPECT_TRUE(options->PropMenu->isVisible());
        options->PropMenu->hide();

        // On the in-place editor: the same menu, working on its text.
        QApplication::clipboard()->clear();
        // The form is activated and the grid focused so that FocusCell can open the in-place
        // editor on the Orientation row.
        form.activateWindow();
        options->PropEditor->setFocus();
        QApplication::processEvents();
        ASSERT_TRUE(options->PropEditor->FocusCell(1, 1)); // Orientation
        QLineEdit* editor = options->PropEditor->InplaceEditor();
        ASSERT_NE(editor, nullptr);
        ASSERT_TRUE(editor->isVisible());
        // With all its text selected and the clipboard emptied, the editor's menu allows Cut,
        // Copy, Delete and Select All, but not Paste.
        editor->selectAll();
        rightClick(editor, 10);
        EXPECT_TRUE(options->ContextMenu->isVisible());
        EXPECT_EQ(enabled(),
            (std::map<std::string, bool> { { "Undo", false }, { "Cut", true }, { "Copy", true },
                { "Paste", false }, { "Delete", true }, { "Select All", true },
                { "Insert Variable...", true } }));
        options->ContextMenu->hide();
    });
}

TEST_F(ActionEditor, FontDialogOkWithoutAChangeKeepsTheFontAsWritten)
{
    // No machine here has Arial: the dialog shows a substitute.
    std::vector<std::string> params { "Shop", "Album", "Font=Arial,10,Bold,ANSI_CHARSET" };
    edit(aidSetGridProperties, params, [](TActionWizardForm& form) {
        auto* options = frameAt<TPropEditFrame>(form, 2);
        ASSERT_TRUE(options->PropEditor->FocusCell(1, 1)); // Font
        // The font dialog runs its own modal loop inside EditButtonClick. This zero-delay timer
        // therefore fires only once that loop is running, and accepts the dialog then.
        QTimer::singleShot(0, [] {
            auto* dialog = qobject_cast<QFontDialog*>(QApplication::activeModalWidget());
            ASSERT_NE(dialog, nullptr);
            dialog->accept();
        });
        options->EditButtonClick();
    });
    // Accepting without a change keeps the text as written, not the substitute font's name and
    // attributes.
    EXPECT_EQ(params[2], "Font=Arial,10,Bold,ANSI_CHARSET");
}

TEST_F(ActionEditor, AccessPasswordRowsAreMasked)
{
    std::vector<std::string> params { "/db/a.mdb", "Password=s3cret;Encrypted=Yes" };
    edit(aidCreateAccessDatabase, params, [](TActionWizardForm& form) {
        auto* options = frameAt<TPropEditFrame>(form, 2);
        // Only the Password row is secret. The grid paints a secret row exactly like a plain row
        // holding six asterisks, and unlike the password shown in the clear.
        EXPECT_TRUE(options->PropEditor->GetItemProp("Password").Secret());
        EXPECT_FALSE(options->PropEditor->GetItemProp("Encrypted").Secret());
        // The grid looks as if the row held the mask.
        const auto picture = [options] {
            QImage image(options->PropEditor->viewport()->size(), QImage::Format_ARGB32);
            options->PropEditor->viewport()->render(&image);
            return image;
        };
        const QImage shown = picture();
        options->PropEditor->GetItemProp("Password").SetSecret(false);
        options->PropEditor->SetValue("Password", "******");
        EXPECT_EQ(shown, picture());
        options->PropEditor->SetValue("Password", "s3cret");
        EXPECT_NE(shown, picture());
        options->PropEditor->GetItemProp("Password").SetSecret(true);
        form.activateWindow();
        options->PropEditor->setFocus();
        QApplication::processEvents();
        // In the in-place editor the Password row (row 0) echoes as a password, and the Encrypted
        // row (row 1) echoes normally.
        ASSERT_TRUE(options->PropEditor->FocusCell(1, 0));
        ASSERT_NE(options->PropEditor->InplaceEditor(), nullptr);
        EXPECT_EQ(options->PropEditor->InplaceEditor()->echoMode(), QLineEdit::Password);
        ASSERT_TRUE(options->PropEditor->FocusCell(1, 1));
        EXPECT_EQ(options->PropEditor->InplaceEditor()->echoMode(), QLineEdit::Normal);
    });
    // Nothing was changed, so OK writes the options as given.
    EXPECT_EQ(params[1], "Password=s3cret;Encrypted=Yes");
}

TEST_F(ActionEditor, ColourButtonAsksTheHostFrom411On)
{
    // The host's colour answer has spaces around the number. InstallFakeHost runs again after each
    // version change.
    fakeHost().answers[hqPickColor] = " 255 ";
    for (const std::string version : { "410", "411" }) {
        fakeHost().version = version;
        InstallFakeHost();
        std::vector<std::string> params { "Shop", "Album", "1", "Head", "" };
        edit(aidListAddHeader, params, [](TActionWizardForm& form) {
            auto* options = frameAt<TPropEditFrame>(form, 4);
            options->EnableAll(false);
            ASSERT_TRUE(options->PropEditor->FocusCell(1, 2)); // FontColor
            options->EditButtonClick();
        });
        // From version 411 the colour button asks the host, and the row is written as
        // FontColor=Red. At 410 nothing is written, because EnableAll(false) left no row active.
        EXPECT_EQ(params[4], version == "411" ? "FontColor=Red" : "") << version;
    }
}

TEST_F(ActionEditor, SetPositionReadsTheRowsAndWritesBackThoseThatExist)
{
    int seenHeight = 0;
    // The stub records the height it is handed and answers with new bounds; returning true stands
    // for the author's OK.
    SetObjectPositionEditor([&](const std::string& caption, int& l, int& t, int& w, int& h) {
        EXPECT_EQ(caption, "omxPopupValueList");
        seenHeight = h;
        l = 10;
        t = 20;
        w = 300;
        h = 90;
        return true;
    });
    std::vector<std::string> params { "Left=5;Top=x", "v" };
    // omxPopupDateSelector has no RowCount row: height 120, no RowCount written.
    edit(aidPopupDateSelector, params, [](TActionWizardForm& form) {
        auto* options = frameAt<TPropEditFrame>(form, 1);
        EXPECT_TRUE(options->OptionPanel->isVisibleTo(options));
        // SetPosition hands the rows' values to the stub. Of the stub's answer, only Left and Top
        // appear in the written text, and Top's "x" is replaced by 20.
        options->SetPosition();
    });
    // The stub captures this test's locals, so it is removed before they go out of scope.
    SetObjectPositionEditor({});
    EXPECT_EQ(seenHeight, 120);
    EXPECT_EQ(params[0], "Left=10;Top=20");
}

// ---- write-back effects ---------------------------------------------------------------------

TEST_F(ActionEditor, OpenDatabaseRecordsTheConnectionFirstAndWritesTheSettingsFile)
{
    // The publication file the host reports decides where the publication settings file is
    // written.
    const std::string pub = (m_dir / "pub.tqs").string();
    fakeHost().answers[hqPublicationFile] = pub;
    {
        SettingsStore store;
        // The history starts with Other, then Main with an old connection.
        ConnectionHistory h;
        h.append("Other", "/o.db");
        h.append("Main", "/old.db");
        WriteConnectionHistory(store, DataProtector(), h);
    }
    std::vector<std::string> params { "Main", "DSN=shop;PWD=[#34]p;w[#34]" };
    // OK writes the parameters unchanged, still holding [#34], while the history and the settings
    // file get the connection with real quotes.
    ASSERT_TRUE(edit(aidOpenDatabase, params));
    EXPECT_EQ(params, (std::vector<std::string> { "Main", "DSN=shop;PWD=[#34]p;w[#34]" }));
    SettingsStore store;
    const ConnectionHistory h = ReadConnectionHistory(store, DataProtector());
    // Main moves to the front with its new connection, and LastDB names it.
    EXPECT_EQ(h.names(), (std::vector<std::string> { "Main", "Other" }));
    EXPECT_EQ(h.connection("Main"), "DSN=shop;PWD=\"p;w\"");
    EXPECT_EQ(store.readString(kEditorKey, "LastDB", ""), "Main");
    std::string id, connection;
    ASSERT_TRUE(
        ReadPublicationSettings(PublicationSettingsFile(pub), DataProtector(), id, connection));
    EXPECT_EQ(id, "Main");
    EXPECT_EQ(connection, "DSN=shop;PWD=\"p;w\"");
    std::ifstream in(PublicationSettingsFile(pub));
    const std::string text((std::istreambuf_iterator<char>(in)), {});
    // The settings file is read back through DataProtector. Its raw text holds no "PWD", so the
    // connection does not appear in it as written.
    EXPECT_EQ(text.find("PWD"), std::string::npos);
}

TEST_F(ActionEditor, OpenDatabaseWithoutAnIdWritesNoHistory)
{
    // With an empty Database ID, OK succeeds but records no history and writes no settings file.
    const std::string pub = (m_dir / "pub.tqs").string();
    fakeHost().answers[hqPublicationFile] = pub;
    std::vector<std::string> params { "", "/x.db" };
    ASSERT_TRUE(edit(aidOpenDatabase, params));
    EXPECT_TRUE(ReadConnectionHistory(SettingsStore(), DataProtector()).entries().empty());
    EXPECT_FALSE(fs::exists(PublicationSettingsFile(pub)));
}

TEST_F(ActionEditor, PublicationSettingsAreMergedOncePerLibraryLifetime)
{
    const std::string pub = (m_dir / "pub.tqs").string();
    fakeHost().answers[hqPublicationFile] = pub;
    // The editor's first showing reads this file and merges its ID into the history the session
    // lists.
    WritePublicationSettings(PublicationSettingsFile(pub), DataProtector(), "Pub", "/pub.db");
    std::vector<std::string> params { "" };
    edit(aidCloseDatabase, params, [](TActionWizardForm& form) {
        EXPECT_EQ(form.session().GetDatabaseIDs(), (std::vector<std::string> { "Pub" }));
    });
    // Written to the store by the first showing; a changed file is not read again.
    WritePublicationSettings(PublicationSettingsFile(pub), DataProtector(), "Later", "/l.db");
    edit(aidCloseDatabase, params, [](TActionWizardForm& form) {
        EXPECT_EQ(form.session().GetDatabaseIDs(), (std::vector<std::string> { "Pub" }));
    });
    // An ID already in the history (in any case) adds nothing.
    PublicationsRead().clear();
    // The record of reads was cleared just above, so this file is read again. "PUB" matches "Pub"
    // ignoring letter case, so the history keeps Pub with /pub.db.
    WritePublicationSettings(PublicationSettingsFile(pub), DataProtector(), "PUB", "/other.db");
    edit(aidCloseDatabase, params, [](TActionWizardForm& form) {
        EXPECT_EQ(form.session().GetDatabaseIDs(), (std::vector<std::string> { "Pub" }));
        EXPECT_EQ(form.session().History.connection("Pub"), "/pub.db");
    });
}

TEST_F(ActionEditor, AccessPasswordAndOptionsShareTheThirdParameter)
{
    struct Case {
        std::string given;
        std::string password;
        bool server;
        std::string written;
    };
    // Each case sets the password box and turns all option rows on or off. With the box emptied
    // and the rows off, nothing is written, whatever the given text held. A password holding ";"
    // is written as a quoted pair before the options. Without option rows, a bare password becomes
    // Password=pw.
    const Case cases[] = {
        { "Password=a;b", "", false, "" }, // an unquoted ";" ends the value
        { "", "p;w", true, "[#34]Password=p;w[#34];CursorLocation=Server" },
        { "", "", true, "CursorLocation=Server" },
        { "", "pw", false, "Password=pw" },
    };
    for (const Case& c : cases) {
        std::vector<std::string> params { "Acc", "/a.mdb", c.given };
        edit(aidOpenAccessDatabase, params, [&](TActionWizardForm& form) {
            auto* connect = frameAt<TAccessConnectFrame>(form, 1);
            EXPECT_EQ(connect->PasswordEdit->echoMode(), QLineEdit::Password);
            connect->PasswordEdit->setText(QString::fromStdString(c.password));
            auto* options = frameAt<TPropEditFrame>(form, 2);
            options->EnableAll(c.server);
            if (c.server)
                options->PropEditor->SetValue("CursorLocation", "Server");
        });
        EXPECT_EQ(params[2], c.written) << c.given << "|" << c.password;
    }
    // The history keeps the password inside a connection string.
    EXPECT_EQ(ReadConnectionHistory(SettingsStore(), DataProtector()).connection("Acc"),
        "Provider=Microsoft.Jet.OLEDB.4.0;Data Source=/a.mdb;Jet OLEDB:Database Password=pw;");
    // Given Password=x, the box shows x, OK writes the text unchanged, and the history's
    // connection takes x.
    std::vector<std::string> params { "Acc", "/a.mdb", "Password=x;CursorLocation=Server" };
    edit(aidOpenAccessDatabase, params, [](TActionWizardForm& form) {
        EXPECT_EQ(frameAt<TAccessConnectFrame>(form, 1)->PasswordEdit->text(), "x");
    });
    EXPECT_EQ(params[2], "Password=x;CursorLocation=Server");
    EXPECT_EQ(ReadConnectionHistory(SettingsStore(), DataProtector()).connection("Acc"),
        "Provider=Microsoft.Jet.OLEDB.4.0;Data Source=/a.mdb;Jet OLEDB:Database Password=x;");
}

TEST_F(ActionEditor, DelimiterBoxWritesCodesForItsWords)
{
    // The word for tab is written as [#9], and Carriage Return/Line Feed as [#13][#10]. "~" is no
    // word and is written as typed.
    const std::pair<std::string, std::string> cases[]
        = { { "tab", "[#9]" }, { "~", "~" }, { "Carriage Return/Line Feed", "[#13][#10]" } };
    for (const auto& [typed, written] : cases) {
        std::vector<std::string> params { "Shop", "", "v" };
        edit(aidGetTableNames, params, [&](TActionWizardForm& form) {
            frameAt<TComboBoxFrame>(form, 2)->Combo->setEditText(QString::fromStdString(typed));
        });
        EXPECT_EQ(params[1], written) << typed;
    }
    // Read the other way, [#13] alone shows as Carriage Return and comes back unchanged.
    std::vector<std::string> params { "Shop", "[#13]", "v" };
    edit(aidGetTableNames, params, [](TActionWizardForm& form) {
        EXPECT_EQ(frameAt<TComboBoxFrame>(form, 2)->Combo->currentText(), "Carriage Return");
    });
    EXPECT_EQ(params[1], "[#13]");
}

TEST_F(ActionEditor, ReservedTableNamesKeepTheDialogOpen)
{
    // The reserved-word list is looked up beside the plug-in file whose path the settings store
    // holds under the host's plug-in key, here in m_dir.
    fakeHost().answers[hqHostVersion] = "552";
    SettingsStore().writeString(
        "Software\\Varnel\\Tessary 5\\PlugIns", "x", (m_dir / "Ombrexa.tqp").string());
    std::ofstream(m_dir / "ReservedWords.txt") << "SELECT\n";
    // "select " in lower case and with a trailing space still matches SELECT.
    std::vector<std::string> params { "Shop", "select ", "" };
    bool stayed = false;
    std::string typedName;
    EXPECT_FALSE(edit(aidCreateTable, params, [&](TActionWizardForm& form) {
        form.activateWindow();
        QApplication::processEvents();
        // Clicking OK shows the alert and keeps the dialog visible with the focus on the name box.
        // Ctrl+A there selects its text, and the typed name replaces it.
        QTest::mouseClick(form.okButton(), Qt::LeftButton);
        stayed = form.isVisible();
        // The name box has the focus: what the author types lands there.
        QWidget* focused = form.focusWidget();
        ASSERT_NE(focused, nullptr);
        QTest::keyClick(focused, Qt::Key_A, Qt::ControlModifier);
        QTest::keyClicks(focused, "Orders");
        typedName = frameAt<TEditBoxFrame>(form, 2)->TextEdit->text().toStdString();
        // Rejecting afterwards makes edit return false.
        form.reject();
    }));
    EXPECT_TRUE(stayed);
    EXPECT_EQ(typedName, "Orders");
    EXPECT_EQ(m_alerts,
        (std::vector<std::string> { "The name SELECT is a special reserved word|which "
                                    "cannot be used as a table name. Please|select a "
                                    "different name for this table." }));
    // A name not on the list is accepted and becomes the remembered LastTable.
    params = { "Shop", "Orders", "ID AutoInc" };
    EXPECT_TRUE(edit(aidCreateTable, params));
    EXPECT_EQ(SettingsStore().readString(kEditorKey, "LastTable", ""), "Orders");
}

// ---- table selector and preview ---------------------------------------------------------------

TEST_F(ActionEditor, TableSelectorFillsTheTablesAndTheNextFramesFields)
{
    rememberShop();
    std::vector<std::string> params { "Shop", "Album", "Title", "v" };
    edit(aidSum, params, [](TActionWizardForm& form) {
        auto* selector = frameAt<TTableSelectFrame>(form, 1);
        // The history holds one Database ID, and the database holds Album and People. Both names
        // are found, so neither panel shows its glyph.
        EXPECT_EQ(selector->DatabaseEdit->count(), 1);
        EXPECT_EQ(selector->TableEdit->count(), 2);
        EXPECT_FALSE(selector->IDPanel->ShowGlyph());
        EXPECT_FALSE(selector->TablePanel->ShowGlyph());
        // The field selector in the next frame lists Album's three columns and selects Title, as
        // the parameter gives it.
        auto* field = frameAt<TFrameFieldSelector>(form, 2);
        EXPECT_EQ(field->FieldList->count(), 3);
        EXPECT_EQ(field->FieldList->itemText(0), "AlbumId");
        EXPECT_EQ(field->FieldList->currentText(), "Title");
        EXPECT_FALSE(field->header()->ShowGlyph());
        // openCount counts opens of the session's connection; refreshing with the same connection
        // text must not reopen it.
        const int opens = form.session().connection().openCount();
        selector->RefreshLists(true);
        EXPECT_EQ(
            form.session().connection().openCount(), opens); // the same text reuses the connection
        // A table the database does not have.
        selector->TableEdit->setEditText("Nope");
        EXPECT_TRUE(selector->TablePanel->ShowGlyph());
        EXPECT_EQ(selector->TablePanel->GlyphHint(), "Table does not exist in selected database.");
        EXPECT_EQ(field->FieldList->count(), 0);
        EXPECT_TRUE(field->header()->ShowGlyph());
        // Switching to People refills the field list with its two columns. A variable as table
        // empties it, and OK writes the variable as the table parameter.
        selector->TableEdit->setEditText("People");
        EXPECT_EQ(field->FieldList->count(), 2);
        selector->TableEdit->setEditText("[TableVar]");
        EXPECT_EQ(field->FieldList->count(), 0);
    });
    EXPECT_EQ(params, (std::vector<std::string> { "Shop", "[TableVar]", "Title", "v" }));
}

TEST_F(ActionEditor, NamesInAnotherLetterCaseAreFoundAndKeptAsWritten)
{
    rememberShop();
    // Lower-case table and field names are found in Album without a glyph, and OK writes them as
    // typed.
    std::vector<std::string> params { "Shop", "album", "price", "v" };
    edit(aidSum, params, [](TActionWizardForm& form) {
        auto* selector = frameAt<TTableSelectFrame>(form, 1);
        EXPECT_FALSE(selector->TablePanel->ShowGlyph());
        auto* field = frameAt<TFrameFieldSelector>(form, 2);
        EXPECT_EQ(field->FieldList->count(), 3);
        EXPECT_FALSE(field->header()->ShowGlyph());
    });
    EXPECT_EQ(params, (std::vector<std::string> { "Shop", "album", "price", "v" }));
    params = { "Shop", "ALBUM", "title=ASC;PRICE=DESC" };
    // The sort frame matches "title" and "PRICE" as well: no field error is shown, and the text
    // comes back unchanged.
    edit(aidSort, params, [](TActionWizardForm& form) {
        auto* sort = frameAt<TSortFrame>(form, 2);
        EXPECT_EQ(sort->levels[0].field->count(), 4); // three fields and "(none)"
        EXPECT_FALSE(sort->levels[0].fieldError->isVisibleTo(sort));
    });
    EXPECT_EQ(params[2], "title=ASC;PRICE=DESC");
}

TEST_F(ActionEditor, BoxesTheAuthorPassesThroughKeepTheLetterCaseAsWritten)
{
    // The author clicks through every box (each gets and loses the focus),
    // then OK: a name in another letter case than the list's item stays as
    // written, and the lists do not change the author's names.
    rememberShop();
    // Every combo box gets a name in lower case: a database ID, type and direction words, and
    // tables and fields of two tables.
    const struct {
        int id;
        std::vector<std::string> params;
    } cases[] = {
        { aidSum, { "shop", "album", "price", "v" } },
        { aidAddParameter, { "shop", "@Year", "integer", "input", "4", "2024" } },
        { aidDefineValueList, { "shop", "album", "title", "people", "name", "age" } },
    };
    for (const auto& c : cases) {
        std::vector<std::string> params = c.params;
        EXPECT_TRUE(edit(
            c.id, params,
            [](TActionWizardForm& form) {
                activate(form);
                // Each visible editable combo box is clicked in its line edit, and the focus must
                // land on the box itself. Moving the focus on from box to box must not replace a
                // typed name with the list's item.
                for (QComboBox* box : form.findChildren<QComboBox*>()) {
                    if (!box->isVisibleTo(&form) || !box->lineEdit())
                        continue;
                    QTest::mouseClick(box->lineEdit(), Qt::LeftButton, {}, QPoint(4, 4));
                    EXPECT_EQ(QApplication::focusWidget(), box);
                }
            },
            true, OkBy::Click))
            << ActionName(c.id);
        // OK writes every parameter exactly as given, letter case included.
        EXPECT_EQ(params, c.params) << ActionName(c.id);
    }
}

TEST_F(ActionEditor, TableSelectorListsTheDatabaseIdsSorted)
{
    SettingsStore store;
    ConnectionHistory h;
    // Four IDs in mixed letter case are appended out of order.
    for (const char* id : { "beta", "Alpha", "gamma", "Delta" })
        h.append(id, "/x.db");
    WriteConnectionHistory(store, DataProtector(), h);
    std::vector<std::string> params { "beta", "T", "1" };
    edit(aidGotoRecord, params, [](TActionWizardForm& form) {
        auto* box = frameAt<TTableSelectFrame>(form, 1)->DatabaseEdit;
        std::vector<std::string> items;
        for (int i = 0; i < box->count(); ++i)
            items.push_back(box->itemText(i).toStdString());
        // The list is sorted ignoring letter case, and the given ID is selected.
        EXPECT_EQ(items, (std::vector<std::string> { "Alpha", "beta", "Delta", "gamma" }));
        EXPECT_EQ(box->currentText(), "beta");
    });
}

TEST_F(ActionEditor, TheFirstControlThatTakesInputHasTheFocus)
{
    // The first frame in these cases is of four kinds: table selector, radio group, option grid
    // and file name box.
    const std::vector<std::pair<int, std::vector<std::string>>> cases = {
        { aidGotoRecord, { "Shop", "Album", "3" } }, // the Database ID box
        { aidShowErrors, { "Yes" } }, // a radio button
        { aidTranslateHints, { "" } }, // the option grid
        { aidCreateAccessDatabase, { "", "" } }, // the file box
    };
    // Each case is copied, so edit may write into its params.
    for (auto [id, params] : cases)
        edit(id, params, [id](TActionWizardForm& form) {
            // The focus must be inside the first frame, on a control that takes Tab focus and is
            // no push button, not on the frame widget itself.
            QWidget* w = form.focusWidget();
            ASSERT_NE(w, nullptr) << id;
            EXPECT_NE(w, form.frame(1)) << id;
            EXPECT_TRUE(form.frame(1)->isAncestorOf(w)) << id;
            EXPECT_TRUE(w->focusPolicy() & Qt::TabFocus) << id;
            EXPECT_EQ(qobject_cast<QPushButton*>(w), nullptr) << id;
        });
}

TEST_F(ActionEditor, DatabaseIdsHoldingAnEqualsSignAreRefused)
{
    // The ID holds "=". OK is refused with one alert naming the sign, the parameters stay as
    // given, and nothing reaches the history.
    std::vector<std::string> params { "a=b", "/x.db" };
    EXPECT_FALSE(edit(aidOpenDatabase, params));
    EXPECT_EQ(params, (std::vector<std::string> { "a=b", "/x.db" }));
    ASSERT_EQ(m_alerts.size(), 1u);
    EXPECT_NE(m_alerts[0].find("\"=\""), std::string::npos) << m_alerts[0];
    EXPECT_TRUE(ReadConnectionHistory(SettingsStore(), DataProtector()).names().empty());
    m_alerts.clear();
    // omxOpenAccessDatabase refuses the same ID, with one alert.
    params = { "a=b", "/x.mdb", "" };
    EXPECT_FALSE(edit(aidOpenAccessDatabase, params));
    EXPECT_EQ(m_alerts.size(), 1u);
}

TEST_F(ActionEditor, AWriteBackThatFailsChangesNothingAndSaysWhy)
{
    // The publication's settings file cannot be written: its folder is a file.
    std::ofstream(m_dir / "pubdir") << "x";
    // The publication file lies inside "pubdir", which is a file, so the settings file beside it
    // cannot be written.
    fakeHost().answers[hqPublicationFile] = (m_dir / "pubdir" / "pub.tqs").string();
    // The host's own slots: nothing in them is replaced.
    char* blocks[2] = { NewHostString("Main"), NewHostString("/new.db") };
    bool stayedOpen = false;
    // The ID is changed and the dialog accepted. The failing write-back keeps the dialog visible,
    // which is recorded before the hook rejects it.
    SetEditorShownHook([&](TActionWizardForm& form) {
        frameAt<TDBConnectFrame>(form, 1)->DatabaseEdit->setEditText("Other");
        form.accept();
        stayedOpen = form.isVisible();
        form.reject();
    });
    // EditAction returns false, and the host's blocks keep their texts.
    EXPECT_FALSE(EditAction(aidOpenDatabase, blocks, 2));
    EXPECT_TRUE(stayedOpen);
    EXPECT_STREQ(blocks[0], "Main");
    EXPECT_STREQ(blocks[1], "/new.db");
    FreeHostString(&blocks[0]);
    FreeHostString(&blocks[1]);
    ASSERT_EQ(m_alerts.size(), 1u);
    // There is one alert, and it names the settings file pub.omx. The failure left nothing written
    // to the history or to LastDB.
    EXPECT_NE(m_alerts[0].find("pub.omx"), std::string::npos) << m_alerts[0];
    SettingsStore store;
    EXPECT_TRUE(ReadConnectionHistory(store, DataProtector()).names().empty());
    EXPECT_EQ(store.readString(kEditorKey, "LastDB", ""), "");
}

TEST_F(ActionEditor, NewTableActionsStartFromTheLastDatabaseAndTable)
{
    rememberShop();
    std::vector<std::string> params { "Shop", "People", "" };
    // A first accepted edit records Shop and People as the last Database ID and table.
    ASSERT_TRUE(edit(aidOpenTable, params));
    params.assign(3, "");
    // A new action with empty parameters starts from those, and OK writes them.
    edit(aidOpenTable, params, [](TActionWizardForm& form) {
        auto* selector = frameAt<TTableSelectFrame>(form, 1);
        EXPECT_EQ(selector->databaseId(), "Shop");
        EXPECT_EQ(selector->tableName(), "People");
    });
    EXPECT_EQ(params, (std::vector<std::string> { "Shop", "People", "" }));
}

TEST_F(ActionEditor, UnknownDatabaseIdShowsTheGlyphAndTheDialogStaysUsable)
{
    std::vector<std::string> params { "Ghost", "Album", "Grid1" };
    edit(aidShowGrid, params, [](TActionWizardForm& form) {
        auto* selector = frameAt<TTableSelectFrame>(form, 1);
        // Ghost is in no history entry, so no tables are listed and the ID panel shows its glyph.
        // The dialog still takes input, and the new object name is written.
        EXPECT_EQ(selector->TableEdit->count(), 0);
        EXPECT_TRUE(selector->IDPanel->ShowGlyph());
        EXPECT_EQ(selector->IDPanel->GlyphHint(), "Database not connected.");
        frameAt<TRectSelectFrame>(form, 2)->ObjEdit->setText("Grid2");
    });
    EXPECT_EQ(params[2], "Grid2");

    // A database that cannot be opened: its message is the hint.
    SettingsStore store;
    ConnectionHistory h;
    // Broken points at a file that does not exist, so opening fails, and the hint carries that
    // failure's own message instead of the generic one.
    h.append("Broken", (m_dir / "missing.sqlite").string());
    WriteConnectionHistory(store, DataProtector(), h);
    params = { "Broken", "T", "Grid1" };
    edit(aidShowGrid, params, [](TActionWizardForm& form) {
        auto* selector = frameAt<TTableSelectFrame>(form, 1);
        EXPECT_TRUE(selector->IDPanel->ShowGlyph());
        EXPECT_NE(selector->IDPanel->GlyphHint(), "Database not connected.");
        EXPECT_FALSE(selector->IDPanel->GlyphHint().empty());
    });
    EXPECT_TRUE(m_alerts.empty()); // recorded for the hint, not shown
}

TEST_F(ActionEditor, ColumnTitleRowsAreTheTablesFields)
{
    rememberShop();
    std::vector<std::string> params { "Shop", "People", "Age=Years" };
    edit(aidSetColumnTitles, params, [](TActionWizardForm& form) {
        auto* options = frameAt<TPropEditFrame>(form, 2);
        const auto& lines = options->PropEditor->Strings();
        // There is one row per People column, each defaulting to the column name. Only Age, which
        // was given, is active and written.
        ASSERT_EQ(lines.Count(), 2);
        EXPECT_EQ(lines.Get(0), "Name=Name");
        EXPECT_EQ(lines.Get(1), "Age=Years");
        EXPECT_FALSE(lines.FindItemProp(0)->Active());
        EXPECT_TRUE(lines.FindItemProp(1)->Active());
    });
    EXPECT_EQ(params[2], "Age=Years");
}

TEST_F(ActionEditor, QueryFrameOffersTheFieldsOnceTheTableHasColumns)
{
    rememberShop();
    std::vector<std::string> params { "Shop", "Nope", "Title = [#34]One[#34]" };
    edit(aidQuery, params, [](TActionWizardForm& form) {
        auto* query = frameAt<TQueryFrame>(form, 2);
        // [#34] shows as a real quote in the query box. The field button stays disabled while Nope
        // has no columns. Once Album is chosen it is enabled, and its menu lists Album's three
        // columns.
        EXPECT_EQ(query->TextEdit->text(), "Title = \"One\"");
        EXPECT_FALSE(query->FieldBtn->isEnabled());
        frameAt<TTableSelectFrame>(form, 1)->TableEdit->setEditText("Album");
        EXPECT_TRUE(query->FieldBtn->isEnabled());
        ASSERT_EQ(query->FieldMenu->actions().size(), 3);
        query->TextEdit->setText("X = ");
        query->TextEdit->setCursorPosition(4);
        // The third item inserts Price at the cursor (position 4) and leaves no selection.
        query->FieldMenu->actions()[2]->trigger();
        EXPECT_EQ(query->TextEdit->text(), "X = Price");
        EXPECT_FALSE(query->TextEdit->hasSelectedText());
    });
    EXPECT_EQ(params[2], "X = Price");
}

TEST_F(ActionEditor, PreviewShowsTheFirstRowsOfTheSelectedTable)
{
    rememberShop();
    std::vector<std::string> params { "Shop", "Album", "RowHeight=30" };
    edit(aidSetGridProperties, params, [](TActionWizardForm& form) {
        auto* options = frameAt<TPropEditFrame>(form, 2);
        // The widths are recorded so that turning the preview off can be checked to restore the
        // inner width.
        const int width = form.width();
        const int outer = form.frameGeometry().width();
        ASSERT_TRUE(options->ShowPreviewBtn->isVisibleTo(options));
        options->TogglePreview();
        ASSERT_TRUE(form.previewVisible());
        // The preview panel narrows when the screen is too small for both.
        const QRect screen = form.screen()->availableGeometry();
        // The outer frame grows by 343 pixels unless the available screen width is smaller, and
        // its right edge stays on screen.
        EXPECT_EQ(form.frameGeometry().width(), std::min(outer + 343, screen.width()));
        EXPECT_LE(form.frameGeometry().right(), screen.right());
        // The preview reads at most 50 rows of the selected table, so Album's three are all there.
        // The grid's row height follows RowHeight=30.
        EXPECT_EQ(form.previewSource(), "SELECT * FROM [Album] LIMIT 50");
        ASSERT_NE(form.previewDataset(), nullptr);
        EXPECT_EQ(form.previewDataset()->recordCount(), 3);
        EXPECT_FALSE(form.previewHeader()->ShowGlyph());
        EXPECT_EQ(form.previewGrid()->model().RowsHeight, 30);
        // A variable as table is not previewed.
        frameAt<TTableSelectFrame>(form, 1)->TableEdit->setEditText("[T]");
        // With a variable as table, the source is empty and the preview header shows its glyph.
        EXPECT_EQ(form.previewSource(), "");
        EXPECT_TRUE(form.previewHeader()->ShowGlyph());
        options->TogglePreview();
        EXPECT_FALSE(form.previewVisible());
        EXPECT_EQ(form.width(), width);
    });
}

// ---- file frames ------------------------------------------------------------------------------

TEST_F(ActionEditor, LaunchStartsTheDesignerWithTheReportPath)
{
    std::vector<std::vector<std::string>> started;
    // The starter stub records each program with its arguments instead of starting it.
    SetProgramStarter(
        [&](const std::string& program, const std::vector<std::string>& args, const std::string&) {
            std::vector<std::string> call { program };
            call.insert(call.end(), args.begin(), args.end());
            started.push_back(call);
            return true;
        });
    const std::string pluginDir = (m_dir / "plugins").string();
    // The plug-in path in the settings store decides where the designer and relative report paths
    // are looked up.
    SettingsStore().writeString(
        "Software\\Varnel\\Tessary 5\\PlugIns", "x", pluginDir + "/Ombrexa.tqp");
    const std::string report[] = { "[PubDir]rep orts/a.omr", "[pubdir]a.omr", "a.omr" };
    fakeHost().answers[hqPublicationFile] = "/pubs/shop.tqs";
    // "[PubDir]" in this letter case stands for the publication's folder (/pubs), and the rest of
    // the path is kept with its space. "[pubdir]" in lower case is not replaced, and the path is
    // taken as relative to /pubs.
    for (const auto& r : { report[0], report[1] }) {
        std::vector<std::string> params { "Shop", r, "" };
        edit(aidPreviewReport, params, [](TActionWizardForm& form) {
            auto* file = frameAt<TFileNameFrame>(form, 2);
            ASSERT_TRUE(file->LaunchBtn->isVisibleTo(file));
            // With its launch button shown, the file frame is 93 pixels high.
            EXPECT_EQ(file->height(), 93);
            file->Launch();
        });
    }
    // With no publication file reported, the relative a.omr resolves against the plug-in folder.
    fakeHost().answers.erase(hqPublicationFile);
    std::vector<std::string> params { "Shop", report[2], "" };
    edit(aidPrintReport, params,
        [](TActionWizardForm& form) { frameAt<TFileNameFrame>(form, 2)->Launch(); });
    // The designer program lives in the plug-in folder and gets the resolved report path as its
    // only argument.
    const std::string designer = pluginDir + "/layvane";
    EXPECT_EQ(started,
        (std::vector<std::vector<std::string>> { { designer, "/pubs/rep orts/a.omr" },
            { designer, "/pubs/[pubdir]a.omr" }, { designer, pluginDir + "/a.omr" } }));
    // The stub captures this test's locals, so it is removed before they go out of scope.
    SetProgramStarter({});
}

TEST_F(ActionEditor, FileFramesStartInTheirFolders)
{
    SettingsStore store;
    // Start folders come from the editor's settings.
    store.writeString(kEditorKey, "DatabaseDir", "/data");
    store.writeString(kEditorKey, "ImageDir", "/pictures");
    std::vector<std::string> params { "Shop", "Album", "bg.png" };
    edit(aidSetGridBackground, params, [](TActionWizardForm& form) {
        auto* file = frameAt<TFileNameFrame>(form, 2);
        // An image picked for a background starts in ImageDir and is read. An export file starts
        // in DatabaseDir, is written, and has the HTML filter.
        EXPECT_EQ(file->StartFolder, "/pictures");
        EXPECT_TRUE(file->ReadsFile);
        EXPECT_NE(file->Filter.find("*.PNG"), std::string::npos);
    });
    params = { "Shop", "Album", "out.html", "" };
    edit(aidExportToHTML, params, [](TActionWizardForm& form) {
        auto* file = frameAt<TFileNameFrame>(form, 2);
        EXPECT_EQ(file->StartFolder, "/data");
        EXPECT_TRUE(file->WritesFile);
        EXPECT_EQ(file->Filter, "HTML Files|*.html;*.htm");
    });
    // Opening the frames leaves ImageDir as it was.
    EXPECT_EQ(store.readString(kEditorKey, "ImageDir", ""), "/pictures");
}

TEST_F(ActionEditor, VariableButtonsInsertOrReplace)
{
    // The host answers every variable pick with [Count].
    fakeHost().answers[hqPickVariable] = "[Count]";
    std::vector<std::string> params { "Shop", "Album", "", "" };
    edit(aidSum, params, [](TActionWizardForm& form) {
        auto* variable = frameAt<TEditBoxFrame>(form, 3);
        variable->TextEdit->setText("old");
        // In Sum's variable box the picked name replaces the whole text "old".
        InsertVariable(variable->TextEdit);
    });
    EXPECT_EQ(params[3], "[Count]");
    params = { "Shop", "Album", "Name", "Hello " };
    edit(aidStrReplace, params, [](TActionWizardForm& form) {
        auto* replace = frameAt<TEditBoxFrame>(form, 3);
        replace->TextEdit->setCursorPosition(6);
        // In StrReplace's replacement box the name goes in at the cursor, position 6, right after
        // "Hello ".
        InsertVariable(replace->TextEdit);
    });
    EXPECT_EQ(params[3], "Hello [Count]");
}

} // namespace
} // namespace omx::editor
