/*
 * Implements the Database ID browser and editor dialogs. The browser keeps whole "ID=connection"
 * lines in its list, sorted without case, but paints only the ID part of each. New and Edit run
 * the editor through EditDatabaseID and re-insert the result at its sorted place, and Remove drops
 * the current row. BrowseDatabaseIDs fills the list from the connection history and, only when the
 * dialog is accepted, clears the history and appends the list's lines back in list order. The
 * editor checks a new name against the browser's list, but a name equal to the one it opened with
 * always passes.
 */
#include "action_editor/database_id_dialogs.h"

#include "action_editor/connection_history.h"
#include "action_editor/connection_source.h"
#include "action_editor/editor_frame.h"
#include "action_editor/editor_services.h"
#include "action_editor/editor_string_ids.h"
#include "base/string_table.h"
#include "base/text.h"
#include "gui/dialog_button_row.h"
#include "gui/guard.h"
#include "gui/head_panel.h"
#include "gui/help_box.h"
#include "gui/list_controls.h"
#include "plugin/core/host_helpers.h"
#include "report/text_utils.h"

#include <QApplication>
#include <QLabel>
#include <QLineEdit>
#include <QPainter>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QStyle>
#include <QToolButton>

#include <algorithm>
#include <exception>

namespace omx::editor
{

namespace
{

// Takes the text before the first '='. A line without '=' is taken whole, since find gives npos
// and substr then runs to the end: "Sales=DSN=x" gives "Sales".
std::string IdOf(const std::string& line)
{
    return line.substr(0, line.find('='));
}

// Takes everything after the first '=', so a connection string holding '=' itself stays whole:
// "Sales=DSN=x" gives "DSN=x". A line without '=' gives an empty connection.
std::string ConnectionOf(const std::string& line)
{
    const auto eq = line.find('=');
    return eq == std::string::npos ? std::string() : line.substr(eq + 1);
}

// Compares whole lines, not only IDs, so lines whose IDs match without case are ordered by their
// connection text.
bool LineBefore(const std::string& a, const std::string& b)
{
    return lowerCase(a) < lowerCase(b);
}

QToolButton* MakeListButton(QWidget* parent, const QString& caption, QStyle::StandardPixmap icon)
{
    auto* button = new QToolButton(parent);
    button->setText(caption);
    button->setIcon(parent->style()->standardIcon(icon));
    button->setIconSize(QSize(20, 20));
    button->setToolButtonStyle(Qt::ToolButtonTextUnderIcon);
    button->setAutoRaise(false);
    button->resize(68, 50);
    return button;
}

} // namespace

// ---- browser ------------------------------------------------------------------------------

TIDBrowseForm::TIDBrowseForm(std::string& databaseDir, QWidget* parent)
    : QDialog(parent)
    , m_databaseDir(databaseDir)
{
    setWindowTitle(QStringLiteral("Database ID Browser"));
    setFixedSize(322, 346);
    auto* section = MakeHeader(this, "Database IDs:", {});
    section->setGeometry(8, 8, 306, 196);
    const QRect area = section->clientArea();
    IDList = new gui::TTessaryList(section);
    IDList->setItemHeight(18);
    IDList->setGeometry(area.left(), area.top() + 2, 220, area.height() - 8);
    section->setFocusControl(IDList);
    // The list items hold full lines. Each row is filled with the brush the painter arrives with,
    // then only its ID is drawn, 2 pixels in from the left.
    IDList->OnDrawItem = [this](QPainter& painter, int index, const QRect& rect, bool) {
        painter.fillRect(rect, painter.brush());
        const QListWidgetItem* item = IDList->item(index);
        const QString id = QString::fromStdString(IdOf(item ? item->text().toStdString() : ""));
        painter.drawText(
            rect.adjusted(2, 0, 0, 0), Qt::AlignLeft | Qt::AlignVCenter | Qt::TextSingleLine, id);
    };
    // The button column starts 8 pixels past the list's 220-pixel width, and the buttons are
    // stacked 54 pixels apart.
    const int bx = area.left() + 228;
    NewBtn = MakeListButton(section, QStringLiteral("New"), QStyle::SP_FileIcon);
    NewBtn->move(bx, area.top() + 2);
    EditBtn = MakeListButton(section, QStringLiteral("Edit"), QStyle::SP_FileDialogDetailedView);
    EditBtn->move(bx, area.top() + 56);
    RemoveBtn = MakeListButton(section, QStringLiteral("Remove"), QStyle::SP_TrashIcon);
    RemoveBtn->move(bx, area.top() + 110);

    HelpBox = new gui::TTessaryHelpBox(this);
    HelpBox->setCaption("What's a Database ID?");
    HelpBox->setGeometry(8, 210, 306, 92);
    auto* text = new QLabel(
        QStringLiteral(
            "This is list of Database IDs that you have used in the past. You can use this screen "
            "to "
            "add new IDs and edit or remove existing IDs. (A Database ID is sometimes called an "
            "Alias.)"),
        HelpBox);
    text->setWordWrap(true);
    text->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    text->setGeometry(HelpBox->clientArea());

    const gui::DialogButtonRow buttons
        = gui::MakeDialogButtonRow(this, *this, {}, [] { ShowHelpTopic("OpeningADatabase.html"); });
    buttons.place(322 - 8 - 6, 346 - 25 - 10);
    OkBtn = buttons.ok;
    CancelBtn = buttons.cancel;
    HelpBtn = buttons.help;

    connect(NewBtn, &QToolButton::clicked, this, [this] { gui::guarded([&] { NewClick(); }); });
    connect(EditBtn, &QToolButton::clicked, this, [this] { gui::guarded([&] { EditClick(); }); });
    connect(
        RemoveBtn, &QToolButton::clicked, this, [this] { gui::guarded([&] { RemoveClick(); }); });
    connect(IDList, &QListWidget::itemSelectionChanged, this, [this] { UpdateButtons(); });
    connect(IDList, &QListWidget::itemDoubleClicked, this,
        [this] { gui::guarded([&] { EditClick(); }); });
    UpdateButtons();
}

void TIDBrowseForm::setLines(const std::vector<std::string>& lines)
{
    std::vector<std::string> sorted = lines;
    // stable_sort keeps the given order among lines that are equal without case, such as "a=x" and
    // "A=X".
    std::stable_sort(sorted.begin(), sorted.end(), LineBefore);
    IDList->setItems(sorted);
    // Nothing is selected after a refill, so Edit and Remove start disabled.
    IDList->setCurrentRow(-1);
    UpdateButtons();
}

std::vector<std::string> TIDBrowseForm::lines() const
{
    return IDList->Items();
}

bool TIDBrowseForm::IDExists(const std::string& name) const
{
    for (const auto& line : lines())
        if (sameText(IdOf(line), name))
            return true;
    return false;
}

void TIDBrowseForm::insertLine(const std::string& line)
{
    const auto items = lines();
    // upper_bound needs the list sorted by LineBefore, which setLines and each insertLine keep.
    // Inserting "B=2" into ["a=1", "c=3"] compares "b=2" and lands at row 1, and a line equal to
    // existing ones without case goes after them.
    const auto at = std::upper_bound(items.begin(), items.end(), line, LineBefore);
    const int row = static_cast<int>(at - items.begin());
    IDList->insertItem(row, QString::fromStdString(line));
    IDList->setCurrentRow(row);
    UpdateButtons();
}

void TIDBrowseForm::UpdateButtons()
{
    // Both are tested because the current row can stay set while no item is selected.
    const bool selected = IDList->currentRow() >= 0 && !IDList->selectedItems().isEmpty();
    EditBtn->setEnabled(selected);
    RemoveBtn->setEnabled(selected);
}

void TIDBrowseForm::NewClick()
{
    std::string name, connection;
    // The browser passes itself, so the editor refuses a name the list already holds.
    if (EditDatabaseID(name, connection, m_databaseDir, this))
        insertLine(name + "=" + connection);
}

void TIDBrowseForm::EditClick()
{
    const int row = IDList->currentRow();
    if (row < 0)
        return;
    const std::string line = IDList->item(row)->text().toStdString();
    std::string name = IdOf(line);
    std::string connection = ConnectionOf(line);
    // The old line stays listed while the editor runs, which is why the editor lets its
    // OriginalName pass. Only on OK is the old item removed and the edited line re-inserted,
    // possibly at another row if the name changed.
    if (EditDatabaseID(name, connection, m_databaseDir, this)) {
        // takeItem removes the item and hands it to the caller, so it must be deleted here.
        delete IDList->takeItem(row);
        insertLine(name + "=" + connection);
    }
}

void TIDBrowseForm::RemoveClick()
{
    const int row = IDList->currentRow();
    if (row < 0)
        return;
    delete IDList->takeItem(row);
    // Selection moves to the row above the removed one, or to the new first row when the top row
    // went. Removing row 3 selects row 2, and removing row 0 selects row 0.
    if (IDList->count() > 0)
        IDList->setCurrentRow(row > 0 ? row - 1 : 0);
    else
        IDList->setCurrentRow(-1);
    UpdateButtons();
}

bool BrowseDatabaseIDs(ConnectionHistory& history, std::string& databaseDir)
{
    try {
        TIDBrowseForm form(databaseDir, QApplication::activeWindow());
        std::vector<std::string> lines;
        for (const auto& [id, connection] : history.entries())
            lines.push_back(id + "=" + connection);
        form.setLines(lines);
        // On Cancel the history is left untouched.
        if (form.exec() != QDialog::Accepted)
            return false;
        // The history is rebuilt wholly from the list, so removed lines vanish and the order
        // follows the list's sort.
        history.clear();
        for (const auto& line : form.lines())
            history.append(IdOf(line), ConnectionOf(line));
        return true;
    } catch (const std::exception& e) {
        ShowException(e);
        return false;
    }
}

// ---- editor -------------------------------------------------------------------------------

TIDEditForm::TIDEditForm(std::string& databaseDir, const TIDBrowseForm* browser, QWidget* parent)
    : QDialog(parent)
    , m_browser(browser)
{
    setWindowTitle(QStringLiteral("Edit Database ID"));
    setFixedSize(459, 350);
    auto* namePanel = MakeHeader(this, "Name:", {});
    namePanel->setGeometry(8, 8, 443, 69);
    const QRect na = namePanel->clientArea();
    NameEdit = new QLineEdit(namePanel);
    NameEdit->setGeometry(na.left(), na.top() + 2, 200, 24);
    namePanel->setFocusControl(NameEdit);
    auto* note = new QLabel(QStringLiteral("This is simply a name that you will use to refer to "
                                           "this database in the future."),
        namePanel);
    note->setWordWrap(true);
    note->setGeometry(na.left() + 212, na.top(), na.width() - 218, na.height() - 2);

    auto* sourcePanel = MakeHeader(this, "Data Source:", {});
    sourcePanel->setGeometry(8, 80, 443, 222);
    const QRect sa = sourcePanel->clientArea();
    Source = new TConnectionSource(databaseDir, false, sourcePanel);
    Source->setGeometry(sa.left(), sa.top() + 2, sa.width() - 6, sa.height() - 6);
    Source->setCaptions(
        "File (mdb, accdb, db, dbf, udl, dsn, etc.):", "Connection String (Advanced):");

    const gui::DialogButtonRow buttons = gui::MakeDialogButtonRow(
        this, *this, [this] { OkClick(); }, [] { ShowHelpTopic("OpeningADatabase.html"); });
    buttons.place(459 - 8 - 6, 350 - 25 - 12);
    OkBtn = buttons.ok;
    CancelBtn = buttons.cancel;
    HelpBtn = buttons.help;
    NameEdit->setFocus();
}

void TIDEditForm::OkClick()
{
    // The checks run in order: empty name, DatabaseIdRefusal, unchanged name, taken name. The
    // unchanged-name test must come before IDExists, because while Edit runs the browser still
    // lists the ID being edited and would refuse it.
    const std::string name = NameEdit->text().toStdString();
    if (name.empty())
        ShowAlert(LoadStr(sidDatabaseIdRequired));
    else if (const std::string refusal = DatabaseIdRefusal(name); !refusal.empty())
        ShowAlert(refusal);
    else if (sameText(name, OriginalName))
        accept();
    else if (m_browser && m_browser->IDExists(name))
        ShowAlert(plugin::FormatText(LoadStr(sidDatabaseIdExistsFmt), { name }));
    else
        accept();
    // Runs on every path, so after an alert the author is back in the name box.
    NameEdit->setFocus();
}

bool EditDatabaseID(std::string& name, std::string& connection, std::string& databaseDir,
    const TIDBrowseForm* browser)
{
    try {
        TIDEditForm form(databaseDir, browser, QApplication::activeWindow());
        // OriginalName is empty for New. An empty name is refused before the sameText test, so it
        // never matches there.
        form.OriginalName = name;
        form.NameEdit->setText(QString::fromStdString(name));
        form.Source->SetConnection(connection);
        // On Cancel `name` and `connection` keep the values passed in.
        if (form.exec() != QDialog::Accepted)
            return false;
        name = form.NameEdit->text().toStdString();
        connection = form.Source->GetConnection();
        return true;
    } catch (const std::exception& e) {
        ShowException(e);
        return false;
    }
}

} // namespace omx::editor
