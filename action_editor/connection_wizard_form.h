#pragma once

// The small dialog behind the connection frame's "MySQL Wizard...": server,
// database, user name and password of a connection string.

#include <QDialog>

#include <string>

class QLineEdit;
class QPushButton;

namespace omx::editor
{

class TConnectionWizardForm : public QDialog
{
public:
    explicit TConnectionWizardForm(QWidget* parent = nullptr);

    QLineEdit* ServerEdit = nullptr;
    QLineEdit* DatabaseEdit = nullptr;
    QLineEdit* UserEdit = nullptr;
    QLineEdit* PasswordEdit = nullptr; // masked
    QPushButton* OkBtn = nullptr;
    QPushButton* CancelBtn = nullptr;
    QPushButton* HelpBtn = nullptr;
};

// Runs the wizard named `name` ("MySQL") on `connection`: its server,
// database, user and password items ("Server", "Database", "User",
// "Password", or their ODBC keys "UID" and "PWD", keys without case) fill
// the boxes, the server box else shows this machine's host name. On OK the
// MySQL wizard replaces `connection` by a string for the installed MariaDB
// ODBC driver (which serves MySQL servers too): DRIVER, SERVER, the given
// PORT, DATABASE, UID and PWD, then the given string's other items and
// Option=3 unless it sets one; each value quoted by the ODBC rule so that
// no box can add a key. Other names leave it. True on OK; errors are shown
// and answer false.
bool RunConnectionWizard(const std::string& name, std::string& connection);

} // namespace omx::editor
