// The table objects text: the objects each field type gets, their places,
// the navigation row, and the way the text reaches the clipboard from the
// write-back of omxCreateTable and omxOpenTable.

#include "action_editor/action_wizard_form.h"
#include "action_editor/connection_history.h"
#include "action_editor/editor_services.h"
#include "action_editor/editor_string_ids.h"
#include "action_editor/table_objects_text.h"
#include "base/data_protection.h"
#include "base/settings_store.h"
#include "base/string_table.h"
#include "base/text.h"
#include "db/connection.h"
#include "gui/glyph_buttons.h"
#include "gui/headless.h"
#include "plugin/core/action_table.h"
#include "plugin/core/host_helpers.h"
#include "tests/action_editor/editor_dialog_fixture.h"
#include "tests/gui/widgets_application.h"

#include <QClipboard>
#include <QGuiApplication>

#include <gtest/gtest.h>

#include <unistd.h>

#include <filesystem>
#include <map>

namespace omx::editor
{
namespace
{

namespace fs = std::filesystem;
using namespace omx::plugin;

// One object of the text: its lines as key -> value (the first of a key).
struct Object {
    // Only the first value of each key is kept, because Objects fills this map with emplace, which
    // leaves an existing key alone; lines keeps every raw line in its order.
    std::map<std::string, std::string> values;
    std::vector<std::string> lines;
    const std::string& operator[](const std::string& key) const
    {
        static const std::string none = "<none>";
        auto it = values.find(key);
        return it == values.end() ? none : it->second;
    }
};

// Splits the text at each CR LF. The first line is the header, handed back through firstLine when
// given. Each line whose key is "ObjectType" starts a new Object, and every later line is added to
// the newest one. A line before the first ObjectType fails the test and is dropped.
std::vector<Object> Objects(const std::string& text, std::string* firstLine = nullptr)
{
    std::vector<Object> out;
    std::size_t pos = 0;
    bool first = true;
    while (pos < text.size()) {
        const std::size_t end = text.find("\r\n", pos);
        EXPECT_NE(end, std::string::npos) << "every line ends in CR LF";
        // Without a final CR LF, the rest of the text has already failed the EXPECT above and is
        // not parsed.
        if (end == std::string::npos)
            break;
        const std::string line = text.substr(pos, end - pos);
        pos = end + 2;
        if (first) {
            if (firstLine)
                *firstLine = line;
            first = false;
            continue;
        }
        const auto eq = line.find('=');
        // A line with no '=' takes the whole line as its key (substr up to npos) and gets an empty
        // value.
        const std::string key = line.substr(0, eq);
        if (key == "ObjectType")
            out.emplace_back();
        EXPECT_FALSE(out.empty()) << line;
        if (out.empty())
            continue;
        out.back().lines.push_back(line);
        out.back().values.emplace(key, eq == std::string::npos ? "" : line.substr(eq + 1));
    }
    return out;
}

// Seven pixels a character.
int Width(const std::string& text)
{
    // For example, "Photo:" is 6 bytes and so 42 pixels wide, which gives the widest label of 46
    // below.
    return 7 * static_cast<int>(text.size());
}

TEST(TableObjectsText, PlacesEachFieldsObjectsAndTheNavigationRow)
{
    std::string header;
    const auto objects
        = Objects(TableObjectsText("DB", "Items",
                      "ID AutoInc;Name String(50);Active Boolean;Photo Picture", Width, true),
            &header);
    EXPECT_EQ(header, "{Tessary 5 Objects}");
    // The field objects total 8: ID has a label and a display, Name a label and an edit, Active a
    // check box only, and Photo a label, an image and a button (2 + 2 + 1 + 3). The 6 navigation
    // buttons follow them.
    ASSERT_EQ(objects.size(), 8u + 6u);
    // widest label: "Photo:" 42 + 4.
    const int widest = 46;
    const struct {
        const char* type;
        const char* name;
        const char* x;
        int y;
    } expected[] = {
        { "8", "Text1", "8", 14 }, // ID label
        { "8", "ID", "58", 8 }, // read-only display
        { "8", "Text1", "8", 42 }, { "9", "Name", "58", 36 },
        { "12", "Active", "58", 68 }, // a check box has no label
        { "8", "Text1", "8", 98 }, { "4", "Photo", "58", 92 },
        { "3", "PushButton1", "362", 92 }, // "Change..."
    };
    for (std::size_t i = 0; i < std::size(expected); ++i) {
        const auto& e = expected[i];
        EXPECT_EQ(objects[i]["ObjectType"], e.type) << i;
        EXPECT_EQ(objects[i]["Name"], e.name) << i;
        EXPECT_EQ(objects[i]["X"], e.x) << i;
        EXPECT_EQ(objects[i]["Y"], std::to_string(e.y)) << i;
    }
    // Only the first label's W is checked, and it equals the widest label's width, not the width
    // of "ID:".
    EXPECT_EQ(objects[0]["W"], std::to_string(widest));
    EXPECT_EQ(objects[0]["Text"],
        "{\\rtf1\\ansi\\deff0\\deftab254{\\fonttbl{\\f0\\fnil\\fcharset1 Arial;}}{\\pard{\\qr\\li0"
        "\\fi0\\ri0\\sb0\\sl\\sa0 \\plain\\f0\\fs18\\cf0 ID:}}}");
    EXPECT_EQ(objects[1]["FillColor"], "14671839");
    // The read-only display is left-aligned (\ql), while the label text above is right-aligned
    // (\qr).
    EXPECT_NE(objects[1]["Text"].find("\\ql"), std::string::npos);
    EXPECT_NE(objects[1]["Text"].find(" [DB.Items.ID]}}}"), std::string::npos);
    EXPECT_EQ(objects[3]["W"], "300");
    EXPECT_EQ(objects[3]["EditLen"], "50");
    EXPECT_EQ(objects[3]["VarName"], "[DB.Items.Name]");
    EXPECT_EQ(objects[3]["TabOrder"], "2");
    EXPECT_EQ(objects[4]["VarName"], "[DB.Items.Active]");
    EXPECT_EQ(objects[4]["TabOrder"], "3");
    EXPECT_EQ(objects[6]["FileName"], "[DB.Items.Photo]");
    EXPECT_EQ(objects[7]["Text"], "Change...");
    EXPECT_EQ(objects[7]["ObjAction"],
        "FileOpenBox \"Select a Picture\", \"Graphics "
        "Files|*.bmp;*.gif;*.jpg;*.tif;*.png;*.pcx;*.ico\", \"\", \"[FName]\", \"\"\xC2\xB6"
        "If \"[FName]\", \"<>\", \"\"\xC2\xB6  SetVar \"[DB.Items.Photo]\", \"[FName]\"\xC2\xB6"
        "EndIf");

    const char* captions[] = { "First", "Prev", "Next", "Last", "Add", "Delete" };
    for (int i = 0; i < 6; ++i) {
        const Object& b = objects[8 + static_cast<std::size_t>(i)];
        EXPECT_EQ(b["Y"], "225") << i;
        // For i = 0 the expected X is (46 + 312 - 282) / 2 = 38, and each next button sits 48
        // pixels further on, so the sixth is at 278.
        EXPECT_EQ(b["X"], std::to_string((widest + 312 - 282) / 2 + 48 * i)) << i;
        EXPECT_EQ(b["Text"], captions[i]);
        EXPECT_EQ(b["W"], "46");
        EXPECT_EQ(b["TextColor"], "33751811");
    }
    EXPECT_EQ(objects[8]["ObjAction"], "omxFirst \"DB\", \"Items\"");
    // The Delete button deletes only when the message box result is 1.
    EXPECT_EQ(objects[13]["ObjAction"],
        "MessageBox \"Delete\", \"Delete record?|OK|Cancel\", \"[DelResult]\"\xC2\xB6"
        "If \"[DelResult]\", \"=\", \"1\"\xC2\xB6  omxDeleteRecord \"DB\", \"Items\"\xC2\xB6"
        "EndIf");
}

TEST(TableObjectsText, TypeWordsSizesQuotedNamesAndVisualStyles)
{
    // The ";;" leaves an empty item, and "N{a}me" carries braces that the label's rich text must
    // escape.
    const std::string definitions
        = "\"Unit Price\" Float(10,2) Required;Code Char;Notes Memo;;Stamp DateTime;Raw Blob;"
          "N{a}me String(5)";
    const auto objects = Objects(TableObjectsText("D", "T", definitions, Width, false));
    // Labels are named Text1 and buttons PushButton1, so what is left is one input object for each
    // non-empty field item.
    std::vector<const Object*> inputs;
    for (const auto& o : objects)
        if (o["Name"] != "Text1" && o["Name"] != "PushButton1")
            inputs.push_back(&o);
    ASSERT_EQ(inputs.size(), 6u);
    EXPECT_EQ((*inputs[0])["Name"], "Unit Price"); // written without its quotes
    EXPECT_EQ((*inputs[0])["VarName"], "[D.T.Unit Price]");
    EXPECT_EQ((*inputs[0])["W"], "150");
    EXPECT_EQ((*inputs[1])["EditLen"], "0"); // no size given
    EXPECT_EQ((*inputs[2])["H"], "56");
    EXPECT_EQ((*inputs[2])["EditMultiLine"], "Yes");
    EXPECT_EQ((*inputs[3])["W"], "150");
    EXPECT_EQ((*inputs[4])["ObjectType"], "4");
    // TabOrder counts input objects, not items. N{a}me is the seventh item but only the sixth
    // input, because the empty item is skipped.
    EXPECT_EQ((*inputs[5])["TabOrder"], "6"); // the empty item is skipped
    // A brace in a name is escaped in the label's rich text only.
    bool escaped = false;
    for (const auto& o : objects)
        escaped = escaped || o["Text"].find("N\\{a\\}me:}}}") != std::string::npos;
    EXPECT_TRUE(escaped);
    // With the last argument false, no object carries an XPTheme key at all.
    for (const auto& o : objects)
        EXPECT_EQ(o["XPTheme"], "<none>");

    int themed = 0;
    for (const auto& o : Objects(TableObjectsText("D", "T", "A Boolean;P Picture", Width, true)))
        themed += o["XPTheme"] == "Yes";
    EXPECT_EQ(themed, 1 + 1 + 6); // check box, "Change..." and the row
}

class TableObjectsEditor : public EditorDialogFixture
{
protected:
    void SetUp() override
    {
        EditorDialogFixture::SetUp();
        ResetHostHelpers(); // no host
        // Alerts are recorded in m_alerts. Questions are recorded in questions and answered with
        // the current value of answer, so each test decides whether the offer is taken.
        InstallEditorAlerts({ [this](const std::string& p) { m_alerts.push_back(p); },
            [this](const std::string& p) {
                questions.push_back(p);
                return answer;
            } });
        // A known clipboard text lets a test tell whether the editor wrote to the clipboard.
        QGuiApplication::clipboard()->setText("before");
    }
    std::string clipboard() const { return QGuiApplication::clipboard()->text().toStdString(); }

