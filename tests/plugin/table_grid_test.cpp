// Grid options, columns, field properties and the HTML and XML exports of
// open tables, without a display.

#include "table_fixture.h"

#include "controls/vel_grid_model.h"
#include "db/connection.h"
#include "db/dataset.h"
#include "plugin/core/action_table.h"
#include "plugin/core/dispatcher.h"
#include "plugin/ui/database/table_grid_actions.h"
#include "plugin/ui/database/table_grid_window.h"

#include <QXmlStreamReader>

#include <sys/stat.h>

#include <fstream>
#include <sstream>

using namespace omx::controls;
using namespace omx::plugin;

namespace omx
{
namespace
{

// Tests call the plug-in's table actions directly on an open table with no display, then check the
// grid model, the field property records, the column list and the HTML and XML files the exports
// write. Most TableGrid tests use people(), which builds the People table of kPeople into a new
// "Club" database. They call one or more actions, then read back the model, lastError() or the
// exported file. readFile returns a written file's exact bytes, and xmlError runs that text
// through Qt's XML reader, so each export is judged both by the text it must contain and by
// whether it parses.
std::string readFile(const std::filesystem::path& p)
{
    // Binary mode keeps the CRLF line ends the HTML checks expect; a file that cannot be opened
    // reads as an empty string.
    std::ifstream in(p, std::ios::binary);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
}

// The XML parser's complaint, empty when the document is well-formed.
std::string xmlError(const std::string& text)
{
    QXmlStreamReader r(QByteArray::fromStdString(text));
    // The reader reports atEnd after an error as well as at the end of the document, so this loop
    // stops at the first complaint.
    while (!r.atEnd())
        r.readNext();
    // The line number points a failing expectation to the right place in the exported file.
    return r.hasError()
        ? r.errorString().toStdString() + " at line " + std::to_string(r.lineNumber())
        : std::string();
}

class TableGrid : public test::TableTest
{
protected:
    // Each row tests one escaping case: the first name holds markup characters and double quotes,
    // the second a two-byte UTF-8 character, and the third a control character and a tab between
    // letters. born is NULL in the second row and score in the third, pic is never filled, and id
    // is assigned 1 to 3 in insert order.
    static constexpr const char* kPeople
        = "CREATE TABLE People (id INTEGER PRIMARY KEY, name VARCHAR(30), born DATE,"
          " score FLOAT, pic BLOB);"
          "INSERT INTO People (name, born, score) VALUES ('Ann <&> \"Q\"', '1990-05-01', 1.5),"
          " ('B\xc3\xa9la', NULL, 2), ('Cy' || char(1) || char(9) || 'x', '2001-01-02', NULL);";

