#include "action_editor/connection_wizard_form.h"

#include "action_editor/editor_services.h"
#include "base/text.h"
#include "db/connection_string.h"
#include "db/odbc_sources.h"
#include "gui/dialog_button_row.h"

#include <QApplication>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>

#include <exception>
#include <utility>
#include <vector>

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

// The keys each box reads, without case: the wizard's own, the ODBC ones
// and the OLE DB ones.
enum Box { ServerBox, DatabaseBox, UserBox, PasswordBox, NoBox };
Box boxOfKey(const std::string& key)
{
    static constexpr std::pair<const char*, Box> kKeys[] = {
        { "Server", ServerBox },
        { "Database", DatabaseBox },
        { "Initial Catalog", DatabaseBox },
        { "User", UserBox },
        { "UID", UserBox },
        { "User ID", UserBox },
        { "Password", PasswordBox },
        { "PWD", PasswordBox },
    };
    for (const auto& [k, box] : kKeys)
        if (sameText(trim(key), k))
            return box;
    return NoBox;
}

// Keys of the string the wizard was given that the string it builds does
// not carry over: the driver it names is the installed one.
bool isReplacedKey(const std::string& key)
{
    return sameText(trim(key), "Provider") || sameText(trim(key), "Driver")
        || sameText(trim(key), "DSN");
}

// The registered driver that serves MySQL and MariaDB servers here.
std::string MariaDbDriver()
{
    std::string found;
    for (const db::OdbcDriver& d : db::odbcDrivers())
        if (containsText(d.name, "MariaDB") && (found.empty() || containsText(d.name, "Unicode")))
            found = d.name;
    return found.empty() ? "MariaDB Unicode" : found;
}

// The MySQL wizard's string. The driver of other platforms is not here: the
// string names the installed MariaDB driver, which serves MySQL servers
// too, and keeps what the boxes do not show (a port, say).
std::string MySqlConnection(
    const TConnectionWizardForm& form, const std::vector<db::ConnectionPair>& given)
{
    std::vector<db::ConnectionPair> pairs { { "DRIVER", MariaDbDriver() },
        { "SERVER", form.ServerEdit->text().toStdString() } };
    std::vector<db::ConnectionPair> kept;
    for (const auto& pair : given)
        if (boxOfKey(pair.first) == NoBox && !isReplacedKey(pair.first))
            (sameText(trim(pair.first), "Port") ? pairs : kept).push_back(pair);
    pairs.insert(pairs.end(),
        { { "DATABASE", form.DatabaseEdit->text().toStdString() },
            { "UID", form.UserEdit->text().toStdString() },
            { "PWD", form.PasswordEdit->text().toStdString() } });
    pairs.insert(pairs.end(), kept.begin(), kept.end());
    if (db::connectionValue(pairs, "Option").empty())
        pairs.emplace_back("Option", "3");
    return db::buildConnectionString(pairs);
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
        const auto given = db::parseConnectionString(connection);
        QLineEdit* boxes[]
            = { form.ServerEdit, form.DatabaseEdit, form.UserEdit, form.PasswordEdit };
        bool filled[4] = {};
        for (const auto& [key, value] : given)
            if (const Box box = boxOfKey(key); box != NoBox && !filled[box]) {
                boxes[box]->setText(QString::fromStdString(value));
                filled[box] = true;
            }
        if (form.exec() != QDialog::Accepted)
            return false;
        if (sameText(name, "MySQL"))
            connection = MySqlConnection(form, given);
        return true;
    } catch (const std::exception& e) {
        ShowException(e);
        return false;
    }
}

} // namespace omx::editor