    bool answer = false;
    std::vector<std::string> questions;
};

TEST_F(TableObjectsEditor, CreateTableOffersTheObjectsOfTheFieldsEntered)
{
    std::vector<std::string> params { "Shop", "Items", "Name String(20);Qty Integer" };
    ASSERT_TRUE(edit(aidCreateTable, params));
    // Exactly one question is asked, and answer is still false, so the offer is declined.
    ASSERT_EQ(questions.size(), 1u);
    EXPECT_EQ(clipboard(), "before"); // declined: the clipboard is unchanged

    answer = true;
    params = { "Shop", "Items", "Name String(20);Qty Integer" };
    ASSERT_TRUE(edit(aidCreateTable, params));
    // The field definitions in params come back unchanged after the edit.
    EXPECT_EQ(params[2], "Name String(20);Qty Integer");
    const std::string text = clipboard();
    // rfind with start 0 is a prefix check: the copied text must begin with the header line.
    EXPECT_EQ(text.rfind("{Tessary 5 Objects}\r\n", 0), 0u);
    EXPECT_NE(text.find("VarName=[Shop.Items.Qty]\r\n"), std::string::npos);
    ASSERT_FALSE(m_alerts.empty());
    // Once the offer is accepted, the last alert is the string for sidTableObjectsCopied.
    EXPECT_EQ(m_alerts.back(), LoadStr(sidTableObjectsCopied));
}

TEST_F(TableObjectsEditor, OpenTableReadsTheTablesFieldsThroughTheEditorsConnection)
{
    const std::string path = (m_dir / "shop.sqlite").string();
    db::createDatabaseFile(path);
    // The table and one column have spaces in their names, so the field list must keep them whole.
    db::Connection(path).executeScript(
        "CREATE TABLE \"Stock Items\" (Id INTEGER PRIMARY KEY, \"Item Name\" VARCHAR(40), "
        "Photo BLOB)");
    {
        SettingsStore store;
        ConnectionHistory h;
        // The connection name "Shop" is tied to this database file. The assertions below rely on
        // the edit finding the table through that name.
        h.append("Shop", path);
        WriteConnectionHistory(store, DataProtector(), h);
    }
    answer = true;
    std::vector<std::string> params { "Shop", "Stock Items", "" };
    ASSERT_TRUE(edit(aidOpenTable, params));
    ASSERT_EQ(questions.size(), 1u);
    const auto objects = Objects(clipboard());
    std::vector<std::string> names;
    for (const auto& o : objects)
        if (o["Name"] != "Text1" && o["Name"] != "PushButton1")
            names.push_back(o["Name"] + " " + o["ObjectType"]);
    // The expected list puts the columns in table order: the INTEGER and VARCHAR columns become
    // type 9 objects, and the BLOB column becomes a type 4 object.
    EXPECT_EQ(names, (std::vector<std::string> { "Id 9", "Item Name 9", "Photo 4" }));

    // A table that is not there ends the offer without a word.
    questions.clear();
    m_alerts.clear();
    QGuiApplication::clipboard()->setText("before");
    params = { "Shop", "Missing", "" };
    ASSERT_TRUE(edit(aidOpenTable, params));
    // For a missing table, no question is asked, no alert is shown and the clipboard keeps its
    // text, yet the edit still succeeds.
    EXPECT_TRUE(questions.empty());
    EXPECT_TRUE(m_alerts.empty());
    EXPECT_EQ(clipboard(), "before");
}

} // namespace
} // namespace omx::editor
