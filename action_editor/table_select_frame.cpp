/*
 * Builds the first editor frame of table actions: a Database ID combo with a refresh button and a
 * "Click here" link to the ID browser, and an editable table combo with an insert-variable button.
 * link() records the lists of the next frame, and Init() fills the ID combo. RefreshLists then
 * asks the session's connection for the tables of the chosen ID and the fields of the chosen
 * table. It pushes them into the linked field box, field list, table box and option rows, and
 * tells each owner through linkedContentsChanged. TableChanged redoes only the fields on each edit
 * of the table box and refreshes the host's preview when it is shown.
 */
#include "action_editor/table_select_frame.h"

#include "action_editor/connection_source.h"
#include "action_editor/database_id_dialogs.h"
#include "action_editor/database_id_panel.h"
#include "action_editor/editor_services.h"
#include "action_editor/prop_edit_frame.h"
#include "controls/value_list_strings.h"
#include "gui/head_panel.h"
#include "gui/list_controls.h"
#include "plugin/core/action_table.h"
#include "plugin/core/host_helpers.h"

#include <QEvent>
#include <QLabel>
#include <QListWidget>
#include <QMouseEvent>

namespace omx::editor
{

namespace
{

// The Database ID browser by default; tests install their own.
DatabaseIdBrowser& browser()
{
    // Built on the first call and replaced by SetDatabaseIdBrowser; an empty function leaves the
    // link inert, which the click handler checks before calling it.
    static DatabaseIdBrowser b = [](EditorSession& session) {
        return BrowseDatabaseIDs(session.History, session.DatabaseDir);
    };
    return b;
}

// The "Click here" link: blue and underlined, red under the mouse.
class LinkLabel : public QLabel
{
public:
    LinkLabel(const QString& text, QWidget* parent, std::function<void()> onClick)
        : QLabel(text, parent)
        , m_onClick(std::move(onClick))
    {
        setCursor(Qt::PointingHandCursor);
        QFont f = font();
        f.setUnderline(true);
        setFont(f);
        paint(Qt::blue);
    }

protected:
    void enterEvent(QEnterEvent*) override { paint(Qt::red); }
    void leaveEvent(QEvent*) override { paint(Qt::blue); }
    void mouseReleaseEvent(QMouseEvent* e) override
    {
        // The click fires only for the left button and only while the pointer is still over the
        // label, so pressing and then dragging off cancels it.
        if (e->button() == Qt::LeftButton && rect().contains(e->position().toPoint()) && m_onClick)
            m_onClick();
    }

private:
    void paint(const QColor& c)
    {
        QPalette p = palette();
        p.setColor(QPalette::WindowText, c);
        setPalette(p);
    }
    std::function<void()> m_onClick;
};

} // namespace

void SetDatabaseIdBrowser(DatabaseIdBrowser b)
{
    browser() = std::move(b);
}

TTableSelectFrame::TTableSelectFrame(FrameHost& host, const FrameSpec& spec, QWidget* parent)
    : TEditorFrame(host, spec, parent)
{
    setDesignSize(442, 80);
    const DatabaseIdPanel idPanel = MakeDatabaseIdPanel(this, "Database ID:", {}, false);
    IDPanel = idPanel.panel;
    DatabaseEdit = idPanel.box;
    IDPanel->setGeometry(0, 0, 201, 69);
    RefreshBtn
        = MakeGlyphButton(IDPanel, ButtonGlyph::Refresh, "Refresh", [this] { RefreshLists(true); });
    const QRect ia = IDPanel->clientArea();
    // The combo spans the client area less 32 pixels, which leaves room for the refresh button
    // placed 29 pixels in from the panel's right edge at 201.
    DatabaseEdit->setGeometry(ia.left(), ia.top() + 2, 201 - ia.left() - 32, 24);
    RefreshBtn->move(201 - 29, ia.top() + 3);
    UpdateBtn = new LinkLabel(QStringLiteral("Click here"), IDPanel, [this] {
        // The browser returns true only when it changed the history; only then are the IDs
        // refilled, sorted, and the lists refreshed with report set.
        if (browser() && browser()(this->session())) {
            RefillCombo(DatabaseEdit, SortedDatabaseIds(this->session().GetDatabaseIDs()));
            RefreshLists(true);
        }
    });
    QFont small = UpdateBtn->font();
    small.setPixelSize(11);
    UpdateBtn->setFont(small);
    UpdateBtn->adjustSize();
    UpdateBtn->move(ia.left(), ia.top() + 29);
    UpdateText = new QLabel(QStringLiteral("to update your Database IDs"), IDPanel);
    // small is a copy of the link's underlined font, so the underline is cleared for the plain
    // continuation text.
    small.setUnderline(false);
    UpdateText->setFont(small);
    UpdateText->adjustSize();
    // Placed after the link's adjusted width plus 3 pixels, so the two labels read as one
    // sentence.
    UpdateText->move(ia.left() + UpdateBtn->width() + 3, ia.top() + 29);

    TablePanel = MakeHeader(this, "Table:", {});
    TablePanel->setGeometry(207, 0, 234, 69);
    TablePanel->setGlyphHint("Table does not exist in selected database.");
    TableEdit = new gui::TTessaryCombo(TablePanel);
    TableEdit->setEditable(true);
    TableEdit->setInsertPolicy(QComboBox::NoInsert);
    TablePanel->setFocusControl(TableEdit);
    VarBtn1 = MakeGlyphButton(TablePanel, ButtonGlyph::Variable, "Insert variable", [this] {
        if (InsertVariable(TableEdit))
            TableChanged();
    });
    const QRect ta = TablePanel->clientArea();
    TableEdit->setGeometry(ta.left(), ta.top() + 2, 234 - ta.left() - 32, 24);
    VarBtn1->move(234 - 29, ta.top() + 3);

    FollowDatabaseIdPicks(
        DatabaseEdit, this, SelectedID, [this](const std::string&) { DatabaseSelected(); });
    connect(TableEdit, &QComboBox::editTextChanged, this, [this] { TableChanged(); });
}

void TTableSelectFrame::open(const std::vector<std::string>& texts)
{
    DatabaseEdit->setEditText(QString::fromStdString(texts.empty() ? std::string() : texts[0]));
    // Signals are blocked so that restoring the saved table name does not run TableChanged, with
    // its field query and preview refresh; the earlier blocked state is restored rather than
    // forced off.
    const bool blocked = TableEdit->blockSignals(true);
    TableEdit->setEditText(QString::fromStdString(texts.size() > 1 ? texts[1] : std::string()));
    TableEdit->blockSignals(blocked);
}

std::vector<std::string> TTableSelectFrame::texts()
{
    // The order matches open(): the ID is element 0 and the table is element 1.
    if (spec().showTable)
        return { databaseId(), tableName() };
    return { databaseId() };
}

std::string TTableSelectFrame::databaseId() const
{
    return DatabaseEdit->currentText().toStdString();
}

std::string TTableSelectFrame::tableName() const
{
    // Visibility is taken relative to this frame, so a table panel hidden by Init yields an empty
    // name even when the combo holds text, and the result holds before the frame itself is shown.
    return TablePanel->isVisibleTo(const_cast<TTableSelectFrame*>(this))
        ? TableEdit->currentText().toStdString()
        : std::string();
}

void TTableSelectFrame::link(TEditorFrame& next)
{
    // Each list the next frame exposes is kept with its owner so the owner can be told after a
    // refill; a list the frame lacks leaves any earlier link in place.
    if (QComboBox* box = next.linkedFieldBox()) {
        LinkedFieldOwner = &next;
        LinkedFieldCombo = box;
    }
    if (QComboBox* box = next.linkedTableBox()) {
        LinkedTableOwner = &next;
        LinkedTableCombo = box;
    }
    if (QListWidget* list = next.linkedFieldList()) {
        LinkedListOwner = &next;
        LinkedFieldList = list;
    }
    if (auto* options = dynamic_cast<TPropEditFrame*>(&next); options && options->spec().fieldRows)
        LinkedOptionFrame = options;
}

void TTableSelectFrame::Init(bool showTable)
{
    const std::string id = databaseId();
    // The typed ID is saved and put back, because refilling the items would otherwise replace the
    // edit text.
    RefillCombo(DatabaseEdit, SortedDatabaseIds(session().GetDatabaseIDs()));
    DatabaseEdit->setEditText(QString::fromStdString(id));
    if (!showTable)
        TablePanel->hide();
    RefreshLists(false);
}

bool TTableSelectFrame::tableInItems() const
{
    const QString text = TableEdit->currentText();
    // Only a non-empty text that matches an item counts, so a typed name missing from the
    // database's table list gives false.
    return !text.isEmpty() && ComboHasItem(TableEdit, text);
}

std::vector<std::string> TTableSelectFrame::fieldsOf(const std::string& table, bool report)
{
    // Empty names and names holding a variable reference cannot be resolved in the editor, so no
    // fields are queried for them.
    if (table.empty() || plugin::ContainsVariableRef(table))
        return {};
    return session().connection().fieldNames(table, report);
}

void TTableSelectFrame::fillFieldLists(const std::vector<std::string>& fields)
{
    if (LinkedFieldCombo) {
        RefillCombo(LinkedFieldCombo, fields);
        LinkedFieldOwner->linkedContentsChanged();
    }
    if (LinkedFieldList) {
        LinkedFieldList->clear();
        for (const auto& f : fields)
            LinkedFieldList->addItem(QString::fromStdString(f));
        LinkedListOwner->linkedContentsChanged();
    }
}

void TTableSelectFrame::fillOptionRows(const std::vector<std::string>& fields)
{
    // An empty field list leaves the option frame's existing rows as they are instead of clearing
    // them.
    if (!LinkedOptionFrame || fields.empty())
        return;
    LinkedOptionFrame->BeginUpdate();
    LinkedOptionFrame->ClearRows();
    const bool titles = session().actionId() == plugin::aidSetColumnTitles;
    for (const auto& f : fields)
        LinkedOptionFrame->AddRow(f, {}, titles ? f : "150", controls::esSimple, {});
    LinkedOptionFrame->EndUpdate();
}

void TTableSelectFrame::RefreshLists(bool report)
{
    // The lists are filled for this ID: only another one picked refills them.
    const std::string id = databaseId();
    // SelectedID is set before any query, so a database that fails to open still counts as filled
    // for this ID.
    SelectedID = id;
    bool ran = false;
    const bool tableShown = TablePanel->isVisibleTo(this);
    if (!id.empty() && tableShown) {
        ran = true;
        std::vector<std::string> tables;
        // Tables are queried only for IDs in the history; an unknown ID refills the combo with an
        // empty list.
        if (session().History.contains(id))
            tables = session().connection().tableNames(session().History.connection(id), report);
        RefillCombo(TableEdit, tables);
        const std::string table = tableName();
        TablePanel->setShowGlyph(!table.empty() && !tableInItems());
        const auto fields = fieldsOf(table, report);
        fillFieldLists(fields);
        if (!table.empty() && !plugin::ContainsVariableRef(table))
            fillOptionRows(fields);
    }
    // The linked table box is filled even when the table panel is hidden, so it runs independently
    // of the block above.
    if (!id.empty() && LinkedTableCombo) {
        ran = true;
        std::vector<std::string> tables;
        if (session().History.contains(id))
            tables = session().connection().tableNames(session().History.connection(id), report);
        RefillCombo(LinkedTableCombo, tables);
        LinkedTableOwner->linkedContentsChanged();
    }
    // The ID glyph reflects the connection's state after the last query; when nothing ran (an
    // empty ID, or no shown table panel and no linked table box) the glyph is cleared.
    if (ran) {
        IDPanel->setGlyphHint(session().connection().error());
        IDPanel->setShowGlyph(!session().connection().isOpen());
    } else {
        IDPanel->setShowGlyph(false);
    }
}

void TTableSelectFrame::DatabaseSelected()
{
    RefreshLists(true);
}

void TTableSelectFrame::TableChanged()
{
    const std::string table = tableName();
    TablePanel->setShowGlyph(!table.empty() && !tableInItems());
    const bool known = tableInItems();
    // Fields are queried only for a name among the items, so a typed unknown name empties the
    // linked lists instead of leaving stale fields behind.
    const auto fields = known ? fieldsOf(table, true) : std::vector<std::string> {};
    fillFieldLists(fields);
    if (known && !fields.empty())
        fillOptionRows(fields);
    if (host().previewVisible())
        host().RefreshPreview();
}

} // namespace omx::editor
