/*
 * Builds the first editing frame for opening an Access database: a Database ID combo with its
 * note, a file row with browse, file-options and insert-variable buttons, and a masked password
 * row with its own variable button. open() hands the stored parameter texts to Init, which fills
 * the combo from the Access entries of the session history and sets the three fields. texts()
 * packs them back in the same order. Picking an ID in the combo calls DatabaseSelected, which
 * copies that history entry's file, or its parsed connection string, into the fields. arrange()
 * stacks the sections at fixed heights.
 */
#include "action_editor/access_connect_frame.h"

#include "action_editor/connection_source.h"
#include "action_editor/database_id_panel.h"
#include "action_editor/editor_connection.h"
#include "action_editor/editor_services.h"
#include "action_editor/editor_string_ids.h"
#include "base/string_table.h"
#include "gui/head_panel.h"
#include "gui/list_controls.h"
#include "report/text_utils.h"

#include <QLabel>
#include <QLineEdit>

namespace omx::editor
{

namespace
{

// Height of the Database ID section; the file and password rows start below it.
constexpr int kIdHeight = 69;
// Height of each of the file and password rows.
constexpr int kRowHeight = 58;

} // namespace

TAccessConnectFrame::TAccessConnectFrame(FrameHost& host, const FrameSpec& spec, QWidget* parent)
    : TEditorFrame(host, spec, parent)
{
    // 69 + 2 * 58 + 8 = 193: the ID section, both rows, the two 3-pixel gaps that arrange() leaves
    // between sections, and 2 spare pixels under the password row.
    setDesignSize(441, kIdHeight + 2 * kRowHeight + 8);
    m_idPanel = MakeDatabaseIdPanel(this, "Database ID:", "required", true);
    IDPanel = m_idPanel.panel;
    DatabaseEdit = m_idPanel.box;
    IDNote = m_idPanel.note;
    // SelectedID is handed to the helper with the handler, so a pick ends in DatabaseSelected
    // refilling the file and password.
    FollowDatabaseIdPicks(
        DatabaseEdit, this, SelectedID, [this](const std::string& id) { DatabaseSelected(id); });

    FilePanel = MakeHeader(this, "Database File Name:", "MS Access mdb or accdb files only");
    FileEdit = new QLineEdit(FilePanel);
    FilePanel->setFocusControl(FileEdit);
    BrowseButton
        = MakeGlyphButton(FilePanel, ButtonGlyph::Browse, "Select a file", [this] { Browse(); });
    FileOpBtn = MakeGlyphButton(
        FilePanel, ButtonGlyph::FileOptions, "Advanced file options", [this] { FileOptions(); });
    FileVarBtn = MakeGlyphButton(
        FilePanel, ButtonGlyph::Variable, "Insert variable", [this] { InsertVariable(FileEdit); });

    PasswordPanel = MakeHeader(this, "Password:", "if required");
    PasswordEdit = new QLineEdit(PasswordPanel);
    PasswordEdit->setEchoMode(QLineEdit::Password);
    PasswordPanel->setFocusControl(PasswordEdit);
    PasswordVarBtn = MakeGlyphButton(PasswordPanel, ButtonGlyph::Variable, "Insert variable",
        [this] { InsertVariable(PasswordEdit); });
    arrange();
}

void TAccessConnectFrame::arrange()
{
    // PasswordVarBtn is the last widget the constructor creates, so while it is null some widgets
    // moved below may not exist yet; the check turns early calls into no-ops.
    if (!PasswordVarBtn)
        return;
    m_idPanel.place(width(), kIdHeight);

    FilePanel->setGeometry(0, kIdHeight + 3, width(), kRowHeight);
    const QRect fa = FilePanel->clientArea();
    // Each box sits in the middle of its section, as the ID box sits under its caption.
    const int fileTop = fa.top() + (fa.height() - 24) / 2;
    // Right edge of the button strip, 6 pixels in from the client area's right side.
    const int right = fa.left() + fa.width() - 6;
    // Buttons are placed right to left, each against the one before it: variable, then options 1
    // pixel to its left, then browse 6 pixels further; all sit 1 pixel lower than the edit box.
    FileVarBtn->move(right - FileVarBtn->width(), fileTop + 1);
    FileOpBtn->move(FileVarBtn->x() - FileOpBtn->width() - 1, fileTop + 1);
    BrowseButton->move(FileOpBtn->x() - BrowseButton->width() - 6, fileTop + 1);
    // The edit box takes whatever width is left, stopping 3 pixels short of the browse button.
    FileEdit->setGeometry(fa.left(), fileTop, BrowseButton->x() - fa.left() - 3, 24);

    // 69 + 58 + 6 puts the password row 3 pixels below the file row.
    PasswordPanel->setGeometry(0, kIdHeight + kRowHeight + 6, width(), kRowHeight);
    const QRect pa = PasswordPanel->clientArea();
    const int passTop = pa.top() + (pa.height() - 24) / 2;
    // The box and its button share a fixed 210-pixel span: with a 22-pixel button the button
    // starts at left + 188 and the box is 186 wide, leaving a 2-pixel gap.
    PasswordVarBtn->move(pa.left() + 210 - PasswordVarBtn->width(), passTop + 1);
    PasswordEdit->setGeometry(pa.left(), passTop, 210 - PasswordVarBtn->width() - 2, 24);
}

void TAccessConnectFrame::Init(
    const std::string& id, const std::string& file, const std::string& password)
{
    // Only Access entries from the history are offered, sorted; the typed ID is set afterwards, so
    // it shows even when it is not one of them.
    RefillCombo(DatabaseEdit, SortedDatabaseIds(AccessDatabaseIDs(session().History)));
    DatabaseEdit->setEditText(QString::fromStdString(id));
    // Records the ID the frame opened with.
    SelectedID = id;
    FileEdit->setText(QString::fromStdString(file));
    PasswordEdit->setText(QString::fromStdString(password));
}

void TAccessConnectFrame::DatabaseSelected(const std::string& id)
{
    // An ID that is not in the history leaves the file and password as they are.
    if (!session().History.contains(id))
        return;
    const std::string connection = session().History.connection(id);
    std::string file, password;
    // A history entry that is not a connection string is taken as a bare file path, so it fills
    // the file and clears the password.
    if (!report::IsConnectionString(connection)) {
        FileEdit->setText(QString::fromStdString(connection));
        PasswordEdit->clear();
    } else if (ParseAccessConnection(connection, file, password)) {
        FileEdit->setText(QString::fromStdString(file));
        PasswordEdit->setText(QString::fromStdString(password));
    }
}

void TAccessConnectFrame::Browse()
{
    std::string file;
    // Browsing starts in the session's database folder; only an accepted pick stores the new
    // folder back, so the next browse starts there too.
    std::string folder = session().DatabaseDir;
    if (BrowseForFile(LoadStr(sidSelectDatabase), file, folder, AccessFilter())) {
        session().DatabaseDir = folder;
        FileEdit->setText(QString::fromStdString(file));
    }
}

void TAccessConnectFrame::FileOptions()
{
    std::string file = FileEdit->text().toStdString();
    // The dialog edits the file text in place; the box is updated only when the dialog returns
    // true.
    if (FileOptionsDialog(file, session().DatabaseDir, AccessFilter(), true, false))
        FileEdit->setText(QString::fromStdString(file));
}

void TAccessConnectFrame::open(const std::vector<std::string>& texts)
{
    // Missing entries read as empty, so a list holding only the ID opens with a blank file and
    // password.
    const auto text = [&](std::size_t i) { return i < texts.size() ? texts[i] : std::string(); };
    // The file and password are stored with quotes encoded; the ID is passed through as it is.
    Init(text(0), DecodeQuotes(text(1)), DecodeQuotes(text(2)));
}

bool TAccessConnectFrame::acceptOk()
{
    // The frame's OK is refused when the Database ID check fails.
    return AcceptDatabaseId(DatabaseEdit);
}

std::vector<std::string> TAccessConnectFrame::texts()
{
    // Same order and encoding that open() reads: the ID raw, the file and password quote-encoded.
    return { DatabaseEdit->currentText().toStdString(),
        EncodeQuotes(FileEdit->text().toStdString()),
        EncodeQuotes(PasswordEdit->text().toStdString()) };
}

} // namespace omx::editor
