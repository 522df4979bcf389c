/*
 * Turns a table's field definitions into the host's object text: a label and an input object per
 * field, then a row of six buttons running table commands, which CopyTableObjects puts on the
 * clipboard. TableFieldDefinitions reads the columns through the editor connection, and
 * OfferTableObjects asks the user before copying. Inside TableObjectsText, Writer collects
 * key=value lines in order. Positions that depend on the widest label are stored as late lines and
 * filled in by finish() once every field has been measured. Each field's type word picks the
 * object kind, and rows are stacked downwards with a height per kind.
 */
#include "action_editor/table_objects_text.h"

#include "action_editor/editor_connection.h"
#include "action_editor/editor_services.h"
#include "action_editor/editor_string_ids.h"
#include "base/option_text.h"
#include "base/string_table.h"
#include "base/text.h"
#include "db/connection.h"
#include "db/dataset.h"
#include "db/schema.h"
#include "gui/canvas.h"
#include "gui/glyph_buttons.h"
#include "plugin/core/database/ado_table_form.h"
#include "plugin/core/database/field_definition_text.h"

#include <QClipboard>
#include <QFontMetrics>
#include <QGuiApplication>

#include <algorithm>
#include <stdexcept>
#include <vector>

namespace omx::editor
{

namespace
{

// The host script's line separator inside an object's script (a pilcrow).
const std::string kScriptBreak = "\xC2\xB6";

// Rich-text opening for the field labels, right-aligned (\qr); each use appends the escaped name,
// a colon and the closing braces.
const char* const kLabelRtf
    = "{\\rtf1\\ansi\\deff0\\deftab254{\\fonttbl{\\f0\\fnil\\fcharset1 Arial;}}{\\pard{\\qr"
      "\\li0\\fi0\\ri0\\sb0\\sl\\sa0 \\plain\\f0\\fs18\\cf0 ";
// The same opening, left-aligned (\ql) and one size larger (\fs20), used for the displayed value
// of an AutoInc field.
const char* const kDisplayRtf
    = "{\\rtf1\\ansi\\deff0\\deftab254{\\fonttbl{\\f0\\fnil\\fcharset1 Arial;}}{\\pard{\\ql"
      "\\li0\\fi0\\ri0\\sb0\\sl\\sa0 \\plain\\f0\\fs20\\cf0 ";

// A name inside rich text: backslashes and braces would end the text or
// start a control word, so they are escaped.
std::string Rtf(const std::string& text)
{
    // Example: a{b} becomes a\{b\}.
    std::string out;
    for (char c : text) {
        if (c == '\\' || c == '{' || c == '}')
            out += '\\';
        out += c;
    }
    return out;
}

std::string Quoted(const std::string& text)
{
    return "\"" + text + "\"";
}

// The object kinds of the field type words.
enum class ObjectKind { CheckBox, Display, Picture, Memo, Short, Long };

// Any type word not listed, such as Char, falls through to Long, the 300-wide edit whose length is
// the declared size.
ObjectKind KindOf(const std::string& typeWord)
{
    auto is = [&](std::initializer_list<const char*> words) {
        return std::any_of(
            words.begin(), words.end(), [&](const char* w) { return sameText(typeWord, w); });
    };
    if (is({ "Boolean" }))
        return ObjectKind::CheckBox;
    if (is({ "AutoInc" }))
        return ObjectKind::Display;
    if (is({ "Blob", "Picture" }))
        return ObjectKind::Picture;
    if (is({ "Memo" }))
        return ObjectKind::Memo;
    if (is({ "SmallInt", "Integer", "Word", "Float", "Currency", "BCD", "Date", "Time", "DateTime",
            "BigInt" }))
        return ObjectKind::Short;
    return ObjectKind::Long;
}

// Lines whose value is the widest label or follows from it; they are
// completed once every label was measured.
enum class Late { None, LabelWidth, ObjectX, ButtonX };

// Holds a line's full text, or for a late line only its key such as X=, to which finish() appends
// the computed number.
struct Line {
    std::string text;
    Late late = Late::None;
};

// Collects the output lines in order. theme() adds the visual-styles line only when styles are
// enabled, and the tails write the colour and font keys shared by objects and buttons.
class Writer
{
public:
    explicit Writer(bool visualStyles)
        : m_styles(visualStyles)
    {
    }

