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

// Runs the wizard named `name` ("MySQL") on `connection`: its "Server",
// "Database", "User" and "Password" items (keys without case) fill the
// boxes, the server box else shows this machine's host name. On OK the
// MySQL wizard replaces `connection` by the MySQL ODBC string built from the
// boxes, each value quoted by the ODBC rule so that no box can add a key;
// other names leave it. True on OK; errors are shown and answer false.
bool RunConnectionWizard(const std::string& name, std::string& connection);

} // namespace omx::editor
