/*
 * Implements the Database Source block: two radio buttons choose between a file box and a
 * connection-string memo, with browse, file-options, variable, wizard and test buttons around
 * them. SetConnection decides which side a text goes to, and GetConnection reads back whichever
 * side is selected. The memo shows passwords masked: setMemo records the hidden passwords and the
 * mask offsets, and memoConnection reverses the memo layout and puts each password back where its
 * mask still stands. m_settingMemo marks memo changes made by code, so they do not switch the
 * radio buttons. Free helpers cover the memo conversion, ID sorting and checks, the connection
 * test and the data-link services.
 */
#include "action_editor/connection_source.h"

#include "action_editor/connection_history.h"
#include "action_editor/connection_wizard_form.h"
#include "action_editor/editor_connection.h"
#include "action_editor/editor_frame.h"
#include "action_editor/editor_services.h"
#include "action_editor/editor_string_ids.h"
#include "base/string_table.h"
#include "base/text.h"
#include "db/connection_string.h"
#include "gui/check_controls.h"
#include "gui/guard.h"
#include "report/text_utils.h"

#include <QButtonGroup>
#include <QComboBox>
#include <QLineEdit>
#include <QMenu>
#include <QPlainTextEdit>
#include <QPushButton>

#include <algorithm>

namespace omx::editor
{

std::string ConnectionMemoText(const std::string& connection)
{
    std::string out;
    out.reserve(connection.size());
    char closer = 0; // the character that ends the brace or quote we are in
    // Every character is copied except a ";" outside braces or quotes, which becomes one line
    // break, so the length never changes: A=1;B={x;y};C="p;q" becomes three lines, and the ";"
    // inside the braces and quotes stays. Braces do not nest: the first "}" ends the brace, and
    // inside braces a quote has no meaning.
    for (char c : connection) {
        if (closer) {
            if (c == closer)
                closer = 0;
        } else if (c == '{') {
            closer = '}';
        } else if (c == '"') {
            closer = '"';
        } else if (c == ';') {
            out += '\n';
            continue;
        }
        out += c;
    }
    return out;
}

std::string MemoConnection(const std::string& memoText)
{
    // CRLF is replaced first, so it becomes one ";" and not two: "A=1\r\nB=2\n" gives "A=1;B=2;".
    return replaceAll(replaceAll(memoText, "\r\n", ";"), "\n", ";");
}

std::vector<std::string> SortedDatabaseIds(std::vector<std::string> ids)
{
    // stable_sort keeps IDs that are equal without case in their input order, e.g. "b" before "B"
    // when given that way.
    std::stable_sort(ids.begin(), ids.end(),
        [](const std::string& a, const std::string& b) { return lowerCase(a) < lowerCase(b); });
    return ids;
}

bool AcceptDatabaseId(QComboBox* box)
{
    const std::string refusal = DatabaseIdRefusal(box->currentText().toStdString());
    if (refusal.empty())
        return true;
    ShowAlert(refusal);
    box->setFocus();
    return false;
}

bool TestConnection(const std::string& connection)
{
    EditorConnection test;
    if (!test.open(connection, true))
        return false;
    // The connection is closed before the success alert, so it is not held open while the alert
    // waits.
    test.close();
    ShowAlert(LoadStr(sidConnectionTestPassed));
    return true;
}

controls::DataLinkServices EditorDataLinkServices()
{
    controls::DataLinkServices services;
    // The test's result is discarded, because TestConnection shows the outcome itself.
    services.TestConnection = [](const std::string& text) { TestConnection(text); };
    services.ShowError = [](const std::exception& e) { ShowException(e); };
    services.ShowHelp = [] { ShowHelpTopic("OpeningADatabase.html"); };
    return services;
}

bool PromptDataSource(QWidget* parent, std::string& connection)
{
    return controls::PromptDataSource(parent, connection, EditorDataLinkServices());
}

TConnectionSource::TConnectionSource(std::string& databaseDir, bool wizardMenu, QWidget* parent)
    : QWidget(parent)
    , m_databaseDir(databaseDir)
    , m_wizardMenu(wizardMenu)
{
    Filter = DatabaseFilter();
    DialogTitle = LoadStr(sidSelectDatabase);
    auto* fileBtn = new gui::TVelRadioButton(this);
    fileBtn->setCaption("&File (mdb, accdb, db, dbf, udl, dsn, etc.):");
    fileBtn->setAutoSize(true);
    UseFileBtn = fileBtn;
    auto* stringBtn = new gui::TVelRadioButton(this);
    stringBtn->setCaption("&Connection String (Advanced):");
    stringBtn->setAutoSize(true);
    UseConnectStr = stringBtn;
    auto* group = new QButtonGroup(this);
    group->addButton(UseFileBtn);
    group->addButton(UseConnectStr);
    // The file side is selected until SetConnection runs or the author types.
    UseFileBtn->setChecked(true);

    FileEdit = new QLineEdit(this);
    BrowseButton
        = MakeGlyphButton(this, ButtonGlyph::Browse, "Select a file", [this] { Browse(); });
    FileOpBtn = MakeGlyphButton(
        this, ButtonGlyph::FileOptions, "Advanced file options", [this] { FileOptions(); });
    FileVarBtn = MakeGlyphButton(
        this, ButtonGlyph::Variable, "Insert variable", [this] { InsertVariable(FileEdit); });
    ConnectEdit = new QPlainTextEdit(this);
    ConnectEdit->setLineWrapMode(QPlainTextEdit::NoWrap);
    ConnectEdit->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    ConnectEdit->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    ConnectVarBtn = MakeGlyphButton(
        this, ButtonGlyph::Variable, "Insert variable", [this] { InsertVariable(ConnectEdit); });
    WizardBtn = new QPushButton(m_wizardMenu ? QStringLiteral("Connection String Wizards")
                                             : QStringLiteral("Connection String Wizard..."),
        this);
    TestBtn = new QPushButton(QStringLiteral("Test Connection"), this);
    // Test starts disabled to match the checked file button; selectFile keeps the two in step from
    // then on.
    TestBtn->setEnabled(false);

    WizardsMenu = new QMenu(this);
    WizardsMenu->addAction(QStringLiteral("MySQL Wizard..."), this,
        [this] { gui::guarded([&] { RunMySqlWizard(); }); });
    WizardsMenu->addAction(QStringLiteral("Advanced Connection Wizard..."), this,
        [this] { gui::guarded([&] { RunDataLink(); }); });

    // textEdited fires only for the author's edits and not for setText, so Browse, FileOptions and
    // SetConnection select the file side themselves.
    connect(FileEdit, &QLineEdit::textEdited, this, [this] { selectFile(true); });
    // textChanged also fires for setPlainText, so the m_settingMemo guard stops setMemo from
    // selecting the connection-string side.
    connect(ConnectEdit, &QPlainTextEdit::textChanged, this, [this] {
        if (!m_settingMemo)
            selectFile(false);
    });
    connect(UseFileBtn, &QRadioButton::clicked, this, [this] { selectFile(true); });
    connect(UseConnectStr, &QRadioButton::clicked, this, [this] { selectFile(false); });
    connect(WizardBtn, &QPushButton::clicked, this, [this] {
        gui::guarded([&] {
            if (m_wizardMenu)
                ShowWizardsMenu();
            else
                RunDataLink();
        });
    });
    connect(TestBtn, &QPushButton::clicked, this, [this] { gui::guarded([&] { Test(); }); });
}

void TConnectionSource::selectFile(bool file)
{
    (file ? UseFileBtn : UseConnectStr)->setChecked(true);
    // Test is offered only for a connection string.
    TestBtn->setEnabled(!file);
}

bool TConnectionSource::usesConnectionString() const
{
    return UseConnectStr->isChecked();
}

void TConnectionSource::setCaptions(const std::string& file, const std::string& connectionString)
{
    // These casts hold because the constructor created both buttons as TVelRadioButton.
    static_cast<gui::TVelRadioButton*>(UseFileBtn)->setCaption(file);
    static_cast<gui::TVelRadioButton*>(UseConnectStr)->setCaption(connectionString);
    arrange();
}

void TConnectionSource::setMemo(const std::string& connection)
{
    // The password is shown masked and put back when the memo is read.
    std::vector<std::size_t> maskOffsets;
    // HidePasswords fills m_hiddenPasswords and maskOffsets, which locate each mask in `shown`.
    const std::string shown = db::HidePasswords(connection, m_hiddenPasswords, &maskOffsets);
    m_settingMemo = true;
    // The memo's text has the length of the connection's: a ";" between
    // items becomes one line break.
    ConnectEdit->setPlainText(QString::fromStdString(ConnectionMemoText(shown)));
    // The offsets still fit the memo because ConnectionMemoText keeps the length; m_masks then
    // tracks them as the text is edited.
    m_masks.follow(ConnectEdit->document(), maskOffsets, db::kPasswordMask);
    m_settingMemo = false;
}

std::string TConnectionSource::memoConnection() const
{
    // Line breaks become ";" again, then passwords are restored only at the masks m_masks reports
    // as still placed; a deleted or overtyped mask drops its password.
    return db::RevealPasswords(MemoConnection(ConnectEdit->toPlainText().toStdString()),
        m_hiddenPasswords, m_masks.placed());
}

void TConnectionSource::SetConnection(const std::string& text)
{
    // The other side is cleared, so switching buttons afterwards does not bring back an older
    // text.
    if (report::IsConnectionString(text)) {
        FileEdit->clear();
        setMemo(text);
        selectFile(false);
    } else {
        setMemo({});
        FileEdit->setText(QString::fromStdString(text));
        selectFile(true);
    }
}

std::string TConnectionSource::GetConnection() const
{
    if (usesConnectionString())
        return memoConnection();
    return FileEdit->text().toStdString();
}

void TConnectionSource::Browse()
{
    std::string file;
    // Works on a copy of the folder: the shared start folder changes only when a file was actually
    // chosen.
    std::string folder = m_databaseDir;
    if (BrowseForFile(DialogTitle, file, folder, Filter)) {
        m_databaseDir = folder;
        FileEdit->setText(QString::fromStdString(file));
        selectFile(true);
    }
}

void TConnectionSource::FileOptions()
{
    std::string file = FileEdit->text().toStdString();
    if (FileOptionsDialog(file, m_databaseDir, Filter, true, false)) {
        FileEdit->setText(QString::fromStdString(file));
        selectFile(true);
    }
}

void TConnectionSource::ShowWizardsMenu()
{
    WizardsMenu->popup(WizardBtn->mapToGlobal(QPoint(0, WizardBtn->height())));
}

void TConnectionSource::RunMySqlWizard()
{
    // Both wizards start from the memo's connection, even when the file side is selected.
    std::string connection = memoConnection();
    if (RunConnectionWizard("MySQL", connection)) {
        setMemo(connection);
        selectFile(false);
    }
}

void TConnectionSource::RunDataLink()
{
    std::string connection = memoConnection();
    if (PromptDataSource(this, connection)) {
        setMemo(connection);
        selectFile(false);
    }
}

void TConnectionSource::Test()
{
    // This always tests the memo, and the button is enabled only while the connection-string side
    // is selected.
    TestConnection(memoConnection());
}

void TConnectionSource::resizeEvent(QResizeEvent* event)
{
    QWidget::resizeEvent(event);
    arrange();
}

void TConnectionSource::arrange()
{
    const int w = width();
    const int h = height();
    UseFileBtn->move(0, 0);
    const int fileTop = UseFileBtn->height() + 2;
    FileVarBtn->move(w - FileVarBtn->width(), fileTop + 1);
    FileOpBtn->move(FileVarBtn->x() - FileOpBtn->width() - 1, fileTop + 1);
    BrowseButton->move(FileOpBtn->x() - BrowseButton->width() - 6, fileTop + 1);
    // Buttons are placed leftward from the right edge and the file box fills the space from x 16
    // to 3 pixels left of Browse: at width 400 with 24-wide buttons, Variable sits at 376, options
    // at 351, Browse at 321, and the box is 302 wide.
    FileEdit->setGeometry(16, fileTop, BrowseButton->x() - 16 - 3, 24);
    UseConnectStr->move(0, fileTop + 32);
    const int memoTop = UseConnectStr->y() + UseConnectStr->height() + 2;
    const int buttonTop = h - 27;
    ConnectVarBtn->move(w - ConnectVarBtn->width(), memoTop + 1);
    ConnectEdit->setGeometry(
        16, memoTop, ConnectVarBtn->x() - 16 - 3, std::max(40, buttonTop - memoTop - 8));
    TestBtn->setGeometry(w - 120, buttonTop, 120, 27);
    // The 180-wide wizard button sits 6 pixels left of the 120-wide Test button at the bottom
    // right.
    WizardBtn->setGeometry(TestBtn->x() - 6 - 180, buttonTop, 180, 27);
}

} // namespace omx::editor
