/*
 * Lays out the Database ID panel at the top and the connection source below it, and moves values
 * between the frame's two texts and these widgets. open takes the first text as the ID and decodes
 * quotes in the second, and texts gives the combo's current text and the quote-encoded connection
 * back. A pick in the ID box reaches DatabaseSelected through FollowDatabaseIdPicks and replaces
 * the source's connection only when the history holds that ID.
 */
#include "action_editor/db_connect_frame.h"

#include "action_editor/connection_source.h"
#include "action_editor/database_id_panel.h"
#include "action_editor/editor_services.h"
#include "base/text.h"
#include "gui/head_panel.h"
#include "gui/list_controls.h"

#include <QLabel>
#include <QLineEdit>

namespace omx::editor
{

namespace
{

// The source panel starts 3 pixels below this band and ends 4 pixels above the frame's bottom: it
// is placed at 72 with height minus 76.
constexpr int kIdPanelHeight = 69;

} // namespace

TDBConnectFrame::TDBConnectFrame(FrameHost& host, const FrameSpec& spec, QWidget* parent)
    : TEditorFrame(host, spec, parent)
{
    setDesignSize(441, 307);
    m_idPanel = MakeDatabaseIdPanel(this, "&Database ID:", "required", true);
    // The note exists because the panel was made with withNote true.
    m_idPanel.note->setAlignment(Qt::AlignLeft | Qt::AlignVCenter);
    IDPanel = m_idPanel.panel;
    DatabaseEdit = m_idPanel.box;
    IDNote = m_idPanel.note;
    FollowDatabaseIdPicks(
        DatabaseEdit, this, SelectedID, [this](const std::string& id) { DatabaseSelected(id); });

    SourcePanel = MakeHeader(this, "Database Source:", {});
    Source = new TConnectionSource(host.session().DatabaseDir, true, SourcePanel);
    SourcePanel->setFocusControl(Source->FileEdit);
    arrange();
}

void TDBConnectFrame::arrange()
{
    // Returns until the constructor has made Source, so the layout runs only once all widgets
    // exist; the constructor calls it last.
    if (!Source)
        return;
    m_idPanel.place(width(), kIdPanelHeight);
    SourcePanel->setGeometry(0, kIdPanelHeight + 3, width(), height() - kIdPanelHeight - 7);
    const QRect sa = SourcePanel->clientArea();
    Source->setGeometry(sa.left(), sa.top() + 2, sa.width() - 6, sa.height() - 6);
}

void TDBConnectFrame::Init(const std::string& id, const std::string& connection)
{
    RefillCombo(DatabaseEdit, SortedDatabaseIds(session().GetDatabaseIDs()));
    DatabaseEdit->setEditText(QString::fromStdString(id));
    // Setting SelectedID to the opened ID means Enter on that unchanged name reloads nothing.
    SelectedID = id;
    SetConnection(connection);
}

void TDBConnectFrame::SetConnection(const std::string& connection)
{
    Source->SetConnection(connection);
}

std::string TDBConnectFrame::GetConnection() const
{
    return Source->GetConnection();
}

void TDBConnectFrame::DatabaseSelected(const std::string& id)
{
    // An ID missing from the history leaves the current connection as it is.
    if (session().History.contains(id))
        SetConnection(session().History.connection(id));
}

void TDBConnectFrame::open(const std::vector<std::string>& texts)
{
    // Missing texts give an empty ID and an empty connection.
    Init(texts.empty() ? std::string() : texts[0],
        texts.size() > 1 ? DecodeQuotes(texts[1]) : std::string());
}

bool TDBConnectFrame::acceptOk()
{
    return AcceptDatabaseId(DatabaseEdit);
}

std::vector<std::string> TDBConnectFrame::texts()
{
    return { DatabaseEdit->currentText().toStdString(), EncodeQuotes(GetConnection()) };
}

} // namespace omx::editor
