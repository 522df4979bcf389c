/*
 * Builds an ODBC connection string in a fixed-size dialog. A data source or a driver is picked
 * from lists filled from db::odbcDataSources and db::odbcDrivers, and key/value rows are edited in
 * a grid. Picking one proposes keys through setKeys, which keeps values already typed; build joins
 * the choice and the non-empty rows, and updateView shows the result with passwords masked.
 * m_updating silences updateView while the grid is refilled, SetConnection splits an existing
 * string into these parts, and accept checks the string with db::translateConnection before
 * closing.
 */
#include "controls/data_link_dialog.h"

#include "base/text.h"
#include "db/connection.h"
#include "db/connection_string.h"
#include "db/database_error.h"
#include "db/odbc_sources.h"
#include "gui/check_controls.h"
#include "gui/dialog_button_row.h"
#include "gui/guard.h"
#include "gui/message_box.h"

#include <QButtonGroup>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QStyledItemDelegate>
#include <QTableWidget>
#include <QTreeWidget>

#include <exception>
#include <utility>

namespace omx::controls
{

namespace
{

constexpr const char* kMask = db::kPasswordMask;

bool IsPasswordKey(const std::string& key)
{
    return db::isPasswordKey(key);
}

// Shows the values of password rows masked and edits them in a masked box.
class KeyValueDelegate : public QStyledItemDelegate
{
public:
    using QStyledItemDelegate::QStyledItemDelegate;

    // Only non-empty password values are masked, so an empty password cell still reads as empty.
    void initStyleOption(QStyleOptionViewItem* option, const QModelIndex& index) const override
    {
        QStyledItemDelegate::initStyleOption(option, index);
        if (isPassword(index) && !option->text.isEmpty())
            option->text = QString::fromUtf8(kMask);
    }

