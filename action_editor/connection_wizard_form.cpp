#include "action_editor/connection_wizard_form.h"

#include "action_editor/editor_services.h"
#include "base/text.h"
#include "db/connection_string.h"
#include "gui/dialog_button_row.h"

#include <QApplication>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>

#include <exception>

#include <unistd.h>

namespace omx::editor
{

namespace
{

std::string LocalHostName()
{
    char name[256] = {};
    if (::gethostname(name, sizeof name - 1) != 0 || !name[0])
        return "localhost";
    return name;
}

} // namespace

TConnectionWizardForm::TConnectionWizardForm(QWidget* parent)
    : QDialog(parent)
{
    setWindowTitle(QStringLiteral("Connection Wizard"));
    setFixedSize(303, 302);
    const char* captions[] = { "Server:", "Database:", "User Name:", "Password:" };
    QLineEdit** boxes[] = { &ServerEdit, &DatabaseEdit, &UserEdit, &PasswordEdit };
    for (int i = 0; i < 4; ++i) {
        auto* label = new QLabel(QString::fromUtf8(captions[i]), this);
        label->setGeometry(16, 16 + i * 56, 270, 16);
        *boxes[i] = new QLineEdit(this);
        (*boxes[i])->setGeometry(16, 34 + i * 56, 270, 24);
        label->setBuddy(*boxes[i]);
    }
    PasswordEdit->setEchoMode(QLineEdit::Password);
    const gui::DialogButtonRow buttons
        = gui::MakeDialogButtonRow(this, *this, {}, [] { ShowHelpTopic("OpeningADatabase.html"); });
    buttons.place(303 - 4 - 5, 302 - 25 - 14, 80);
    OkBtn = buttons.ok;
    CancelBtn = buttons.cancel;
    HelpBtn = buttons.help;
}

bool RunConnectionWizard(const std::string& name, std::string& connection)
{
    try {
        TConnectionWizardForm form(QApplication::activeWindow());
        form.setWindowTitle(QString::fromStdString(name + " Connection Wizard"));
        form.ServerEdit->setText(QString::fromStdString(LocalHostName()));
        for (const auto& [key, value] : db::parseConnectionString(connection)) {
            const QString v = QString::fromStdString(value);
            if (sameText(key, "Server"))
                form.ServerEdit->setText(v);
            else if (sameText(key, "Database"))
                form.DatabaseEdit->setText(v);
            else if (sameText(key, "User"))
                form.UserEdit->setText(v);
            else if (sameText(key, "Password"))
                form.PasswordEdit->setText(v);
        }
        if (form.exec() != QDialog::Accepted)
            return false;
        if (sameText(name, "MySQL")) {
            connection = "Provider=MSDASQL.1;Driver={MySQL ODBC 3.51 Driver};"
                + db::buildConnectionString({
                    { "Server", form.ServerEdit->text().toStdString() },
                    { "Database", form.DatabaseEdit->text().toStdString() },
                    { "User", form.UserEdit->text().toStdString() },
                    { "Password", form.PasswordEdit->text().toStdString() },
                    { "Option", "3" },
                });
        }
        return true;
    } catch (const std::exception& e) {
        ShowException(e);
        return false;
    }
}

} // namespace omx::editor
