/*
 * Implements the combo-box parameter frame: an editable drop-down with an "Insert variable"
 * button, both placed at the bottom of the frame's header. The list comes from the spec; a
 * delimiter frame instead gets three symbols and three loaded words, and a subroutine frame gets
 * the host's subroutine names. open and texts read and write one parameter text, turning a
 * delimiter's stored code into its shown word and back.
 */
#include "action_editor/combo_box_frame.h"

#include "action_editor/editor_services.h"
#include "action_editor/editor_string_ids.h"
#include "base/string_table.h"
#include "base/text.h"
#include "gui/head_panel.h"
#include "gui/list_controls.h"

#include <QLineEdit>

namespace omx::editor
{

TComboBoxFrame::TComboBoxFrame(FrameHost& host, const FrameSpec& spec, QWidget* parent)
    : TEditorFrame(host, spec, parent)
{
    setDesignSize(383, 63);
    makeHeader(spec.caption, spec.subCaption);
    Combo = new gui::TTessaryCombo(m_header);
    Combo->setEditable(true);
    Combo->setInsertPolicy(QComboBox::NoInsert);
    m_header->setFocusControl(Combo);
    std::vector<std::string> items = spec.items;
    if (isDelimiter())
        items = { ",", ";", "|", LoadStr(sidCarriageReturn), LoadStr(sidCarriageReturnLineFeed),
            LoadStr(sidTab) };
    // This runs after the delimiter choice, so the subroutine names replace both the spec's items
    // and the delimiter list.
    if (spec.subroutineItems) {
        items.clear();
        // CRLF is folded to CR before splitting, so CRLF and CR line ends both split into names;
        // empty lines are skipped.
        for (const std::string& line :
            splitText(replaceAll(GetSubroutineNames(), "\r\n", "\r"), '\r'))
            if (!line.empty())
                items.push_back(line);
    }
    Combo->setItems(items);
    VarBtn = MakeGlyphButton(
        m_header, ButtonGlyph::Variable, "Insert variable", [this] { InsertVariable(Combo); });
    if (spec.narrow || isDelimiter())
        MakeNarrow();
    arrange();
}

void TComboBoxFrame::MakeNarrow()
{
    m_narrow = true;
    arrange();
}

void TComboBoxFrame::arrange()
{
    if (!Combo)
        return;
    const QRect area = m_header->clientArea();
    // A narrow row is 210 wide, otherwise the area width less 6. The button ends the row and the
    // combo fills the rest less a 2-pixel gap: for a 300-wide area and a 24-wide button, the row
    // is 294 and the combo 268.
    const int rowWidth = m_narrow ? 210 : area.width() - 6;
    // The row sits 26 pixels above the area's bottom, below the captions.
    const int top = area.bottom() - 26;
    VarBtn->move(area.left() + rowWidth - VarBtn->width(), top + 1);
    Combo->setGeometry(area.left(), top, rowWidth - VarBtn->width() - 2, 24);
}

void TComboBoxFrame::open(const std::vector<std::string>& texts)
{
    // Only the first text is used; with no texts the box opens empty.
    std::string text = texts.empty() ? std::string() : texts[0];
    if (isDelimiter())
        text = DelimiterShownText(text);
    // Clearing the index first lets the text show as given, even when it matches no list item.
    Combo->setCurrentIndex(-1);
    Combo->setEditText(QString::fromStdString(text));
}

std::vector<std::string> TComboBoxFrame::texts()
{
    const std::string text = Combo->currentText().toStdString();
    if (isDelimiter())
        return { DelimiterStoredText(text) };
    return { text };
}

} // namespace omx::editor
