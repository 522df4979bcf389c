/*
 * Lets the author link a master table to a detail table. Each side has a table combo, a
 * linked-field combo and a warning, and below them is an optional custom field mask with a menu of
 * the detail table's fields. The master table combo is handed out as linkedTableBox, and
 * MasterListChanged copies its items into the detail combo and refreshes both sides. Changing a
 * table's text refills that side's field combo through the session and updates the glyph and the
 * warnings; on the detail side it also rebuilds the field menu. Reduced mode shows only the two
 * table combos, and the texts are then two table names instead of five values.
 */
#include "action_editor/master_detail_frame.h"

#include "action_editor/editor_services.h"
#include "action_editor/table_field_parts.h"
#include "gui/head_panel.h"
#include "gui/list_controls.h"

#include <QAction>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>

namespace omx::editor
{

using namespace tablefield;

TMasterDetailFrame::TMasterDetailFrame(FrameHost& host, const FrameSpec& spec, QWidget* parent)
    : TEditorFrame(host, spec, parent)
{
    // Reduced frames are 63 high instead of 171, room for the two table rows only.
    setDesignSize(441, spec.reduced ? 63 : 171);
    MasterPanel = MakeHeader(this, "Master Table:", {});
    DetailPanel = MakeHeader(this, "Detail Table:", {});
    MaskPanel = MakeHeader(this, "Custom Field Mask:", "optional");
    // Both table panels share the no-table hint for their header glyphs.
    for (gui::TVelHeadPanel* p : { MasterPanel, DetailPanel })
        p->setGlyphHint(kNoTable);
    MasterTable = MakeCombo(MasterPanel);
    MasterField = MakeCombo(MasterPanel);
    DetailTable = MakeCombo(DetailPanel);
    DetailField = MakeCombo(DetailPanel);
    MasterPanel->setFocusControl(MasterTable);
    DetailPanel->setFocusControl(DetailTable);
    MasterFieldLabel = new QLabel(QStringLiteral("Linked Field:"), MasterPanel);
    DetailFieldLabel = new QLabel(QStringLiteral("Linked Field:"), DetailPanel);
    MasterFieldError = MakeWarning(MasterPanel, kNoField);
    DetailFieldError = MakeWarning(DetailPanel, kNoField);
    MaskEdit = new QLineEdit(MaskPanel);
    MaskPanel->setFocusControl(MaskEdit);
    VarBtn1 = MakeGlyphButton(MasterPanel, ButtonGlyph::Variable, "Insert variable",
        [this] { InsertVariable(MasterTable); });
    VarBtn2 = MakeGlyphButton(MasterPanel, ButtonGlyph::Variable, "Insert variable",
        [this] { InsertVariable(MasterField); });
    VarBtn3 = MakeGlyphButton(DetailPanel, ButtonGlyph::Variable, "Insert variable",
        [this] { InsertVariable(DetailTable); });
    VarBtn4 = MakeGlyphButton(DetailPanel, ButtonGlyph::Variable, "Insert variable",
        [this] { InsertVariable(DetailField); });
    VarBtn5 = MakeGlyphButton(
        MaskPanel, ButtonGlyph::Variable, "Insert variable", [this] { InsertVariable(MaskEdit); });
    FieldMenu = new QMenu(this);
    FieldBtn = MakeGlyphButton(MaskPanel, ButtonGlyph::Field, "Insert field",
        [this] { FieldMenu->popup(FieldBtn->mapToGlobal(QPoint(0, FieldBtn->height()))); });
    // The button stays disabled until RefreshDetail finds at least one field for the detail table.
    FieldBtn->setEnabled(false);
    // Reduced mode hides the field rows, their variable buttons and the whole mask panel. The
    // widgets still exist, so arrange, open and the refreshes can use them as usual.
    if (spec.reduced) {
        for (QWidget* w : std::initializer_list<QWidget*> { MasterFieldLabel, DetailFieldLabel,
                 MasterField, DetailField, VarBtn2, VarBtn4, MaskPanel })
            w->hide();
    }
    connect(MasterTable, &QComboBox::editTextChanged, this, [this] { RefreshMaster(); });
    connect(DetailTable, &QComboBox::editTextChanged, this, [this] { RefreshDetail(); });
    connect(MasterField, &QComboBox::editTextChanged, this, [this] { UpdateFieldWarnings(); });
    connect(DetailField, &QComboBox::editTextChanged, this, [this] { UpdateFieldWarnings(); });
    arrange();
}

void TMasterDetailFrame::arrange()
{
    if (!MaskEdit)
        return;
    const int w = width();
    // Example: a frame 441 wide gives two panels (441 - 5) / 2 = 218 wide, the detail panel
    // starting at 441 - 218 = 223, which leaves a 5-pixel gap.
    const int half = (w - 5) / 2;
    const int sectionHeight = reduced() ? 53 : 103;
    MasterPanel->setGeometry(0, 0, half, sectionHeight);
    DetailPanel->setGeometry(w - half, 0, half, sectionHeight);
    // The mask panel sits at 107 whatever the mode; in reduced mode it is hidden.
    MaskPanel->setGeometry(0, 107, w, 60);
    struct Side {
        gui::TVelHeadPanel* panel;
        QComboBox* table;
        QComboBox* field;
        QLabel* label;
        QLabel* error;
        QWidget* tableVar;
        QWidget* fieldVar;
    };
    for (const Side& s : { Side { MasterPanel, MasterTable, MasterField, MasterFieldLabel,
                               MasterFieldError, VarBtn1, VarBtn2 },
             Side { DetailPanel, DetailTable, DetailField, DetailFieldLabel, DetailFieldError,
                 VarBtn3, VarBtn4 } }) {
        const QRect a = s.panel->clientArea();
        // The 34 pixels right of each box hold its variable button, which starts 3 pixels past the
        // box.
        const int boxWidth = half - a.left() - 34;
        s.table->setGeometry(a.left(), a.top() + 2, boxWidth, 24);
        s.tableVar->move(a.left() + boxWidth + 3, a.top() + 3);
        s.label->setGeometry(a.left(), a.top() + 31, boxWidth, 16);
        s.field->setGeometry(a.left(), a.top() + 48, boxWidth, 24);
        s.fieldVar->move(a.left() + boxWidth + 3, a.top() + 49);
        PlaceWarning(s.error, s.label);
    }
    const QRect m = MaskPanel->clientArea();
    MaskEdit->setGeometry(m.left(), m.top() + 2, m.width() - 60, 22);
    VarBtn5->move(m.left() + m.width() - 56, m.top() + 2);
    FieldBtn->move(m.left() + m.width() - 30, m.top() + 2);
}

void TMasterDetailFrame::open(const std::vector<std::string>& texts)
{
    auto text = [&texts](std::size_t i) {
        return QString::fromStdString(i < texts.size() ? texts[i] : std::string());
    };
    // The order matches texts(): master table, master field, detail table, detail field, then the
    // mask. Reduced mode takes positions 0 and 1 for the two tables.
    const std::vector<QComboBox*> boxes = reduced()
        ? std::vector<QComboBox*> { MasterTable, DetailTable }
        : std::vector<QComboBox*> { MasterTable, MasterField, DetailTable, DetailField };
    for (std::size_t i = 0; i < boxes.size(); ++i) {
        // Signals are blocked while the saved texts go in, so no field combo is refilled and no
        // warning updated box by box. blockSignals returns the earlier state, which is then
        // restored.
        const bool blocked = boxes[i]->blockSignals(true);
        boxes[i]->setEditText(text(i));
        boxes[i]->blockSignals(blocked);
    }
    // The mask is the fifth text; reduced mode clears it.
    MaskEdit->setText(reduced() ? QString() : text(4));
    // Because signals were blocked, the glyphs and warnings are set once here, against the items
    // the combos already hold.
    MasterPanel->setShowGlyph(Missing(MasterTable));
    DetailPanel->setShowGlyph(Missing(DetailTable));
    UpdateFieldWarnings();
}

std::vector<std::string> TMasterDetailFrame::texts()
{
    if (reduced())
        return { MasterTable->currentText().toStdString(),
            DetailTable->currentText().toStdString() };
    return { MasterTable->currentText().toStdString(), MasterField->currentText().toStdString(),
        DetailTable->currentText().toStdString(), DetailField->currentText().toStdString(),
        MaskEdit->text().toStdString() };
}

QComboBox* TMasterDetailFrame::linkedTableBox()
{
    return MasterTable;
}

void TMasterDetailFrame::MasterListChanged()
{
    // The detail side is offered the same table names as the master side, and both sides are then
    // refreshed against them.
    RefillCombo(DetailTable, ItemsOf(MasterTable));
    RefreshDetail();
    RefreshMaster();
}

void TMasterDetailFrame::RefreshMaster()
{
    // The master table's fields are looked up through the session by the combo's current text.
    RefillCombo(MasterField, FieldsOf(session(), MasterTable->currentText().toStdString()));
    MasterPanel->setShowGlyph(Missing(MasterTable));
    UpdateFieldWarnings();
}

void TMasterDetailFrame::RefreshDetail()
{
    const auto fields = FieldsOf(session(), DetailTable->currentText().toStdString());
    RefillCombo(DetailField, fields);
    DetailPanel->setShowGlyph(Missing(DetailTable));
    UpdateFieldWarnings();
    // The old actions are cleared before the new detail table's fields are added, so the menu
    // lists only the current table's fields.
    FieldMenu->clear();
    for (const auto& name : fields) {
        // No accelerator letters in the captions.
        QAction* a
            = FieldMenu->addAction(QString::fromStdString(name).replace('&', QStringLiteral("&&")));
        // The lambda captures the name by value, so each action inserts its own field; because its
        // "&" was doubled, a field "R&D" shows as "R&D" in the menu.
        connect(a, &QAction::triggered, this, [this, name] { InsertMaskField(name); });
    }
    FieldBtn->setEnabled(!fields.empty());
}

void TMasterDetailFrame::UpdateFieldWarnings()
{
    // In reduced mode the field warnings stay hidden whatever the combos hold.
    MasterFieldError->setVisible(!reduced() && Missing(MasterField));
    DetailFieldError->setVisible(!reduced() && Missing(DetailField));
}

void TMasterDetailFrame::InsertMaskField(const std::string& field)
{
    // The edit gets focus first; insert puts the name at the cursor and replaces any selected
    // text, and deselect leaves the cursor just after the name.
    MaskEdit->setFocus();
    MaskEdit->insert(QString::fromStdString(field));
    MaskEdit->deselect();
}

} // namespace omx::editor
