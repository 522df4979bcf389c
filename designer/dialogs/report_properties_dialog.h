#pragma once

// Report Properties: the report's printer, whether that printer is chosen
// when the report is loaded, and the database source the designer lays the
// report out and tests it with (a database file or a connection string,
// also one of the Database IDs the action editor remembers). The password
// of a connection string is shown masked and kept aside while the dialog
// is open.

#include "base/database_id_history.h"

#include <QDialog>

#include "gui/password_masks.h"

#include <string>
#include <utility>
#include <vector>

class QCheckBox;
class QComboBox;
class QLineEdit;
class QMenu;
class QPlainTextEdit;
class QPushButton;
class QRadioButton;

namespace omx
{
class DataProtector;
class SettingsStore;
} // namespace omx

namespace omx::designer
{

class TfrDocOptForm : public QDialog
{
public:
    explicit TfrDocOptForm(QWidget* parent = nullptr);

    void LoadConnectionHistory(const SettingsStore& store, const DataProtector& protector);
    void ShowConnection(const std::string& text);
    std::string BuildConnection() const;
    // False, after the message, when the built text holds Tessary variables.
    bool ValidateConnection();
    void Browse();
    void TestConnection();
    void Wizard();

    std::vector<DatabaseIdEntry> DatabaseIds;
    std::vector<std::string> HiddenPasswords; // masked in the string box
    gui::PasswordMasks Masks; // where each stands as the author edits
    std::string ReportFileName; // for %SOURCEDIR%

    QComboBox* PrinterList;
    QCheckBox* SelectPrinterBox;
    QRadioButton* FileOption;
    QLineEdit* FileBox;
    QPushButton* BrowseButton;
    QRadioButton* StringOption;
    QPlainTextEdit* StringBox;
    QPushButton* WizardButton;
    QPushButton* TestButton;
    QPushButton* ImportButton;
    QMenu* ImportMenu;

private:
    bool m_loading = false;
};

struct ReportPropertiesSettings {
    std::string Connection; // file name or connection string
    int PrinterIndex = 0;
    int PrinterFlag = 0; // 0: the report's printer is selected when it loads
    std::string ReportFileName;
};

// True on OK. The connection comes back as it came in when the author did
// not change the source.
bool ShowReportProperties(ReportPropertiesSettings& values, QWidget* parent = nullptr);

} // namespace omx::designer
