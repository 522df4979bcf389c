#pragma once

// The data-link dialog: our own dialog over unixODBC in which an author
// picks a registered data source or an installed driver, fills the
// connection keys (the driver's usual keys are offered) and tests the
// connection. The connection string it builds writes every value by the
// ODBC quoting rule, so no value can add a key, and it is checked as the
// data layer checks a connection before it opens (no driver library by
// path, no option that loads code) before the dialog closes with OK. The
// action editor and the designer's Report Properties both show it; what
// differs between them (how a test connection reports, how errors show,
// which help topic opens) comes in with DataLinkServices.

#include <QDialog>

#include <exception>
#include <functional>
#include <string>
#include <vector>

class QLineEdit;
class QPushButton;
class QRadioButton;
class QTableWidget;
class QTreeWidget;

namespace omx::controls
{

struct DataLinkServices {
    // Opens the connection once and reports how it went (default: a plain
    // open and close, with a message either way).
    std::function<void(const std::string& connection)> TestConnection;
    // Shows an error (default: a message box with its text).
    std::function<void(const std::exception&)> ShowError;
    // Opens the dialog's help; the Help button is hidden while this is empty.
    std::function<void()> ShowHelp;
};

class TDataLinkDialog : public QDialog
{
public:
    explicit TDataLinkDialog(QWidget* parent = nullptr, DataLinkServices services = {});

    // Shows `connection`: its DSN or DRIVER selects the list entry, its
    // other items become key rows.
    void SetConnection(const std::string& connection);
    // "DSN=name" or "DRIVER={name}", then each key row with a value, values
    // quoted by the ODBC rule. Raises DatabaseError (source "Connection")
    // for a key that is empty or holds "=", ";", braces or blanks at its ends.
    std::string GetConnection() const;

    // A data source (by name) or a driver (by name) chosen: the key rows
    // become the keys it needs, keeping the values already typed.
    void SelectDataSource(const std::string& name);
    void SelectDriver(const std::string& name);
    // Sets (or adds) the value of a key row.
    void SetKey(const std::string& key, const std::string& value);
    void AddKey();
    void RemoveKey();
    void Test();
    // OK: the connection is built and checked; a failure is shown and the
    // dialog stays open.
    void accept() override;

    QRadioButton* UseDataSource = nullptr;
    QTreeWidget* DataSourceList = nullptr;
    QRadioButton* UseDriver = nullptr;
    QTreeWidget* DriverList = nullptr;
    QTableWidget* KeyGrid = nullptr;
    QPushButton* AddKeyBtn = nullptr;
    QPushButton* RemoveKeyBtn = nullptr;
    QLineEdit* ConnectionView = nullptr; // the string built, password masked
    QPushButton* TestBtn = nullptr;
    QPushButton* OkBtn = nullptr;
    QPushButton* CancelBtn = nullptr;
    QPushButton* HelpBtn = nullptr;

private:
    std::string build(bool maskPasswords) const;
    void setKeys(const std::vector<std::string>& keys);
    void updateView();
    std::string selectedName(const QTreeWidget* list) const;

    DataLinkServices m_services;
    bool m_updating = false;
};

// The keys a connection through `driver` usually needs (the driver's name
// and its "Driver" attribute tell its family): PostgreSQL, MariaDB and
// MySQL: Server, Port, Database, UID, PWD; SQLite: Database; Access files
// (mdbtools): DBQ; others: Server, Database, UID, PWD.
std::vector<std::string> DriverConnectionKeys(
    const std::string& driver, const std::string& driverLibrary);

// Runs the dialog on `connection`, parented to `parent`; on OK `connection`
// takes the string built and the answer is true. Errors are shown and
// answer false.
bool PromptDataSource(
    QWidget* parent, std::string& connection, const DataLinkServices& services = {});

} // namespace omx::controls