    // For password rows the base editor is switched to password echo when that editor is a line
    // edit.
    QWidget* createEditor(QWidget* parent, const QStyleOptionViewItem& option,
        const QModelIndex& index) const override
    {
        QWidget* editor = QStyledItemDelegate::createEditor(parent, option, index);
        if (auto* line = qobject_cast<QLineEdit*>(editor); line && isPassword(index))
            line->setEchoMode(QLineEdit::Password);
        return editor;
    }

private:
    // A cell counts as a password when it is in the value column and the key in column 0 of its
    // row is a password key; key cells are never masked.
    static bool isPassword(const QModelIndex& index)
    {
        return index.column() == 1
            && IsPasswordKey(index.sibling(index.row(), 0).data().toString().toStdString());
    }
};

QTreeWidget* MakeList(QWidget* parent, const QString& first, const QString& second)
{
    auto* list = new QTreeWidget(parent);
    list->setColumnCount(2);
    list->setHeaderLabels({ first, second });
    list->setRootIsDecorated(false);
    list->setUniformRowHeights(true);
    list->setAllColumnsShowFocus(true);
    list->header()->setStretchLastSection(true);
    list->setColumnWidth(0, 170);
    return list;
}

// Returns the value of the driver's first attribute that sameText matches to Driver, or empty; the
// constructor stores it on the list item for SelectDriver.
std::string DriverLibrary(const db::OdbcDriver& driver)
{
    for (const auto& [key, value] : driver.attributes)
        if (sameText(key, "Driver"))
            return value;
    return {};
}

std::string AttributeText(const db::OdbcDriver& driver, const char* name)
{
    for (const auto& [key, value] : driver.attributes)
        if (sameText(key, name))
            return value;
    return {};
}

} // namespace

// Chooses the keys by searching the lowercased driver name plus library for family words, and the
// first match in the order checked wins. Driver "SQLite3" with no library gives "sqlite3 ", which
// contains "sqlite", so the only key is Database. Anything unmatched gets Server, Database, UID
// and PWD.
std::vector<std::string> DriverConnectionKeys(
    const std::string& driver, const std::string& driverLibrary)
{
    const std::string family = lowerCase(driver + " " + driverLibrary);
    const auto has = [&](const char* word) { return family.find(word) != std::string::npos; };
    if (has("sqlite"))
        return { "Database" };
    if (has("mdb"))
        return { "DBQ" };
    if (has("psql") || has("postgres") || has("maria") || has("mysql"))
        return { "Server", "Port", "Database", "UID", "PWD" };
    return { "Server", "Database", "UID", "PWD" };
}

TDataLinkDialog::TDataLinkDialog(QWidget* parent, DataLinkServices services)
    : QDialog(parent)
    , m_services(std::move(services))
{
    // The defaults are filled in before anything uses them; the test default calls ShowError,
    // which is set first and so is never empty there.
    if (!m_services.ShowError)
        m_services.ShowError = [](const std::exception& e) {
            gui::ShowMessageBox(e.what(), "ODBC Connection", gui::MessageIcon::Error);
        };
    // The default test opens and closes a throwaway db::Connection and reports a failure through
    // ShowError instead of letting it escape.
    if (!m_services.TestConnection)
        m_services.TestConnection = [this](const std::string& connection) {
            try {
                db::Connection test;
                test.open(connection);
                test.close();
                gui::ShowMessageBox("Test connection successful.", "ODBC Connection",
                    gui::MessageIcon::Information);
            } catch (const std::exception& e) {
                m_services.ShowError(e);
            }
        };
    setWindowTitle(QStringLiteral("ODBC Connection"));
    setFixedSize(520, 560);
    // w equals the fixed width, and every geometry below is laid out from it.
    const int w = 520;

    auto* sourceBtn = new gui::TVelRadioButton(this);
    sourceBtn->setCaption("Use a &data source:");
    sourceBtn->setAutoSize(true);
    sourceBtn->move(12, 10);
    UseDataSource = sourceBtn;
    DataSourceList = MakeList(this, QStringLiteral("Data source"), QStringLiteral("Driver"));
    DataSourceList->setGeometry(30, 32, w - 42, 110);

    auto* driverBtn = new gui::TVelRadioButton(this);
    driverBtn->setCaption("Use a d&river:");
    driverBtn->setAutoSize(true);
    driverBtn->move(12, 152);
    UseDriver = driverBtn;
    DriverList = MakeList(this, QStringLiteral("Driver"), QStringLiteral("Description"));
    DriverList->setGeometry(30, 174, w - 42, 110);
    // The group makes the two radio buttons exclusive.
    auto* group = new QButtonGroup(this);
    group->addButton(UseDataSource);
    group->addButton(UseDriver);
    UseDataSource->setChecked(true);

    auto* keysLabel = new QLabel(QStringLiteral("Connection &keys:"), this);
    keysLabel->setGeometry(12, 294, 200, 18);
    KeyGrid = new QTableWidget(0, 2, this);
    keysLabel->setBuddy(KeyGrid);
    KeyGrid->setHorizontalHeaderLabels({ QStringLiteral("Key"), QStringLiteral("Value") });
    KeyGrid->verticalHeader()->hide();
    KeyGrid->verticalHeader()->setDefaultSectionSize(22);
    KeyGrid->horizontalHeader()->setStretchLastSection(true);
    KeyGrid->setColumnWidth(0, 150);
    // The delegate is parented to the grid, which owns it.
    KeyGrid->setItemDelegate(new KeyValueDelegate(KeyGrid));
    KeyGrid->setGeometry(30, 314, w - 42 - 86, 128);
    AddKeyBtn = new QPushButton(QStringLiteral("&Add"), this);
    AddKeyBtn->setGeometry(w - 12 - 80, 314, 80, 25);
    RemoveKeyBtn = new QPushButton(QStringLiteral("Re&move"), this);
    RemoveKeyBtn->setGeometry(w - 12 - 80, 344, 80, 25);

    auto* viewLabel = new QLabel(QStringLiteral("Connection string:"), this);
    viewLabel->setGeometry(12, 452, 200, 18);
    ConnectionView = new QLineEdit(this);
    ConnectionView->setReadOnly(true);
    ConnectionView->setGeometry(30, 472, w - 42, 24);

    TestBtn = new QPushButton(QStringLiteral("Test Connection"), this);
    OkBtn = new QPushButton(QStringLiteral("OK"), this);
    CancelBtn = new QPushButton(QStringLiteral("Cancel"), this);
    HelpBtn = new QPushButton(QStringLiteral("Help"), this);
    // The buttons sit 14 pixels above the bottom edge (560 - 25 - 14 = 521); OK, Cancel and Help
    // are placed 81 apart from the right, at x 269, 350 and 431.
    const int top = 560 - 25 - 14;
    TestBtn->setGeometry(12, top, 120, 25);
    OkBtn->setGeometry(w - 3 * 81 - 8, top, 75, 25);
    CancelBtn->setGeometry(w - 2 * 81 - 8, top, 75, 25);
    HelpBtn->setGeometry(w - 81 - 8, top, 75, 25);
    OkBtn->setDefault(true);

    for (const auto& source : db::odbcDataSources()) {
        auto* item = new QTreeWidgetItem(DataSourceList);
        item->setText(0, QString::fromStdString(source.name));
        item->setText(1, QString::fromStdString(source.driver));
    }
    for (const auto& driver : db::odbcDrivers()) {
        auto* item = new QTreeWidgetItem(DriverList);
        item->setText(0, QString::fromStdString(driver.name));
        std::string description = AttributeText(driver, "Description");
        item->setText(1, QString::fromStdString(description));
        // The driver's library is kept in the item's UserRole so that SelectDriver can pass it to
        // DriverConnectionKeys.
        item->setData(0, Qt::UserRole, QString::fromStdString(DriverLibrary(driver)));
    }

    // Clicks go through SelectDataSource and SelectDriver using the item's text, the same path
    // SetConnection takes.
    connect(DataSourceList, &QTreeWidget::itemClicked, this, [this](QTreeWidgetItem* item) {
        gui::guarded([&] { SelectDataSource(item->text(0).toStdString()); });
    });
    connect(DriverList, &QTreeWidget::itemClicked, this, [this](QTreeWidgetItem* item) {
        gui::guarded([&] { SelectDriver(item->text(0).toStdString()); });
    });
    connect(UseDataSource, &QRadioButton::clicked, this, [this] { updateView(); });
    connect(UseDriver, &QRadioButton::clicked, this, [this] { updateView(); });
    connect(KeyGrid, &QTableWidget::itemChanged, this, [this] { updateView(); });
    connect(AddKeyBtn, &QPushButton::clicked, this, [this] { AddKey(); });
    connect(RemoveKeyBtn, &QPushButton::clicked, this, [this] { RemoveKey(); });
    connect(TestBtn, &QPushButton::clicked, this, [this] { gui::guarded([&] { Test(); }); });
    connect(OkBtn, &QPushButton::clicked, this, [this] { accept(); });
    connect(CancelBtn, &QPushButton::clicked, this, &QDialog::reject);
    // Help is shown only when a ShowHelp service was given.
    HelpBtn->setVisible(static_cast<bool>(m_services.ShowHelp));
    connect(HelpBtn, &QPushButton::clicked, this, [this] { gui::guarded(m_services.ShowHelp); });
    gui::ConnectHelpKey(*this, HelpBtn);
    updateView();
}

// The item must be both current and selected. SelectDataSource and SelectDriver clear the
// selection first, so a name that is not in the list leaves a current but unselected item and
// yields an empty name.
std::string TDataLinkDialog::selectedName(const QTreeWidget* list) const
{
    const QTreeWidgetItem* item = list->currentItem();
    return item && item->isSelected() ? item->text(0).toStdString() : std::string();
}

void TDataLinkDialog::setKeys(const std::vector<std::string>& keys)
{
    // Values typed so far stay with their keys; rows of other keys that
    // hold a value stay too.
    std::vector<std::pair<std::string, std::string>> rows;
    // Proposed keys come first with empty values. Each old row then fills every proposed key that
    // sameText matches, or is appended if it has a value. For example, keys UID and PWD over rows
    // Server=srv, UID=me and an empty Database give UID=me, an empty PWD, and Server=srv.
    for (const auto& key : keys)
        rows.emplace_back(key, std::string());
    for (int r = 0; r < KeyGrid->rowCount(); ++r) {
        const QTableWidgetItem* k = KeyGrid->item(r, 0);
        const QTableWidgetItem* v = KeyGrid->item(r, 1);
        const std::string key = k ? k->text().toStdString() : std::string();
        const std::string value = v ? v->text().toStdString() : std::string();
        bool placed = false;
        for (auto& row : rows)
            if (sameText(row.first, key)) {
                row.second = value;
                placed = true;
            }
        if (!placed && !value.empty())
            rows.emplace_back(key, value);
    }
    // The grid is refilled with updateView silenced, then rendered once.
    m_updating = true;
    KeyGrid->setRowCount(0);
    for (const auto& [key, value] : rows) {
        const int r = KeyGrid->rowCount();
        KeyGrid->insertRow(r);
        KeyGrid->setItem(r, 0, new QTableWidgetItem(QString::fromStdString(key)));
        KeyGrid->setItem(r, 1, new QTableWidgetItem(QString::fromStdString(value)));
    }
    m_updating = false;
    updateView();
}

void TDataLinkDialog::SetKey(const std::string& key, const std::string& value)
{
    // The first row whose key sameText matches gets the new value; otherwise a new row is
    // appended.
    for (int r = 0; r < KeyGrid->rowCount(); ++r) {
        QTableWidgetItem* k = KeyGrid->item(r, 0);
        if (k && sameText(k->text().toStdString(), key)) {
            KeyGrid->setItem(r, 1, new QTableWidgetItem(QString::fromStdString(value)));
            return;
        }
    }
    const int r = KeyGrid->rowCount();
    m_updating = true;
    KeyGrid->insertRow(r);
    KeyGrid->setItem(r, 0, new QTableWidgetItem(QString::fromStdString(key)));
    m_updating = false;
    KeyGrid->setItem(r, 1, new QTableWidgetItem(QString::fromStdString(value)));
}

// A blank row does not change the string, because build skips rows with empty values, so the view
// is not refreshed here and editing starts on the key cell.
void TDataLinkDialog::AddKey()
{
    const int r = KeyGrid->rowCount();
    m_updating = true;
    KeyGrid->insertRow(r);
    KeyGrid->setItem(r, 0, new QTableWidgetItem());
    KeyGrid->setItem(r, 1, new QTableWidgetItem());
    m_updating = false;
    KeyGrid->setCurrentCell(r, 0);
    KeyGrid->editItem(KeyGrid->item(r, 0));
}

void TDataLinkDialog::RemoveKey()
{
    // currentRow is -1 when there is no current cell, and then nothing is removed.
    const int r = KeyGrid->currentRow();
    if (r >= 0)
        KeyGrid->removeRow(r);
    updateView();
}

void TDataLinkDialog::SelectDataSource(const std::string& name)
{
    // Uses an exact, case-sensitive match on the name column; a data source is offered only the
    // UID and PWD keys.
    const auto found = DataSourceList->findItems(
        QString::fromStdString(name), Qt::MatchFixedString | Qt::MatchCaseSensitive, 0);
    DataSourceList->clearSelection();
    if (!found.isEmpty()) {
        DataSourceList->setCurrentItem(found.front());
        found.front()->setSelected(true);
    }
    UseDataSource->setChecked(true);
    setKeys({ "UID", "PWD" });
}

void TDataLinkDialog::SelectDriver(const std::string& name)
{
    const auto found = DriverList->findItems(
        QString::fromStdString(name), Qt::MatchFixedString | Qt::MatchCaseSensitive, 0);
    DriverList->clearSelection();
    std::string library;
    // A driver not in the list leaves library empty, so DriverConnectionKeys decides by the name
    // alone.
    if (!found.isEmpty()) {
        DriverList->setCurrentItem(found.front());
        found.front()->setSelected(true);
        library = found.front()->data(0, Qt::UserRole).toString().toStdString();
    }
    UseDriver->setChecked(true);
    setKeys(DriverConnectionKeys(name, library));
}

void TDataLinkDialog::SetConnection(const std::string& connection)
{
    m_updating = true;
    KeyGrid->setRowCount(0);
    m_updating = false;
    std::string dsn, driver;
    std::vector<std::pair<std::string, std::string>> rest;
    // The first DSN and the first DRIVER, as sameText matches them, are taken out; later repeats
    // stay as ordinary rows.
    for (const auto& [key, value] : db::parseConnectionString(connection)) {
        if (sameText(key, "DSN") && dsn.empty())
            dsn = value;
        else if (sameText(key, "DRIVER") && driver.empty())
            driver = value;
        else
            rest.emplace_back(key, value);
    }
    // Rows are set before the source or driver is selected, so setKeys keeps their values:
    // "DSN=a;UID=u;PWD=p" ends with rows UID=u and PWD=p, and source a is selected if it is
    // listed. A DRIVER wins over a DSN.
    for (const auto& [key, value] : rest)
        SetKey(key, value);
    if (!driver.empty())
        SelectDriver(driver);
    else if (!dsn.empty())
        SelectDataSource(dsn);
    updateView();
}

std::string TDataLinkDialog::GetConnection() const
{
    return build(false);
}

// Starts with the chosen driver or data source if one is selected, then appends key=value for each
// row that has a value, joined by ';'. A driver name goes inside braces with } doubled, so X}Y
// gives DRIVER={X}}Y}.
std::string TDataLinkDialog::build(bool maskPasswords) const
{
    std::string text;
    if (UseDriver->isChecked()) {
        const std::string name = selectedName(DriverList);
        if (!name.empty())
            text = "DRIVER={" + replaceAll(name, "}", "}}") + "}";
    } else {
        const std::string name = selectedName(DataSourceList);
        if (!name.empty())
            text = "DSN=" + db::quoteConnectionValue(name);
    }
    for (int r = 0; r < KeyGrid->rowCount(); ++r) {
        const QTableWidgetItem* k = KeyGrid->item(r, 0);
        const QTableWidgetItem* v = KeyGrid->item(r, 1);
        const std::string key = k ? k->text().toStdString() : std::string();
        const std::string value = v ? v->text().toStdString() : std::string();
        // Rows with empty values are skipped before the key check, so a blank row never raises an
        // error.
        if (value.empty())
            continue;
        // A key that is empty, contains = ; { or }, or has blanks that trim would remove throws,
        // since the key is written into the string unquoted.
        if (key.empty() || key.find_first_of("=;{}") != std::string::npos || trim(key) != key)
            throw db::DatabaseError(
                "Connection", "The key \"" + key + "\" cannot be used in a connection string.");
        if (!text.empty())
            text += ';';
        // Password values are replaced by the mask only when building for display.
        text += key + "="
            + (maskPasswords && IsPasswordKey(key) ? std::string(kMask)
                                                   : db::quoteConnectionValue(value));
    }
    return text;
}

void TDataLinkDialog::updateView()
{
    if (m_updating)
        return;
    // An invalid key shows the error text in the view in place of a string.
    std::string shown;
    try {
        shown = build(true);
    } catch (const std::exception& e) {
        shown = e.what();
    }
    ConnectionView->setText(QString::fromStdString(shown));
    ConnectionView->setCursorPosition(0);
    TestBtn->setEnabled(!shown.empty());
}

void TDataLinkDialog::Test()
{
    // Tests the unmasked string.
    m_services.TestConnection(GetConnection());
}

void TDataLinkDialog::accept()
{
    // Key errors raised by GetConnection are caught here too; any failure shows the error and
    // keeps the dialog open.
    gui::guarded([&] {
        try {
            db::translateConnection(GetConnection());
        } catch (const std::exception& e) {
            m_services.ShowError(e);
            return;
        }
        QDialog::accept();
    });
}

// connection changes only when the dialog is accepted. An exception while building or filling the
// dialog is shown, falling back to a message box when services has no ShowError, and the function
// returns false.
bool PromptDataSource(QWidget* parent, std::string& connection, const DataLinkServices& services)
{
    try {
        TDataLinkDialog dialog(parent, services);
        dialog.SetConnection(connection);
        if (dialog.exec() != QDialog::Accepted)
            return false;
        connection = dialog.GetConnection();
        return true;
    } catch (const std::exception& e) {
        if (services.ShowError)
            services.ShowError(e);
        else
            gui::ShowMessageBox(e.what(), "ODBC Connection", gui::MessageIcon::Error);
        return false;
    }
}

} // namespace omx::controls
