/*
 * Two editor frames whose editable combo boxes name a database table and its fields, keeping each
 * box's item list and warning icon in step with the editor's connection. open() loads saved texts
 * with signals blocked, and texts() returns them in the same positions. After that, each table
 * edit refills the field lists through FieldsOf, and each field edit re-checks the warnings.
 * TTableFieldSelectorFrame can hand its table list to a following selector through LinkedTableBox
 * and linkedContentsChanged(). TMasterDetailFrame copies its master table list to the detail table
 * box and turns the detail table's fields into the mask's Insert field menu.
 */
#include "action_editor/table_field_frames.h"

#include "action_editor/editor_services.h"
#include "gui/head_panel.h"
#include "gui/list_controls.h"
#include "plugin/core/host_helpers.h"

#include <QAction>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>

namespace omx::editor
{

namespace
{

const char* const kNoTable = "Table does not exist in selected database.";
const char* const kNoField = "Field does not exist in selected table.";

// Typed text must stay out of the item list. With NoInsert, pressing Enter leaves the items
// untouched, so Missing() can still tell a typed name the database lacks from a listed one.
gui::TTessaryCombo* MakeCombo(QWidget* parent)
{
    auto* box = new gui::TTessaryCombo(parent);
    box->setEditable(true);
    box->setInsertPolicy(QComboBox::NoInsert);
    return box;
}

// The icon starts hidden and is shown only by the warning updates; its fixed 16 by 16 size is what
// PlaceWarning assumes when centring it on a label.
QLabel* MakeWarning(QWidget* parent, const char* hint)
{
    auto* image = new QLabel(parent);
    image->setPixmap(WarningPixmap());
    image->setToolTip(QString::fromUtf8(hint));
    image->resize(16, 16);
    image->hide();
    return image;
}

// A text that is not empty and not among the box's items (without case).
bool Missing(const QComboBox* box)
{
    const QString text = box->currentText();
    if (text.isEmpty())
        return false;
    // The scan ignores case, so a typed ORDERS matches the item Orders and shows no warning.
    for (int i = 0; i < box->count(); ++i)
        if (box->itemText(i).compare(text, Qt::CaseInsensitive) == 0)
            return false;
    return true;
}

std::vector<std::string> ItemsOf(const QComboBox* box)
{
    std::vector<std::string> items;
    for (int i = 0; i < box->count(); ++i)
        items.push_back(box->itemText(i).toStdString());
    return items;
}

// The fields of `table` through the editor's connection; none for an empty
// table or a variable reference.
std::vector<std::string> FieldsOf(EditorSession& session, const std::string& table)
{
    if (table.empty() || plugin::ContainsVariableRef(table))
        return {};
    return session.connection().fieldNames(table, false);
}

// Places a warning image 4 pixels right of its label's text.
void PlaceWarning(QLabel* image, const QLabel* label)
{
    // Example: a label at x 10, y 20, 16 high, whose text is 70 pixels wide puts the icon at x 84,
    // y 20.
    const int w = label->fontMetrics().horizontalAdvance(label->text());
    image->move(label->x() + w + 4, label->y() + (label->height() - 16) / 2);
}

} // namespace

// ---- TTableFieldSelectorFrame ---------------------------------------------------------------

TTableFieldSelectorFrame::TTableFieldSelectorFrame(
    FrameHost& host, const FrameSpec& spec, QWidget* parent)
    : TEditorFrame(host, spec, parent)
{
    auto label = [&spec](std::size_t i) {
        return QString::fromStdString(i < spec.labels.size() ? spec.labels[i] : std::string());
    };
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
    // Only the table button follows a successful insertion with TableTextChanged(), rebuilding the
    // field lists for the inserted table text.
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
    // The second field row is hidden rather than left unbuilt, so arrange() and the warning code
    // can use it unconditionally; UpdateWarnings keeps its icon hidden too.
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
    // Does nothing while FieldEdit2 is still null, so a layout pass before the constructor has
    // built the boxes is skipped.
    if (!FieldEdit2)
        return;
    const QRect a = m_header->clientArea();
    // Two columns sit 10 pixels apart, and each box leaves 28 pixels for its variable button. A
    // client area 431 wide at left 5 gives half 210, boxes 182 wide, and the field column at x
    // 225.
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
    // Done after the headers have their geometry, because PlaceWarning reads each label's position
    // and text width.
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
        // Signals are blocked so that loading the table text does not run TableTextChanged(),
        // which would query the database and refill the field lists mid-load; the prior blocking
        // state is restored afterwards.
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
    // The third entry exists only when the spec has more than two parameters, and is written empty
    // in one-field mode so the positions stay fixed.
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
    // Only a preceding table-field selector is linked; it will copy its table list into this
    // frame's table box and notify this frame, while any other frame kind stays unlinked.
    if (auto* before = dynamic_cast<TTableFieldSelectorFrame*>(&previous)) {
        before->LinkedTableBox = TableEdit;
        before->LinkedTableOwner = this;
    }
}

void TTableFieldSelectorFrame::TableListChanged()
{
    if (LinkedTableBox) {
        // The list is pushed onward first. linkedContentsChanged() on a selector runs its own
        // TableListChanged(), so a chain of selectors receives the list one after another before
        // this frame refreshes its fields.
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
    // The field list is fetched once and shared by both field boxes and any linked field box.
    const auto fields = FieldsOf(session(), TableEdit->currentText().toStdString());
    RefillCombo(FieldEdit1, fields);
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

// ---- TMasterDetailFrame ---------------------------------------------------------------------

TMasterDetailFrame::TMasterDetailFrame(FrameHost& host, const FrameSpec& spec, QWidget* parent)
    : TEditorFrame(host, spec, parent)
{
    // The reduced form keeps only the two table rows, 63 pixels high instead of 171.
    setDesignSize(441, spec.reduced ? 63 : 171);
    MasterPanel = MakeHeader(this, "Master Table:", {});
    DetailPanel = MakeHeader(this, "Detail Table:", {});
    MaskPanel = MakeHeader(this, "Custom Field Mask:", "optional");
    // A missing table is shown through the panel's own glyph with this hint, while missing fields
    // use separate icons beside the Linked Field labels.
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
    // Stays disabled until RefreshDetail finds at least one field for the detail table.
    FieldBtn->setEnabled(false);
    // Reduced mode hides the field rows and the mask panel, but the widgets still exist, so
    // arrange() and open() can address them.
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
    // The two panels sit side by side with a 5 pixel gap. A width of 441 gives half 218, so the
    // detail panel starts at x 223, and the mask panel spans the full width below them at y 107.
    const int half = (w - 5) / 2;
    const int sectionHeight = reduced() ? 53 : 103;
    MasterPanel->setGeometry(0, 0, half, sectionHeight);
    DetailPanel->setGeometry(w - half, 0, half, sectionHeight);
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
        // Each box leaves 34 pixels for its variable button. With a client left of 4 and half 218,
        // the box is 180 wide and the button sits at x 187.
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
    // Text positions differ by mode. Reduced texts are master table then detail table; full texts
    // are master table, master field, detail table, detail field, then the mask at index 4.
    const std::vector<QComboBox*> boxes = reduced()
        ? std::vector<QComboBox*> { MasterTable, DetailTable }
        : std::vector<QComboBox*> { MasterTable, MasterField, DetailTable, DetailField };
    for (std::size_t i = 0; i < boxes.size(); ++i) {
        // Blocking signals keeps the loaded table texts from running RefreshMaster or
        // RefreshDetail, so opening does not query the database.
        const bool blocked = boxes[i]->blockSignals(true);
        boxes[i]->setEditText(text(i));
        boxes[i]->blockSignals(blocked);
    }
    MaskEdit->setText(reduced() ? QString() : text(4));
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
    // The detail table choices are the master table choices. The detail side is refreshed first,
    // rebuilding the field menu, then the master side.
    RefillCombo(DetailTable, ItemsOf(MasterTable));
    RefreshDetail();
    RefreshMaster();
}

void TMasterDetailFrame::RefreshMaster()
{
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
    FieldMenu->clear();
    // The menu is rebuilt from scratch on each refresh. Each action holds its field name by value,
    // so it stays valid after fields goes out of scope.
    for (const auto& name : fields) {
        // No accelerator letters in the captions.
        QAction* a
            = FieldMenu->addAction(QString::fromStdString(name).replace('&', QStringLiteral("&&")));
        connect(a, &QAction::triggered, this, [this, name] { InsertMaskField(name); });
    }
    FieldBtn->setEnabled(!fields.empty());
}

void TMasterDetailFrame::UpdateFieldWarnings()
{
    // Reduced mode never shows field warnings, since its field boxes are hidden.
    MasterFieldError->setVisible(!reduced() && Missing(MasterField));
    DetailFieldError->setVisible(!reduced() && Missing(DetailField));
}

void TMasterDetailFrame::InsertMaskField(const std::string& field)
{
    MaskEdit->setFocus();
    MaskEdit->insert(QString::fromStdString(field));
    MaskEdit->deselect();
}

} // namespace omx::editor