    void add(std::string text) { m_lines.push_back({ std::move(text), Late::None }); }
    void late(std::string key, Late late) { m_lines.push_back({ std::move(key), late }); }
    void theme()
    {
        if (m_styles)
            add("XPTheme=Yes");
    }
    void font()
    {
        add("Font=Arial");
        add("FontSize=9");
        add("FontStyle=0");
        add("FontCharset=1");
    }
    void commonTail(bool display)
    {
        add("LineColor=0");
        add("LineWidth=1");
        add("LineStyle=0");
        add(display ? "FillColor=14671839" : "FillColor=16777215");
        add("FillPattern=0");
        font();
        add("TextColor=0");
    }
    void buttonTail()
    {
        add("LineColor=0");
        add("LineWidth=1");
        add("LineStyle=0");
        add("FillColor=45857723");
        add("FillPattern=0");
        add("FillMode=Yes");
        font();
        add("TextColor=33751811");
    }

    // With widest 80, W= lines become W=80, object X= lines become X=92, and picture button X=
    // lines become X=396; each line ends in CR LF.
    std::string finish(int widest) const
    {
        std::string out;
        for (const Line& l : m_lines) {
            out += l.text;
            switch (l.late) {
            case Late::LabelWidth:
                out += std::to_string(widest);
                break;
            case Late::ObjectX:
                out += std::to_string(widest + 12);
                break;
            case Late::ButtonX:
                out += std::to_string(widest + 316);
                break;
            case Late::None:
                break;
            }
            out += "\r\n";
        }
        return out;
    }

private:
    bool m_styles;
    std::vector<Line> m_lines;
};

std::string ChangeScript(const std::string& variable)
{
    return "ObjAction=FileOpenBox " + Quoted(LoadStr(sidSelectPicture)) + ", "
        + Quoted(LoadStr(sidGraphicsFiles) + "|*.bmp;*.gif;*.jpg;*.tif;*.png;*.pcx;*.ico") + ", "
        + Quoted("") + ", " + Quoted("[FName]") + ", " + Quoted("") + kScriptBreak + "If "
        + Quoted("[FName]") + ", " + Quoted("<>") + ", " + Quoted("") + kScriptBreak + "  SetVar "
        + Quoted(variable) + ", " + Quoted("[FName]") + kScriptBreak + "EndIf";
}

} // namespace

std::string TableObjectsText(const std::string& databaseId, const std::string& table,
    std::string_view definitions, const std::function<int(const std::string&)>& labelWidth,
    bool visualStyles)
{
    const std::string prefix = databaseId + "." + table;
    Writer w(visualStyles);
    w.add("{Tessary 5 Objects}");
    int n = 0;
    int widest = 0;
    int y = 8;
    std::size_t pos = 0;
    std::string item;
    // Items are split on semicolons and blank ones are skipped without counting. n counts every
    // other item even if it yields no tokens, so tab orders follow the item positions.
    while (NextToken(definitions, pos, ';', false, item)) {
        if (trim(item).empty())
            continue;
        ++n;
        const auto tokens = plugin::FieldDefinitionTokens(item);
        if (tokens.empty())
            continue;
        const std::string name = UnquoteText(tokens[0], '"');
        const std::string type = tokens.size() > 1 ? tokens[1] : std::string();
        std::string size = "0";
        std::string typeWord = type;
        // Example: type Char(30) gives typeWord Char and size 30. A type without a parenthesis
        // keeps size 0, and a bare Char( gives an empty size.
        if (const auto open = type.find('('); open != std::string::npos) {
            typeWord = type.substr(0, open);
            size = type.size() > open + 1 ? type.substr(open + 1, type.size() - open - 2) : "";
        }
        // Example: database DB1, table Orders and field Qty give the variable [DB1.Orders.Qty].
        const std::string variable = "[" + prefix + "." + name + "]";
        const ObjectKind kind = KindOf(typeWord);

        // Every kind except a check box, which shows its own name, gets a label on the left. The
        // label's measured width plus 4 raises widest, which later fixes every object's X.
        if (kind != ObjectKind::CheckBox) {
            w.add("ObjectType=8");
            w.add("Name=Text1");
            w.add("X=8");
            w.add("Y=" + std::to_string(y + 6));
            w.late("W=", Late::LabelWidth);
            w.add("H=16");
            w.font();
            w.add("TextColor=0");
            w.add(std::string("Text=") + kLabelRtf + Rtf(name) + ":}}}");
            w.add("HMargin=0");
            w.add("VMargin=0");
            w.add("LineColor=0");
            w.add("LineWidth=0");
            w.add("LineStyle=0");
            w.add("FillColor=12632256");
            w.add("FillPattern=1");
            w.add("TabOrder=0");
            widest = std::max(widest, labelWidth(name + ":") + 4);
        }

        // Row height per kind: 24 by default, 56 for memos and 125 for pictures.
        int h = 24;
        switch (kind) {
        case ObjectKind::CheckBox:
            w.add("ObjectType=12");
            w.add("Name=" + name);
            w.late("X=", Late::ObjectX);
            w.add("Y=" + std::to_string(y + 4));
            w.add("W=20");
            w.add("H=16");
            w.add("Text=" + name);
            w.add("Align=1");
            w.add("VarName=" + variable);
            w.add("InitState=0");
            w.add("AutoSize=Yes");
            w.theme();
            w.add("TabOrder=" + std::to_string(n));
            w.commonTail(false);
            break;
        case ObjectKind::Display:
            w.add("ObjectType=8");
            w.add("Name=" + name);
            w.late("X=", Late::ObjectX);
            w.add("Y=" + std::to_string(y));
            w.add("W=50");
            w.add("H=24");
            w.add(std::string("Text=") + kDisplayRtf + "[" + Rtf(prefix) + "." + Rtf(name) + "]"
                + "}}}");
            w.add("HMargin=5");
            w.add("VMargin=4");
            w.commonTail(true);
            break;
        case ObjectKind::Picture:
            h = 125;
            w.add("ObjectType=4");
            w.add("Name=" + name);
            w.late("X=", Late::ObjectX);
            w.add("Y=" + std::to_string(y));
            w.add("W=300");
            w.add("H=125");
            w.add("FileName=" + variable);
            w.add("PictStyle=2");
            w.add("Centered=Yes");
            w.commonTail(false);
            w.add("ObjectType=3");
            w.add("Name=PushButton1");
            // The Change button sits right of the picture: the picture's X of widest + 12, plus
            // its width 300, plus 4, gives widest + 316.
            w.late("X=", Late::ButtonX);
            w.add("Y=" + std::to_string(y));
            w.add("W=74");
            w.add("H=24");
            w.add("Text=" + LoadStr(sidChangeButton));
            w.add("Align=2");
            w.theme();
            w.add(ChangeScript(variable));
            w.buttonTail();
            break;
        case ObjectKind::Memo:
        case ObjectKind::Short:
        case ObjectKind::Long:
            if (kind == ObjectKind::Memo)
                h = 56;
            w.add("ObjectType=9");
            w.add("Name=" + name);
            w.late("X=", Late::ObjectX);
            w.add("Y=" + std::to_string(y));
            w.add(kind == ObjectKind::Memo ? "H=56" : "H=24");
            w.add("VarName=" + variable);
            if (kind == ObjectKind::Short) {
                w.add("W=150");
            } else if (kind == ObjectKind::Memo) {
                w.add("W=300");
                w.add("EditLen=0");
                w.add("EditMultiLine=Yes");
            } else {
                w.add("W=300");
                w.add("EditLen=" + size);
            }
            w.add("TabOrder=" + std::to_string(n));
            w.commonTail(false);
            break;
        }
        // Rows are stacked 4 pixels apart. From y 8, a one-line edit puts the next row at 36, and
        // a picture puts it at 137.
        y += h + 4;
    }

    // The navigation buttons, centred under the fields.
    const int rowWidth = widest + 312;
    y += 4;
    const std::string args = Quoted(databaseId) + ", " + Quoted(table);
    // Each button pairs a caption string id with its script. The delete button first shows a
    // message box and deletes only when it stores 1 in [DelResult].
    const struct {
        int caption;
        std::string script;
    } buttons[] = {
        { sidButtonFirst, "omxFirst " + args },
        { sidButtonPrev, "omxPrev " + args },
        { sidButtonNext, "omxNext " + args },
        { sidButtonLast, "omxLast " + args },
        { sidButtonAdd, "omxAddRecord " + args },
        { sidButtonDelete,
            "MessageBox " + Quoted(LoadStr(sidButtonDelete)) + ", "
                + Quoted(LoadStr(sidDeleteRecordPrompt) + "|" + LoadStr(plugin::sidOK) + "|"
                    + LoadStr(sidCancel))
                + ", " + Quoted("[DelResult]") + kScriptBreak + "If " + Quoted("[DelResult]") + ", "
                + Quoted("=") + ", " + Quoted("1") + kScriptBreak + "  omxDeleteRecord " + args
                + kScriptBreak + "EndIf" },
    };
    int i = 0;
    for (const auto& b : buttons) {
        w.add("ObjectType=3");
        w.add("Name=PushButton1");
        // Six 46-pixel buttons at 48-pixel steps, offset from the row's centre. With widest 100,
        // rowWidth is 412 and the buttons start at x 65, 113, 161 and so on.
        w.add("X=" + std::to_string((rowWidth - 282) / 2 + 48 * i));
        w.add("Y=" + std::to_string(y));
        w.add("W=46");
        w.add("H=32");
        w.add("Text=" + LoadStr(b.caption));
        w.add("Align=2");
        w.theme();
        w.add("ObjAction=" + b.script);
        w.buttonTail();
        ++i;
    }
    return w.finish(widest);
}

void CopyTableObjects(
    const std::string& databaseId, const std::string& table, const std::string& definitions)
{
    // Labels are measured in Arial 9 at 96 dots per inch. Any failure, including an unavailable
    // clipboard, is reported through ShowException instead of propagating.
    try {
        gui::CanvasFont font;
        font.spec.name = "Arial";
        font.spec.size = 9;
        font.spec.style = fsNone;
        const QFontMetrics metrics(gui::MakeQFont(font, 96));
        const std::string text = TableObjectsText(
            databaseId, table, definitions,
            [&](const std::string& label) {
                return metrics.horizontalAdvance(QString::fromStdString(label));
            },
            gui::VisualStylesEnabled);
        QClipboard* clipboard = QGuiApplication::clipboard();
        if (!clipboard)
            throw std::runtime_error("The clipboard cannot be used.");
        clipboard->setText(QString::fromStdString(text));
        // The alert follows only a successful copy.
        ShowAlert(LoadStr(sidTableObjectsCopied));
    } catch (const std::exception& e) {
        ShowException(e);
    }
}

std::string TableFieldDefinitions(EditorConnection& connection, const std::string& table)
{
    db::Connection* c = connection.connection();
    // No connection or no table name gives an empty list, which OfferTableObjects treats as
    // nothing to offer.
    if (!c || table.empty())
        return {};
    db::Dataset fields(*c);
    // The always-false condition returns the column layout without fetching any rows.
    fields.openQuery("SELECT * FROM " + c->quoteIdentifier(table) + " WHERE 1 = 0");
    std::vector<db::ColumnInfo> schema;
    try {
        // The schema is optional: if reading it throws, the entries are built from the query's
        // fields alone.
        schema = c->columns(table);
    } catch (const std::exception&) {
        // Without the schema the list has no keys and defaults.
    }
    std::string text;
    for (int i = 0; i < fields.fieldCount(); ++i) {
        // Entries are joined by semicolons, the separator TableObjectsText splits on.
        if (!text.empty())
            text += ";";
        text += plugin::FieldListEntry(fields.field(i), schema);
    }
    return text;
}

void OfferTableObjects(
    EditorConnection& connection, const std::string& databaseId, const std::string& table)
{
    std::string definitions;
    // Any failure to read the fields ends the offer silently, without asking the user.
    try {
        definitions = TableFieldDefinitions(connection, table);
    } catch (const std::exception&) {
        return;
    }
    // The question is asked only when the table has at least one field entry.
    if (!definitions.empty() && AskYesNo(LoadStr(sidOfferTableObjects)))
        CopyTableObjects(databaseId, table, definitions);
}

} // namespace omx::editor
