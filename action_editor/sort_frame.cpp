/*
 * Edits a sort text of up to kLevels pieces, each "field=ASC" or "field=DESC", joined by ";". Each
 * level has a label, an editable field combo, a variable button, a warning icon and an
 * ascending/descending pair. A later level is enabled only while every earlier level is enabled
 * and names a field. The first combo is the one handed out to be filled; linkedContentsChanged
 * copies its items into the other levels. The warning shows when a level names something missing
 * from that list. Open parses the text into the levels, and GetSortText builds it back from them.
 */
#include "action_editor/sort_frame.h"

#include "action_editor/editor_services.h"
#include "action_editor/editor_string_ids.h"
#include "base/option_text.h"
#include "base/string_table.h"
#include "base/text.h"
#include "gui/check_controls.h"
#include "gui/head_panel.h"
#include "gui/list_controls.h"

#include <QButtonGroup>
#include <QLabel>

namespace omx::editor
{

TSortFrame::TSortFrame(FrameHost& host, const FrameSpec& spec, QWidget* parent)
    : TEditorFrame(host, spec, parent)
{
    setDesignSize(441, 223);
    makeHeader("Sort Order:", {});
    // NoneText is the placeholder for "no field"; levels compare their text against it by value.
    NoneText = LoadStr(sidNoneItem);
    const QRect area = m_header->clientArea();
    for (int i = 0; i < kLevels; ++i) {
        Level& l = levels[static_cast<std::size_t>(i)];
        // Each level takes 46 px: the label at its top and the combo 17 px below it, so the third
        // level starts 94 px below the first.
        const int top = area.top() + 2 + i * 46;
        l.label = new QLabel(
            i == 0 ? QStringLiteral("Sort records by:") : QStringLiteral("Then by: (optional)"),
            m_header);
        l.label->setGeometry(area.left(), top, 200, 16);
        l.field = new gui::TTessaryCombo(m_header);
        l.field->setEditable(true);
        l.field->setInsertPolicy(QComboBox::NoInsert);
        l.field->setGeometry(area.left(), top + 17, 199, 24);
        l.field->setEditText(QString::fromStdString(NoneText));
        l.varBtn = MakeGlyphButton(m_header, ButtonGlyph::Variable, "Insert variable", [this, i] {
            Level& lv = levels[static_cast<std::size_t>(i)];
            InsertVariable(lv.field);
            // The inserted variable may have just set this level, so the later levels' states are
            // recomputed.
            UpdateStates();
        });
        l.varBtn->move(area.left() + 201, top + 18);
        l.fieldError = new QLabel(m_header);
        l.fieldError->setPixmap(WarningPixmap());
        l.fieldError->setToolTip(QStringLiteral("Field does not exist in selected table."));
        l.fieldError->setGeometry(area.left() + 228, top + 21, 16, 16);
        l.fieldError->hide();
        // A group per level makes each ascending/descending pair exclusive on its own, though all
        // levels share m_header as parent.
        auto* group = new QButtonGroup(this);
        l.ascending = new gui::TVelRadioButton(m_header);
        l.ascending->setCaption("Ascending");
        l.ascending->setAutoSize(true);
        l.ascending->move(area.left() + 252, top + 20);
        l.descending = new gui::TVelRadioButton(m_header);
        l.descending->setCaption("Descending");
        l.descending->setAutoSize(true);
        l.descending->move(area.left() + 336, top + 20);
        group->addButton(l.ascending);
        group->addButton(l.descending);
        l.ascending->setChecked(true);
        // Every edit rechecks this level's warning and the enabling of all levels.
        connect(l.field, &QComboBox::editTextChanged, this, [this, i](const QString& text) {
            levels[static_cast<std::size_t>(i)].fieldError->setVisible(FieldMissing(text));
            UpdateStates();
        });
    }
    m_header->setFocusControl(levels[0].field);
    UpdateStates();
}

bool TSortFrame::isSet(int level) const
{
    const QString text = levels[static_cast<std::size_t>(level)].field->currentText();
    return !text.isEmpty() && text.toStdString() != NoneText;
}

void TSortFrame::UpdateStates()
{
    // Example: level 0 "Name" and level 1 at the none text leave level 1 enabled and level 2
    // disabled. Level 0 is always enabled, and each direction pair follows only its own level's
    // isSet.
    bool previousOn = true;
    for (int i = 0; i < kLevels; ++i) {
        Level& l = levels[static_cast<std::size_t>(i)];
        const bool enabled = i == 0 || (previousOn && isSet(i - 1));
        if (i > 0) {
            l.field->setEnabled(enabled);
            l.label->setEnabled(enabled);
            l.varBtn->setEnabled(enabled);
        }
        l.ascending->setEnabled(isSet(i));
        l.descending->setEnabled(isSet(i));
        previousOn = enabled;
    }
}

bool TSortFrame::FieldMissing(const QString& text) const
{
    // Only the first combo is checked, since it holds the list the others copy; an empty field or
    // the none text never warns.
    return !text.isEmpty() && text.toStdString() != NoneText
        && !ComboHasItem(levels[0].field, text);
}

void TSortFrame::Open(const std::string& sortText)
{
    NoneText = LoadStr(sidNoneItem);
    std::size_t pos = 0;
    // Each ";" piece fills the next level, and levels left over keep what they held. A piece
    // without "=" gets an empty direction and so opens as descending: "Name=DESC;City" gives Name
    // descending and City descending.
    for (Level& l : levels) {
        std::string item;
        if (!NextToken(sortText, pos, ';', false, item))
            continue;
        const auto eq = item.find('=');
        const std::string field = item.substr(0, eq);
        std::string direction;
        if (eq != std::string::npos) {
            // Anything after a second "=" is dropped: "Name=ASC=x" reads as direction "ASC".
            const auto eq2 = item.find('=', eq + 1);
            direction
                = item.substr(eq + 1, eq2 == std::string::npos ? std::string::npos : eq2 - eq - 1);
        }
        // A piece with an empty field, such as "=ASC", still uses up its level, which keeps its
        // old contents.
        if (field.empty())
            continue;
        l.field->setEditText(QString::fromStdString(field));
        const bool ascending = sameText(trim(direction), "ASC");
        l.ascending->setChecked(ascending);
        l.descending->setChecked(!ascending);
    }
    UpdateStates();
}

void TSortFrame::open(const std::vector<std::string>& texts)
{
    Open(texts.empty() ? std::string() : texts[0]);
}

std::string TSortFrame::GetSortText() const
{
    std::string result;
    for (int i = 0; i < kLevels; ++i) {
        const Level& l = levels[static_cast<std::size_t>(i)];
        // Output stops at the first disabled later level, so a field behind an unset level is not
        // written.
        if (i > 0 && !l.field->isEnabled())
            break;
        const std::string text = l.field->currentText().toStdString();
        if (trim(text).empty() || text == NoneText)
            continue;
        if (!result.empty())
            result += ";";
        // Example: Name ascending and City descending give "Name=ASC;City=DESC".
        result += text + "=" + (l.ascending->isChecked() ? "ASC" : "DESC");
    }
    return result;
}

QComboBox* TSortFrame::linkedFieldBox()
{
    return levels[0].field;
}

void TSortFrame::linkedContentsChanged()
{
    const QString none = QString::fromStdString(NoneText);
    gui::TTessaryCombo* first = levels[0].field;
    // Adding the first item to an empty combo makes it current and changes its text, so the typed
    // text is put back.
    if (!ComboHasItem(first, none)) {
        const QString text = first->currentText();
        first->addItem(none);
        first->setEditText(text);
    }
    // The list is read after the none item is added, so every later level offers it too.
    std::vector<std::string> items;
    for (int i = 0; i < first->count(); ++i)
        items.push_back(first->itemText(i).toStdString());
    for (int i = 0; i < kLevels; ++i) {
        Level& l = levels[static_cast<std::size_t>(i)];
        if (i > 0)
            RefillCombo(l.field, items);
        // An empty level shows the none text.
        if (l.field->currentText().isEmpty())
            l.field->setEditText(none);
        l.fieldError->setVisible(FieldMissing(l.field->currentText()));
    }
    UpdateStates();
}

} // namespace omx::editor
