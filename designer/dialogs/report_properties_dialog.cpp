/*
 * Report Properties dialog (TfrDocOptForm) and ShowReportProperties, which copies
 * ReportPropertiesSettings into it and back. The database source is either a file, turned into a
 * connection string on build, or a connection string shown one part per line with passwords
 * masked. ShowConnection and BuildConnection convert between those two shapes, sharing
 * HiddenPasswords and Masks; Test Connection, the wizard and OK validation all start from the
 * built or revealed text. A history menu, filled by LoadConnectionHistory, loads earlier database
 * IDs into the form.
 */
#include "designer/dialogs/report_properties_dialog.h"

#include "base/data_protection.h"
#include "base/settings_store.h"
#include "base/text.h"
#include "controls/data_link_dialog.h"
#include "db/connection.h"
#include "db/connection_string.h"
#include "designer/dialogs/dialog_services.h"
#include "designer/widgets/ask_user_dialog.h"
#include "designer/widgets/error_display.h"
#include "gui/guard.h"
#include "gui/help_box.h"
#include "gui/wait_cursor.h"
#include "report/data_source.h"
#include "report/printer.h"
#include "report/text_utils.h"

#include <QCheckBox>
#include <QComboBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QVBoxLayout>

namespace omx::designer
{
namespace
{

// An empty `from` returns the text as is; otherwise find would match at every position forever.
std::string replaceAll(std::string text, const std::string& from, const std::string& to)
{
    if (from.empty())
        return text;
    std::size_t pos = 0;
    while ((pos = text.find(from, pos)) != std::string::npos) {
        text.replace(pos, from.size(), to);
        // The search resumes after the inserted text, so a `to` that contains `from` is not
        // rescanned: "a;b" with ";" to "\n" gives "a\nb" in one pass.
        pos += to.size();
    }
    return text;
}

} // namespace

TfrDocOptForm::TfrDocOptForm(QWidget* parent)
    : QDialog(parent)
{
    setWindowTitle(tr("Report Properties"));
    auto* layout = new QVBoxLayout(this);

    auto* printer = new QGroupBox(tr("&Printer:"), this);
    auto* printerLayout = new QVBoxLayout(printer);
    PrinterList = new QComboBox(printer);
    PrinterList->setObjectName("Printer");
    PrinterList->setMaxVisibleItems(12);
    SelectPrinterBox = new QCheckBox(tr("Select when report is loaded"), printer);
    SelectPrinterBox->setObjectName("SelectPrinter");
    printerLayout->addWidget(PrinterList);
    printerLayout->addWidget(SelectPrinterBox);
    layout->addWidget(printer);

    auto* source = new QGroupBox(tr("Database Source:"), this);
    auto* grid = new QGridLayout(source);
    FileOption = new QRadioButton(tr("&File (mdb, accdb, db, dbf, udl, dsn, etc.):"), source);
    FileOption->setObjectName("FileOption");
    FileOption->setChecked(true);
    FileBox = new QLineEdit(source);
    FileBox->setObjectName("File");
    BrowseButton = new QPushButton(tr("..."), source);
    BrowseButton->setObjectName("Browse");
    BrowseButton->setToolTip(tr("Select a file"));
    BrowseButton->setFixedWidth(30);
    StringOption = new QRadioButton(tr("&Connection String (Advanced):"), source);
    StringOption->setObjectName("StringOption");
    StringBox = new QPlainTextEdit(source);
    StringBox->setObjectName("ConnectionString");
    StringBox->setLineWrapMode(QPlainTextEdit::NoWrap);
    StringBox->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    StringBox->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    StringBox->setMinimumHeight(90);
    WizardButton = new QPushButton(tr("Advanced Connection Wizard..."), source);
    WizardButton->setObjectName("Wizard");
    TestButton = new QPushButton(tr("Test Connection"), source);
    TestButton->setObjectName("Test");
    // Test starts disabled and is enabled only while Connection String is checked, through the
    // toggled connection below.
    TestButton->setEnabled(false);
    ImportButton = new QPushButton(tr("Import Database ID"), source);
    ImportButton->setObjectName("Import");
    ImportButton->setToolTip(tr("Import database ID from Ombrexa"));
    ImportButton->setFlat(true);
    ImportButton->setCursor(Qt::PointingHandCursor);
    ImportButton->setStyleSheet(
        "QPushButton { color: blue; border: none; text-decoration: underline; }"
        "QPushButton:hover { color: red; }");
    ImportMenu = new QMenu(this);
    grid->addWidget(FileOption, 0, 0, 1, 3);
    grid->addWidget(FileBox, 1, 0, 1, 2);
    grid->addWidget(BrowseButton, 1, 2);
    grid->addWidget(StringOption, 2, 0, 1, 2);
    grid->addWidget(ImportButton, 2, 2, Qt::AlignRight);
    grid->addWidget(StringBox, 3, 0, 1, 3);
    auto* stringButtons = new QHBoxLayout;
    stringButtons->addWidget(WizardButton);
    stringButtons->addWidget(TestButton);
    stringButtons->addStretch(1);
    grid->addLayout(stringButtons, 4, 0, 1, 3);
    grid->setColumnStretch(1, 1);
    layout->addWidget(source, 1);

    auto* help = new gui::TTessaryHelpBox(this);
    help->setCaption("Database Source");
    auto* helpText
        = new QLabel(tr("The database source specified here is used for layout design and "
                        "testing purposes only. This represents the location of the "
                        "database on your development PC and may be different than the "
                        "one used by your Tessary application."),
            help);
    helpText->setWordWrap(true);
    auto* helpLayout = new QVBoxLayout(help);
    const QRect client = help->clientArea();
    helpLayout->setContentsMargins(client.left() + 4, client.top() + 2, 6, 4);
    helpLayout->addWidget(helpText);
    help->setMinimumHeight(80);
    layout->addWidget(help);
    layout->addLayout(MakeDialogButtons(*this, "TheFilemenu.html#ReportProperties", [this] {
        return ValidateConnection();
    }).layout);

    connect(StringOption, &QRadioButton::toggled, this,
        [this](bool on) { TestButton->setEnabled(on); });
    // textEdited fires for typing only, so setText in Browse or ShowConnection does not trigger
    // it.
    connect(FileBox, &QLineEdit::textEdited, this, [this] { FileOption->setChecked(true); });
    // textChanged also fires on setPlainText and clear; m_loading keeps those from checking
    // Connection String while ShowConnection fills the form.
    connect(StringBox, &QPlainTextEdit::textChanged, this, [this] {
        if (!m_loading)
            StringOption->setChecked(true);
    });
    connect(
        BrowseButton, &QPushButton::clicked, this, [this] { gui::guarded([this] { Browse(); }); });
    connect(TestButton, &QPushButton::clicked, this,
        [this] { gui::guarded([this] { TestConnection(); }); });
    connect(
        WizardButton, &QPushButton::clicked, this, [this] { gui::guarded([this] { Wizard(); }); });
    // The history menu opens just below the link-styled button.
    connect(ImportButton, &QPushButton::clicked, this, [this] {
        ImportMenu->popup(ImportButton->mapToGlobal(QPoint(0, ImportButton->height())));
    });
    resize(470, 520);
}

void TfrDocOptForm::LoadConnectionHistory(
    const SettingsStore& store, const DataProtector& protector)
{
    // Each entry pairs a menu caption (first) with its connection text (second).
    DatabaseIds = ReadDatabaseIdHistory(store, protector);
    ImportMenu->clear();
    for (std::size_t i = 0; i < DatabaseIds.size(); ++i) {
        QAction* a = ImportMenu->addAction(QString::fromStdString(DatabaseIds[i].first));
        // Each action captures its index, so DatabaseIds must not be replaced without rebuilding
        // the menu, as this method does.
        connect(a, &QAction::triggered, this,
            [this, i] { gui::guarded([&] { ShowConnection(DatabaseIds[i].second); }); });
    }
    // The Import link is shown only when there is history.
    ImportButton->setVisible(!DatabaseIds.empty());
}

void TfrDocOptForm::ShowConnection(const std::string& text)
{
    // Without this flag, StringBox->clear() in the file branch would check Connection String.
    m_loading = true;
    HiddenPasswords.clear();
    Masks.clear();
    if (report::IsConnectionString(text)) {
        FileBox->clear();
        // Every password is shown masked and put back in order when built.
        std::vector<std::size_t> maskOffsets;
        const std::string shown
            = replaceAll(db::HidePasswords(text, HiddenPasswords, &maskOffsets), ";", "\n");
        StringBox->setPlainText(QString::fromStdString(shown));
        // Masks tracks where each mask sits as the author edits, so BuildConnection can pass the
        // masks' current places to RevealPasswords.
        Masks.follow(StringBox->document(), maskOffsets, db::kPasswordMask);
        StringOption->setChecked(true);
        StringBox->setFocus();
    } else {
        StringBox->clear();
        FileBox->setText(QString::fromStdString(text));
        FileOption->setChecked(true);
        FileBox->setFocus();
    }
    m_loading = false;
}

std::string TfrDocOptForm::BuildConnection() const
{
    if (StringOption->isChecked()) {
        std::string text = db::RevealPasswords(
            StringBox->toPlainText().toStdString(), HiddenPasswords, Masks.placed());
        // "\r\n" is replaced first, so a Windows line break becomes one ";", not two.
        text = replaceAll(text, "\r\n", ";");
        text = replaceAll(text, "\n", ";");
        return text;
    }
    // With File checked, the file path is turned into a connection string.
    return report::ConnectionStringForFile(FileBox->text().toStdString());
}

bool TfrDocOptForm::ValidateConnection()
{
    const std::string text = BuildConnection();
    // Text with both '[' and ']' anywhere is rejected; OK and Test share this check.
    if (text.find('[') != std::string::npos && text.find(']') != std::string::npos) {
        ShowReportMessage("It appears that your connection string contains Tessary variables.|"
                          "Since this isn't Tessary, it's not posible to use variables here.|"
                          "You will need to repace your variables with literal text in order|"
                          "to connect to the database.");
        return false;
    }
    return true;
}

void TfrDocOptForm::Browse()
{
    const std::string current = FileBox->text().toStdString();
    // Browsing starts in the current file's folder, or in the remembered database folder when the
    // box is empty.
    const std::string folder = current.empty() ? DialogServices().DatabaseDir : FolderOf(current);
    const std::string file = ChooseOpenFile(this, tr("Open").toStdString(), folder,
        "Databases|" + db::databaseFilePatterns()
            + "|Microsoft Data Link Files|*.udl|ODBC DSN Files|*.dsn|All Files|*.*");
    if (file.empty())
        return;
    DialogServices().DatabaseDir = FolderOf(file);
    FileBox->setText(QString::fromStdString(file));
    FileOption->setChecked(true);
}

namespace
{

// Opens the connection once and closes it again, and says how it went.
void TestOpen(const std::string& text)
{
    bool connected = false;
    // Empty text is reported as invalid without trying to open it.
    if (!text.empty()) {
        gui::WaitCursor wait;
        try {
            db::Connection connection;
            connection.open(text);
            // An open that throws nothing but leaves the connection closed also reports invalid.
            connected = connection.isOpen();
            connection.close();
        } catch (const std::exception& e) {
            // The cursor is restored before each message, so no message appears under the wait
            // cursor.
            wait.restore();
            ShowReportMessage(DatabaseErrorText(e));
            return;
        }
        wait.restore();
    }
    ShowReportMessage(connected ? "Test connection successful." : "Invalid connection string.");
}

} // namespace

void TfrDocOptForm::TestConnection()
{
    if (!ValidateConnection())
        return;
    // The text is validated unexpanded, then the source folder is expanded relative to the report
    // file and the report folder. A file path is turned into a connection string only after that
    // expansion.
    std::string text
        = report::ExpandSourceDir(BuildConnection(), ReportFileName, DialogServices().ReportDir);
    if (!report::IsConnectionString(text))
        text = report::ConnectionStringForFile(text);
    TestOpen(text);
}

void TfrDocOptForm::Wizard()
{
    // The wizard always starts from the connection string box, revealed and joined like
    // BuildConnection, even while File is checked.
    std::string text = db::RevealPasswords(
        StringBox->toPlainText().toStdString(), HiddenPasswords, Masks.placed());
    text = replaceAll(replaceAll(text, "\r\n", ";"), "\n", ";");
    text = report::ExpandSourceDir(text, ReportFileName, DialogServices().ReportDir);
    // The data-link dialog the action editor shows too; its test and errors
    // speak as this dialog's do.
    controls::DataLinkServices services;
    services.TestConnection = TestOpen;
    services.ShowError = [](const std::exception& e) { ShowReportMessage(DatabaseErrorText(e)); };
    // A help button is offered only when the dialog services provide help.
    if (DialogServices().ShowHelp)
        services.ShowHelp = [] { DialogServices().ShowHelp("OpeningADatabase.html"); };
    controls::TDataLinkDialog dialog(this, services);
    dialog.SetConnection(text);
    if (RunDialog(dialog) != QDialog::Accepted)
        return;
    const std::string result = dialog.GetConnection();
    // An empty result is ignored; otherwise ShowConnection picks the file or string form by the
    // text the wizard returns.
    if (!result.empty())
        ShowConnection(result);
}

bool ShowReportProperties(ReportPropertiesSettings& values, QWidget* parent)
{
    try {
        TfrDocOptForm form(parent);
        form.ReportFileName = values.ReportFileName;
        form.LoadConnectionHistory(SettingsStore(), DataProtector());
        form.ShowConnection(values.Connection);
        for (const std::string& name : report::ReportPrinter().Printers)
            form.PrinterList->addItem(QString::fromStdString(name));
        form.PrinterList->setCurrentIndex(values.PrinterIndex);
        // PrinterFlag 0 shows as checked.
        form.SelectPrinterBox->setChecked(values.PrinterFlag == 0);
        const bool selectShown = form.SelectPrinterBox->isChecked();
        // A file answers the connection string built for it; a connection
        // string the author left as shown keeps the incoming text.
        const std::string builtShown = form.BuildConnection();
        if (RunDialog(form) != QDialog::Accepted)
            return false;
        const std::string built = form.BuildConnection();
        // With File checked, the built string is always written, since it can differ from the
        // incoming text, such as a bare path. A connection string is written only when its built
        // form changed.
        if (form.FileOption->isChecked() || built != builtShown)
            values.Connection = built;
        // An empty printer list gives index -1, which leaves the stored index alone.
        if (form.PrinterList->currentIndex() >= 0)
            values.PrinterIndex = form.PrinterList->currentIndex();
        // The flag is written only when the box changed, so a nonzero flag other than 1 survives
        // an unchanged box.
        if (form.SelectPrinterBox->isChecked() != selectShown)
            values.PrinterFlag = form.SelectPrinterBox->isChecked() ? 0 : 1;
        return true;
    } catch (const std::exception& e) {
        ShowDatabaseError(e);
        return false;
    }
}

} // namespace omx::designer