    TADOTableForm& people()
    {
        // Each call builds a new "Club" database from kPeople; the looks test calls openNew with
        // ids of its own instead.
        auto& db = openNew("Club", kPeople);
        return openTable(db, "People");
    }
    std::vector<std::string> columnNames(TADOTableForm& t, bool visibleOnly = true)
    {
        std::vector<std::string> out;
        // Columns come in grid order, and their titles are listed rather than their field names,
        // so both renaming and reordering show up here.
        for (const auto& c : t.Columns())
            if (c.visible || !visibleOnly)
                out.push_back(c.title);
        return out;
    }
};

// omxSetGridBackground uses its picture's name as written, trimmed: unlike
// the other file names a bare name is not looked up in the publication
// folder ("[PubDir]paper.png" names it there).
TEST_F(TableGrid, TheBackgroundPictureNameIsUsedAsWritten)
{
    auto& t = people();
    // The model is read again after each call, and every case replaces the previous picture name,
    // the empty case included.
    const auto& m = GridWindowOf(t).model();
    const struct {
        std::string given;
        std::string expected;
    } cases[] = {
        { " paper.png ", "paper.png" },
        { "!paper.png", "!paper.png" },
        { "/srv/pictures/paper.png", "/srv/pictures/paper.png" },
        { "", "" },
    };
    for (const auto& c : cases) {
        // The arguments are the database id, the table and the picture name; only the surrounding
        // spaces are expected to go, and an empty name leaves no picture.
        EXPECT_TRUE(ExecAction(ActionCall { aidSetGridBackground, { "Club", "People", c.given } }));
        EXPECT_EQ(error(), "") << c.given;
        EXPECT_EQ(m.backgroundPicture, c.expected) << c.given;
    }
}

TEST_F(TableGrid, GridPropertiesReachTheModel)
{
    auto& t = people();
    SetGridProperties(t,
        "Color=Yellow;AlternateRowColor=204,204,204;TitleColor=Red+Blue;"
        "ShowIndicator=No;ShowScrollBars=No;ReadOnly=No;EditOnly=Yes;"
        "RowHeight=25;OnDoubleClick=Clicked");
    auto& m = GridWindowOf(t).model();
    EXPECT_EQ(m.color, clYellow);
    // Three comma-separated bytes of 204 each become 0xCC, giving 0xCCCCCC.
    EXPECT_EQ(m.AlternateRowColor, 0xCCCCCCu);
    // A colour pair joined by + splits into the title colour and its second colour.
    EXPECT_EQ(m.FixedColor, clRed);
    EXPECT_EQ(m.FixedColor2, clBlue);
    EXPECT_FALSE(m.hasOption(dgIndicator));
    EXPECT_TRUE(m.hasOption(dgTitles));
    // ShowScrollBars=No maps to mode 0; Vertical, below, maps to mode 2.
    EXPECT_EQ(m.scrollBarMode, 0);
    EXPECT_FALSE(m.EditOnly) << "ReadOnly present: EditOnly is not consulted";
    EXPECT_TRUE(m.hasOption(dgEditing));
    EXPECT_EQ(m.RowsHeight, 25);
    EXPECT_EQ(t.doubleClickSubroutine(), "Clicked");
    // The second property text changes only what it names: ReadOnly=Yes now sets ReadOnly and
    // clears editing.
    SetGridProperties(t, "ShowScrollBars=Vertical;ReadOnly=Yes");
    EXPECT_EQ(m.scrollBarMode, 2);
    EXPECT_TRUE(m.ReadOnly);
    EXPECT_FALSE(m.hasOption(dgEditing));
    EXPECT_EQ(lastError(), "");
}

TEST_F(TableGrid, ColumnTitlesOrderAndWidthsSurviveAQuery)
{
    auto& t = people();
    // Titles are trimmed, so " Points " becomes "Points".
    SetColumnTitles(t, "name=Full Name;score= Points ");
    SetColumnOrder(t, "score;nosuchfield;name");
    SetColumnWidths(t, "name=120;score=abc");
    // Only the columns the order names stay visible, in the order given; nosuchfield is skipped
    // without an error.
    EXPECT_EQ(columnNames(t), (std::vector<std::string> { "Points", "Full Name" }))
        << "an unknown name takes no position";
    // The title list quotes a title that contains a space and leaves Points bare.
    EXPECT_EQ(t.GetFieldListText(false, false, true, true, false, ","), "Points,\"Full Name\"");
    // Widths cover every column: first the ordered ones, then the rest in table order. score=abc
    // is not a number, so score keeps the 64 that the untouched columns show.
    EXPECT_EQ(GetColumnWidths(t), "score=64;name=120;id=64;born=64;pic=64");
    // The new query reloads the columns, and titles, order and widths must all be applied again to
    // the new result.
    t.OpenQuery("SELECT * FROM People WHERE id > 1");
    EXPECT_EQ(columnNames(t), (std::vector<std::string> { "Points", "Full Name" }));
    EXPECT_EQ(GetColumnWidths(t), "score=64;name=120;id=64;born=64;pic=64");
}

TEST_F(TableGrid, FieldPropertiesAndTheirFormats)
{
    auto& t = people();
    // A | in DisplayFormat separates the positive and negative sections, and the quoted pick-list
    // item keeps its comma.
    SetFieldProperties(t, "score",
        "Alignment=Center;Picklist=\"a,b\",c;DisplayFormat=#,##0.00|(#,##0.00);ValidChars=0123");
    const TFieldPropsRec* p = t.FieldProps("score", false);
    ASSERT_NE(p, nullptr);
    EXPECT_EQ(p->displayFormat, "#,##0.00;(#,##0.00)");
    // The edit format is derived from the display format: the grouping comma and the parentheses
    // of the negative section are dropped, giving ###0.00 in both sections.
    EXPECT_EQ(p->editFormat, "###0.00;###0.00");
    EXPECT_EQ(p->alignment, taCenter);
    EXPECT_EQ(p->pickList, (std::vector<std::string> { "a,b", "c" }));
    EXPECT_TRUE(p->acceptsChar('2'));
    EXPECT_FALSE(p->acceptsChar('9'));
    SetFieldProperties(t, "score", "Visible=No");
    // Visible=No removes score from the visible columns, and the others keep table order.
    EXPECT_EQ(columnNames(t), (std::vector<std::string> { "id", "name", "born", "pic" }));
    SetFieldProperties(t, "nope", "Visible=No");
    // An unknown field name is reported through the error variable; the call itself does not
    // throw.
    EXPECT_EQ(lastError(), "Invalid field name.");
}

TEST_F(TableGrid, HtmlExportEscapesCellsAndCaptions)
{
    auto& t = people();
    SetColumnTitles(t, "name=Name <b>");
    const auto file = m_dir / "people.html";
    // IncludeHidden=No leaves hidden columns out, and Title becomes the page title.
    ExportHTML(t, file.string(), "Title=Club;IncludeHidden=No");
    ASSERT_EQ(lastError(), "");
    const std::string html = readFile(file);
    // The page starts with the title and a style block, each line ended by CRLF.
    EXPECT_EQ(html.rfind("<html><head><title>Club</title>\r\n<style type=text/css>\r\n", 0), 0u);
    // A column caption is escaped in the same way as cell text.
    EXPECT_NE(html.find(">Name &lt;b&gt;</font></th>"), std::string::npos);
    EXPECT_NE(
        html.find("<td class=\"column1\">Ann &lt;&amp;&gt; &quot;Q&quot;</td>"), std::string::npos);
    // The non-ASCII character is written as a decimal character reference, not as raw UTF-8.
    EXPECT_NE(html.find("<td class=\"column1\">B&#233;la</td>"), std::string::npos);
    // Column classes count from 0 at id, so column4 is pic.
    EXPECT_NE(html.find("<td class=\"column4\">&nbsp;</td>"), std::string::npos)
        << "blob cells are empty";
    EXPECT_NE(html.find("<tr class=\"even\">"), std::string::npos);
    // recNo counts from 1, so the table is back on the first record after the export has walked
    // every row.
    EXPECT_EQ(t.dataset().recNo(), 1) << "the export returns to the record";
}

TEST_F(TableGrid, XmlExportIsWellFormedWhateverTheData)
{
    auto& t = people();
    // Both titles are the same and start with a digit, so the XML attribute names have to be made
    // valid and unique.
    SetColumnTitles(t, "name=1st name;score=1st name");
    const auto file = m_dir / "people.xml";
    ExportXML(t, file.string(), "");
    ASSERT_EQ(lastError(), "");
    const std::string xml = readFile(file);
    EXPECT_EQ(xmlError(xml), "");
    // An XML name may not start with a digit, so the title becomes _1st_name, with the space also
    // replaced by _. The second column with the same title gets the suffix _2.
    EXPECT_NE(
        xml.find("<FIELD ATTRNAME=\"_1st_name\" FIELDTYPE=\"WideString\"/>"), std::string::npos);
    EXPECT_NE(xml.find("<FIELD ATTRNAME=\"_1st_name_2\" FIELDTYPE=\"Float\"/>"), std::string::npos);
    EXPECT_NE(xml.find("<FIELD ATTRNAME=\"pic\" FIELDTYPE=\"Blob\"/>"), std::string::npos);
    // Cell values are written as attribute values, so <, &, > and the double quote are escaped.
    EXPECT_NE(xml.find("_1st_name=\"Ann &lt;&amp;&gt; &quot;Q&quot;\""), std::string::npos);
    // In XML the non-ASCII character is written as a hexadecimal character reference.
    EXPECT_NE(xml.find("_1st_name=\"B&#xE9;la\""), std::string::npos);
    // char(1) may not appear in XML 1.0, even as a reference, so it becomes the replacement
    // character FFFD, while the tab stays as &#x09;.
    EXPECT_NE(xml.find("_1st_name=\"Cy&#xFFFD;&#x09;x\""), std::string::npos);
    EXPECT_EQ(xml.find("pic=\""), std::string::npos) << "blob columns have no attribute";

    // Two moves from the first record reach the third; Range=Current then exports only that record
    // and leaves the table on it.
    t.Next();
    t.Next();
    ExportXML(t, file.string(), "Range=Current");
    const std::string one = readFile(file);
    EXPECT_EQ(xmlError(one), "");
    // The first and last "<ROW " are found at the same place only when there is exactly one.
    EXPECT_EQ(one.find("<ROW "), one.rfind("<ROW ")) << "one record";
    EXPECT_EQ(t.dataset().recNo(), 3);
}

TEST_F(TableGrid, FailedExportLeavesTheEarlierFileAndIsReported)
{
    auto& t = people();
    const auto dir = m_dir / "taken";
    // A folder standing under the target name makes the HTML write fail.
    std::filesystem::create_directory(dir);
    std::ofstream(dir / "keep.txt") << "earlier";
    ExportHTML(t, dir.string(), "");
    EXPECT_NE(lastError(), "") << "writing over a folder fails";
    EXPECT_EQ(readFile(dir / "keep.txt"), "earlier");
    const auto file = m_dir / "out.xml";
    std::ofstream(file) << "earlier";
    // Here the parent folder is missing: the reported error names the file, and the earlier
    // out.xml beside it keeps its content.
    ExportXML(t, (m_dir / "missing" / "out.xml").string(), "");
    EXPECT_NE(lastError().find("out.xml"), std::string::npos);
    EXPECT_EQ(readFile(file), "earlier");
    // A failed write must not leave any entry whose name contains ".out.xml." in the test folder.
    for (const auto& e : std::filesystem::directory_iterator(m_dir))
        EXPECT_EQ(e.path().filename().string().find(".out.xml."), std::string::npos)
            << "no temporary file is left behind";
    // A read-only file (whoever runs the export) is said once, plainly.
    ::chmod(file.c_str(), 0444);
    // Both exports give the same one-line message for the file marked read-only, and the file
    // keeps its content.
    ExportXML(t, file.string(), "");
    EXPECT_EQ(lastError(), "Cannot write " + file.string() + ": The file is read-only");
    ExportHTML(t, file.string(), "");
    EXPECT_EQ(lastError(), "Cannot write " + file.string() + ": The file is read-only");
    EXPECT_EQ(readFile(file), "earlier");
}

TEST_F(TableGrid, GridLooksReachEveryColumnWhateverTheOrderOfTheCalls)
{
    const std::string looks = "Color=Yellow;Font=Times New Roman,10;FontColor=Blue;"
                              "TitleColor=Red;TitleFont=Courier New,12,Bold;TitleFontColor=Navy";
    const auto columnCalls = [](TADOTableForm& t) {
        SetColumnTitles(t, "name=Full name");
        SetColumnWidths(t, "name=120");
        SetColumnOrder(t, "name;score;id;born;pic");
    };
    // Each pass uses its own database id, First or Last, so the two databases stay apart.
    for (const bool looksFirst : { true, false }) {
        auto& db = openNew(looksFirst ? "First" : "Last", kPeople);
        auto& t = openTable(db, "People");
        if (looksFirst) {
            SetGridProperties(t, looks);
            columnCalls(t);
        } else {
            columnCalls(t);
            SetGridProperties(t, looks);
        }
        // The query rebuilds the columns, and in both call orders they must still carry the looks.
        t.OpenQuery("SELECT * FROM People WHERE id < 3");
        const auto& columns = GridWindowOf(t).model().columns();
        // The column order names all five fields, so none is hidden.
        ASSERT_EQ(columns.size(), 5u);
        for (const TGridColumn& c : columns) {
            const std::string where
                = c.fieldName + (looksFirst ? " (looks first)" : " (looks last)");
            EXPECT_EQ(c.color, clYellow) << where;
            EXPECT_EQ(c.font.name, "Times New Roman") << where;
            EXPECT_EQ(c.font.color, clBlue) << where;
            EXPECT_EQ(c.titleColor, clRed) << where;
            EXPECT_EQ(c.titleFont.name, "Courier New") << where;
            EXPECT_EQ(c.titleFont.size, 12) << where;
            EXPECT_EQ(c.titleFont.color, clNavy) << where;
        }
        // The HTML title cells take the columns' title colour and font.
        const auto file = m_dir / "looks.html";
        ExportHTML(t, file.string(), "IncludeHidden=Yes");
        const std::string html = readFile(file);
        // The title cells are expected with background #FF0000 and font colour #000080, and with
        // the 12-point title font written as HTML size 3.
        const std::string title
            = "<th bgcolor=\"#FF0000\" align=\"left\"><font face=\"Courier New\""
              " color=\"#000080\" size=\"3\"><b>";
        std::size_t count = 0;
        // Starting each new search one character past the previous match counts every occurrence
        // of the title markup.
        for (auto at = html.find(title); at != std::string::npos; at = html.find(title, at + 1))
            ++count;
        EXPECT_EQ(count, 3u) << "id, name and born are left-aligned titles: " << html;
        EXPECT_NE(html.find("Full name</b></font></th>"), std::string::npos);
    }
}

TEST_F(TableGrid, AColumnHiddenByItsFieldPropertiesStaysHidden)
{
    auto& t = people();
    // score is hidden first, and each later call names it, to check that none of them brings it
    // back.
    SetFieldProperties(t, "score", "Visible=No");
    const auto visible = [&] { return columnNames(t); };
    // Once the titles are set, name is shown as Name, and this expected list already reflects
    // that.
    const std::vector<std::string> without { "id", "Name", "born", "pic" };
    SetColumnOrder(t, "id;name;score;born;pic");
    SetColumnTitles(t, "name=Name;score=Points");
    EXPECT_EQ(visible(), without) << "after a column order naming it";
    SetColumnWidths(t, "score=90;name=100");
    EXPECT_EQ(visible(), without) << "after column widths";
    SetFieldProperties(t, "name", "Alignment=Right");
    EXPECT_EQ(visible(), without) << "after another field's properties";
    t.OpenQuery("SELECT * FROM People WHERE id > 1");
    EXPECT_EQ(visible(), without) << "after a query";
    // The query's first record is id 2. score, being hidden, gives no value, and the NULL born
    // leaves the text ending in a comma.
    EXPECT_EQ(t.RecordToText(",", false, false), "2,B\xc3\xa9la,") << "id, name, born";
    const auto file = m_dir / "hidden.html";
    ExportHTML(t, file.string(), "");
    EXPECT_EQ(readFile(file).find("Points"), std::string::npos) << "left out of the export";
    const auto csv = m_dir / "hidden.csv";
    t.ExportCSV(csv.string(), "IncludeFieldNames=Yes");
    // CSV headers use field names, not titles, so name stays lowercase and score is absent.
    EXPECT_EQ(readFile(csv).rfind("id,name,born", 0), 0u) << readFile(csv);
    // Visible=Yes shows it again, where the column order put it.
    SetFieldProperties(t, "score", "Visible=Yes");
    // The order is set again after Visible=Yes, and Points is then expected back in third place.
    SetColumnOrder(t, "id;name;score;born;pic");
    EXPECT_EQ(visible(), (std::vector<std::string> { "id", "Name", "Points", "born", "pic" }));
}

TEST_F(TableGrid, TheHtmlTitleIsTextAndTheHeaderIsTheAuthorsMarkup)
{
    auto& t = people();
    const auto file = m_dir / "title.html";
    // The title holds & and angle brackets, and the header carries <#TITLE> where the title goes.
    ExportHTML(t, file.string(),
        "Title=Fish & <Chips>;HTMLHeader=<html><head><title><#TITLE></title></head><body>");
    ASSERT_EQ(lastError(), "");
    // The placeholder is replaced by the escaped title, while the header's own tags are written as
    // they stand, followed by CRLF.
    EXPECT_EQ(readFile(file).rfind(
                  "<html><head><title>Fish &amp; &lt;Chips&gt;</title></head><body>\r\n", 0),
        0u)
        << readFile(file);
}

TEST_F(TableGrid, ValueListsListTheLookupTable)
{
    auto& db = openNew("Shop",
        "CREATE TABLE Kinds (code INTEGER PRIMARY KEY, label TEXT);"
        "INSERT INTO Kinds VALUES (1, 'fruit'), (2, 'tool');"
        "CREATE TABLE Items (id INTEGER PRIMARY KEY, kind INTEGER);"
        "INSERT INTO Items VALUES (1, 2);");
    auto& items = openTable(db, "Items");
    openTable(db, "Kinds");
    // Two definitions are made for the same column, the first keyed on label and the second on
    // code; the later one is expected to win.
    DefineValueList(db, "Items", "kind", "Kinds", "label", "label");
    DefineValueList(db, "Items", "kind", "Kinds", "code", "label");
    ASSERT_EQ(lastError(), "");
    std::vector<std::string> texts;
    std::vector<db::Value> keys;
    // valueList fills texts and keys for a grid column index and returns whether that column has a
    // list.
    ASSERT_TRUE(GridWindowOf(items).valueList(1, texts, keys)) << "column 1 is kind";
    EXPECT_EQ(texts, (std::vector<std::string> { "fruit", "tool" }));
    ASSERT_EQ(keys.size(), 2u);
    EXPECT_EQ(keys[1].asText(), "2") << "the second definition replaced the first";
    // Column 0, id, has no list.
    EXPECT_FALSE(GridWindowOf(items).valueList(0, texts, keys));
    // Closing the lookup table takes away the list it fed.
    db.CloseTable("Kinds");
    texts.clear();
    keys.clear();
    EXPECT_FALSE(GridWindowOf(items).valueList(1, texts, keys)) << "the lookup table closed";
}

TEST_F(TableGrid, ShowGridWithoutADisplayReportsTheObject)
{
    auto& t = people();
    // Without a display no object named Rect1 can be found to host the grid.
    ShowGrid(t, "Rect1");
    EXPECT_EQ(lastError(), "An object named Rect1 does not exist.");
    // After the failed show, the table is attached to no host object.
    EXPECT_EQ(t.hostObjectName(), "");
}

TEST(DateTimeEditor, AccessAndExcelColumnsFollowTheirDisplayFormat)
{
    using db::FieldType;
    struct Case {
        db::DatabaseKind kind;
        const char* format;
        FieldType type;
        FieldType editor;
    } cases[] = {
        { db::DatabaseKind::Access, "dd/mm/yyyy", FieldType::DateTime, FieldType::Date },
        { db::DatabaseKind::Excel, "hh:nn", FieldType::DateTime, FieldType::Time },
        { db::DatabaseKind::Access, "c", FieldType::DateTime, FieldType::DateTime }, // both
        { db::DatabaseKind::Access, "dd hh:nn", FieldType::DateTime, FieldType::DateTime },
        { db::DatabaseKind::Access, "", FieldType::DateTime, FieldType::DateTime },
        { db::DatabaseKind::Sqlite, "dd/mm/yyyy", FieldType::DateTime,
            FieldType::DateTime }, // SQLite
        { db::DatabaseKind::Access, "hh:nn", FieldType::Date, FieldType::Date },
    };
    // For Access and Excel, a DateTime column gets a Date editor when its format shows only date
    // parts and a Time editor when it shows only time parts. It stays DateTime when the format
    // shows both, is c, or is empty. A SQLite column stays DateTime whatever its format, and a
    // Date column stays Date.
    for (const Case& c : cases)
        EXPECT_EQ(DateTimeEditorKind(c.kind, c.format, c.type), c.editor) << c.format;
}

} // namespace
} // namespace omx
