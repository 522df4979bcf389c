/*
 * Edits two parameters, a field name and its definition text, each in a header panel with an
 * insert-variable button, plus a button that opens the field dialog. open fills the two edits from
 * texts[0] and texts[1] after DecodeQuotes, and texts hands them back in the same order through
 * EncodeQuotes, so the two must stay in step. DefineClick joins name and definition into one line
 * for EditFieldDef, then splits the returned line again at its first unquoted blank.
 */
#include "action_editor/field_def_frame.h"

#include "action_editor/editor_services.h"

#include "action_editor/field_edit_form.h"
#include "action_editor/field_frame_parts.h"
#include "base/option_text.h"
#include "base/text.h"
#include "gui/head_panel.h"
#include "plugin/core/database/field_definition_text.h"

#include <QLineEdit>
#include <QPushButton>

namespace omx::editor
{

using namespace fieldframe;

TFieldDefFrame::TFieldDefFrame(FrameHost& host, const FrameSpec& spec, QWidget* parent)
    : TEditorFrame(host, spec, parent)
{
    setDesignSize(441, 157);
    NamePanel = MakeHeader(this, "&Field Name:", {});
    FieldName = new QLineEdit(NamePanel);
    NamePanel->setFocusControl(FieldName);
    VarBtn1 = MakeGlyphButton(
        NamePanel, ButtonGlyph::Variable, "Insert variable", [this] { InsertVariable(FieldName); });
    DefPanel = MakeHeader(this, "Field Properties:", {});
    FieldDef = new QLineEdit(DefPanel);
    DefPanel->setFocusControl(FieldDef);
    VarBtn2 = MakeGlyphButton(
        DefPanel, ButtonGlyph::Variable, "Insert variable", [this] { InsertVariable(FieldDef); });
    DefineBtn = TextButton(DefPanel, "Define Field Properties...", [this] { DefineClick(); });
    DefineBtn->setIcon(QIcon(QPixmap::fromImage(DefineFieldGlyph())));
    arrange();
}

void TFieldDefFrame::arrange()
{
    // Skips layout until the widgets exist; the constructor ends with its own call to arrange.
    if (!FieldDef)
        return;
    const int w = width();
    NamePanel->setGeometry(0, 0, w, 63);
    DefPanel->setGeometry(0, 67, w, 86);
    const QRect na = NamePanel->clientArea();
    FieldName->setGeometry(na.left(), na.top() + 2, 240, 22);
    VarBtn1->move(na.left() + 243, na.top() + 2);
    const QRect da = DefPanel->clientArea();
    // The edit stops 32 pixels short of the right edge to leave room for VarBtn2, which sits 3
    // pixels past the edit's end.
    FieldDef->setGeometry(da.left(), da.top() + 2, da.width() - 32, 22);
    VarBtn2->move(da.left() + da.width() - 29, da.top() + 2);
    DefineBtn->setGeometry(da.left(), da.top() + 30, 190, 25);
}

void TFieldDefFrame::open(const std::vector<std::string>& texts)
{
    // Double quotes travel as "[#34]" like in every other parameter.
    FieldName->setText(
        QString::fromStdString(DecodeQuotes(texts.empty() ? std::string() : texts[0])));
    FieldDef->setText(
        QString::fromStdString(DecodeQuotes(texts.size() > 1 ? texts[1] : std::string())));
}

std::vector<std::string> TFieldDefFrame::texts()
{
    return { EncodeQuotes(FieldName->text().toStdString()),
        EncodeQuotes(FieldDef->text().toStdString()) };
}

void TFieldDefFrame::DefineClick()
{
    // The name protected as a definition line writes it (a blank, a quote
    // or a ";" would cut it or change it).
    const std::string name = FieldName->text().toStdString();
    // An empty name gives a line that starts with a blank; FirstToken then returns an empty first
    // token and the whole definition as the rest.
    std::string line = (name.empty() ? std::string() : plugin::FieldDefinitionName(name)) + " "
        + FieldDef->text().toStdString();
    // On Cancel or failure EditFieldDef returns false and leaves line untouched, so both edits
    // keep their text.
    if (!EditFieldDef(line, EditorDatabaseKind(host())))
        return;
    std::string rest;
    // The line is cut at its first blank outside double quotes: the name token goes through
    // UnquoteText into FieldName, and the rest goes into FieldDef unchanged. For example, "\"My
    // Field\" Integer Required" gives the token "\"My Field\"" and the rest "Integer Required".
    const std::string first = FirstToken(line, &rest);
    FieldName->setText(QString::fromStdString(UnquoteText(first, '"')));
    FieldDef->setText(QString::fromStdString(rest));
}

} // namespace omx::editor
