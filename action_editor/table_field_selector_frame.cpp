/*
 * A frame where the user types or picks a table and one or two of its fields in editable boxes,
 * with warning icons for names not in the lists. open() loads texts with signals blocked, edits to
 * the table box refill both field lists through FieldsOf, and texts() returns the boxes in the
 * same order. A preceding selector linked by linkAfter passes its table list on through
 * TableListChanged, which cascades along a chain of selectors.
 */
#include "action_editor/table_field_selector_frame.h"

#include "action_editor/editor_services.h"
#include "action_editor/table_field_parts.h"
#include "gui/head_panel.h"
#include "gui/list_controls.h"

#include <QLabel>

namespace omx::editor
{

using namespace tablefield;

TTableFieldSelectorFrame::TTableFieldSelectorFrame(
    FrameHost& host, const FrameSpec& spec, QWidget* parent)
    : TEditorFrame(host, spec, parent)
{
    auto label = [&spec](std::size_t i) {
        return QString::fromStdString(i < spec.labels.size() ? spec.labels[i] : std::string());
    };
    // Without a third label the frame shows one field, and its height drops from 123 to 81.
    m_oneField = label(2).isEmpty();
    setDesignSize(441, m_oneField ? 81 : 123);
    makeHeader(spec.caption, spec.subCaption);
    TableHeader = new QLabel(label(0), m_header);
    FieldHeader1 = new QLabel(label(1), m_header);
    FieldHeader2 = new QLabel(label(2), m_header);
    TableEdit = MakeCombo(m_header);
    FieldEdit1 = MakeCombo(m_header);
    FieldEdit2 = MakeCombo(m_header);
    m_header->setFocusControl(TableEdit);
    // A successful insertion into the table box rebuilds the field lists for the new table text.
    VarBtn1 = MakeGlyphButton(m_header, ButtonGlyph::Variable, "Insert variable", [this] {
        if (InsertVariable(TableEdit))
            TableTextChanged();
    });
    VarBtn2 = MakeGlyphButton(
        m_header, ButtonGlyph::Variable, "Insert variable", [this] { InsertVariable(FieldEdit1); });
    VarBtn3 = MakeGlyphButton(
        m_header, ButtonGlyph::Variable, "Insert variable", [this] { InsertVariable(FieldEdit2); });
    TableError = MakeWarning(m_header, kNoTable);
    FieldError1 = MakeWarning(m_header, kNoField);
    FieldError2 = MakeWarning(m_header, kNoField);
    if (m_oneField) {
        FieldHeader2->hide();
        FieldEdit2->hide();
        VarBtn3->hide();
    }
    connect(TableEdit, &QComboBox::editTextChanged, this, [this] { TableTextChanged(); });
    connect(FieldEdit1, &QComboBox::editTextChanged, this, [this] { UpdateWarnings(); });
    connect(FieldEdit2, &QComboBox::editTextChanged, this, [this] { UpdateWarnings(); });
    arrange();
}

void TTableFieldSelectorFrame::arrange()
{
    if (!FieldEdit2)
        return;
    const QRect a = m_header->clientArea();
    // Example: a client area 431 wide at left 5 gives half 210, boxes 182 wide leaving 28 pixels
    // for the variable button, and the field column at x 225.
    const int half = (a.width() - 10) / 2;
    const int boxWidth = half - 28;
    const int x2 = a.left() + half + 10;
    TableHeader->setGeometry(a.left(), a.top(), half, 16);
    TableEdit->setGeometry(a.left(), a.top() + 17, boxWidth, 24);
    VarBtn1->move(a.left() + boxWidth + 3, a.top() + 18);
    FieldHeader1->setGeometry(x2, a.top(), half, 16);
    FieldEdit1->setGeometry(x2, a.top() + 17, boxWidth, 24);
    VarBtn2->move(x2 + boxWidth + 3, a.top() + 18);
    FieldHeader2->setGeometry(x2, a.top() + 45, half, 16);
    FieldEdit2->setGeometry(x2, a.top() + 62, boxWidth, 24);
    VarBtn3->move(x2 + boxWidth + 3, a.top() + 63);
    PlaceWarning(TableError, TableHeader);
    PlaceWarning(FieldError1, FieldHeader1);
    PlaceWarning(FieldError2, FieldHeader2);
}

void TTableFieldSelectorFrame::open(const std::vector<std::string>& texts)
{
    auto text = [&texts](std::size_t i) {
        return QString::fromStdString(i < texts.size() ? texts[i] : std::string());
    };
    for (auto [box, i] : { std::pair { TableEdit, 0 }, { FieldEdit1, 1 }, { FieldEdit2, 2 } }) {
        // Blocking signals stops the loaded table text from running TableTextChanged(), which
        // would query the database mid-load. The warnings are then checked against the items
        // already present.
        const bool blocked = box->blockSignals(true);
        box->setEditText(m_oneField && i == 2 ? QString() : text(std::size_t(i)));
        box->blockSignals(blocked);
    }
    UpdateWarnings();
}

std::vector<std::string> TTableFieldSelectorFrame::texts()
{
    std::vector<std::string> t
        = { TableEdit->currentText().toStdString(), FieldEdit1->currentText().toStdString() };
    // A third entry is written only when the spec has more than two parameters, and it is empty in
    // one-field mode so the positions stay fixed.
    if (spec().params.size() > 2)
        t.push_back(m_oneField ? std::string() : FieldEdit2->currentText().toStdString());
    return t;
}

QComboBox* TTableFieldSelectorFrame::linkedTableBox()
{
    return TableEdit;
}

void TTableFieldSelectorFrame::linkAfter(TEditorFrame& previous)
{
    // Only a preceding table-field selector gets the link; afterwards it pushes its table list
    // into this frame's TableEdit.
    if (auto* before = dynamic_cast<TTableFieldSelectorFrame*>(&previous)) {
        before->LinkedTableBox = TableEdit;
        before->LinkedTableOwner = this;
    }
}

void TTableFieldSelectorFrame::TableListChanged()
{
    // The list goes onward before this frame refreshes. The next selector's
    // linkedContentsChanged() runs its own TableListChanged(), so a chain is filled in order.
    if (LinkedTableBox) {
        RefillCombo(LinkedTableBox, ItemsOf(TableEdit));
        LinkedTableOwner->linkedContentsChanged();
    }
    RefreshFields();
}

void TTableFieldSelectorFrame::TableTextChanged()
{
    RefreshFields();
}

void TTableFieldSelectorFrame::RefreshFields()
{
    const auto fields = FieldsOf(session(), TableEdit->currentText().toStdString());
    RefillCombo(FieldEdit1, fields);
    // The hidden second box is emptied in one-field mode.
    RefillCombo(FieldEdit2, m_oneField ? std::vector<std::string> {} : fields);
    if (LinkedFieldBox) {
        RefillCombo(LinkedFieldBox, fields);
        LinkedFieldOwner->linkedContentsChanged();
    }
    UpdateWarnings();
}

void TTableFieldSelectorFrame::UpdateWarnings()
{
    TableError->setVisible(Missing(TableEdit));
    FieldError1->setVisible(Missing(FieldEdit1));
    FieldError2->setVisible(!m_oneField && Missing(FieldEdit2));
}

} // namespace omx::editor
