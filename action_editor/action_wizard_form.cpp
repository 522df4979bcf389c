/*
 * Runs the modal dialog that edits one action's parameters. BuildActionFrames asks the session for
 * the action's layout, creates one editor frame per FrameSpec, fills it with the session's texts,
 * links it to its neighbour and stacks it down the main panel; two frames of a pair share one row.
 * The help box and the button row go below the stack. On OK the session may refuse the texts, each
 * frame may veto, and then the session turns the frame texts into pending writes. RunEditor calls
 * LoadSettings, BuildActionFrames, exec, then the pending writes and SaveSettings, in that order.
 * The preview panel is optional and built on first show; it shows up to 50 rows of the selected
 * table in a grid whose model the option frames restyle.
 */
#include "action_editor/action_wizard_form.h"

#include "action_editor/action_layout.h"
#include "action_editor/editor_frame.h"
#include "action_editor/editor_services.h"
#include "action_editor/editor_string_ids.h"
#include "action_editor/table_objects_text.h"
#include "action_editor/table_select_frame.h"
#include "base/number_format.h"
#include "base/option_text.h"
#include "base/string_table.h"
#include "base/text.h"
#include "controls/vel_db_grid.h"
#include "controls/vel_grid_model.h"
#include "db/connection.h"
#include "db/dataset.h"
#include "gui/dialog_button_row.h"
#include "gui/glyph_buttons.h"
#include "gui/guard.h"
#include "gui/head_panel.h"
#include "gui/headless.h"
#include "gui/help_box.h"
#include "gui/screen_fit.h"
#include "plugin/core/action_table.h"
#include "plugin/core/host_helpers.h"

#include <QApplication>
#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QPushButton>
#include <QScreen>
#include <QScrollArea>
#include <QStyle>
#include <QTimer>
#include <QToolButton>
#include <QWindow>

#include <algorithm>

namespace omx::editor
{

using namespace omx::plugin;
using controls::TVelDBGrid;
using controls::TVelGridModel;

namespace
{

// The narrowest the dialog gets: m_widest starts here, and a wider frame design only makes it
// larger.
constexpr int kClientWidth = 441;
constexpr int kBorder = 16; // twice the main panel's border width
constexpr int kHelpBoxHeight = 77;
constexpr int kButtonPanelHeight = 40;
// Height reserved in the stack for a pair panel, whatever the heights of its two frames.
constexpr int kPairHeight = 63;
// Preferred preview width; ShowPreview makes it narrower when the screen cannot fit the dialog
// plus this.
constexpr int kPreviewWidth = 343;

// Called with the form once its event loop is running; set or cleared by SetEditorShownHook and
// read by RunEditor.
std::function<void(TActionWizardForm&)> g_shownHook;

QFont DialogFont()
{
    // Arial at 12 pixels for the whole dialog; the title and publisher labels drop to 11.
    QFont f(QStringLiteral("Arial"));
    f.setPixelSize(12);
    return f;
}

// The icon beside the product title: a drawn database drum.
QPixmap ProductIcon()
{
    QImage img(32, 32, QImage::Format_ARGB32_Premultiplied);
    img.fill(Qt::transparent);
    QPainter p(&img);
    p.setRenderHint(QPainter::Antialiasing);
    // A cylinder: body rectangle, bottom ellipse, a pen-less rectangle over the seam, the top
    // ellipse, then two light lower-half arcs (start 180*16 and span 180*16, in sixteenths of a
    // degree, i.e. 180° to 360°).
    const QColor body(58, 110, 165), top(120, 170, 220);
    p.setPen(QPen(QColor(30, 60, 100), 1));
    p.setBrush(body);
    p.drawRect(QRectF(5, 7, 22, 18));
    p.drawEllipse(QRectF(5, 20, 22, 8));
    p.setPen(Qt::NoPen);
    p.drawRect(QRectF(5.5, 7, 21, 17));
    p.setPen(QPen(QColor(30, 60, 100), 1));
    p.setBrush(top);
    p.drawEllipse(QRectF(5, 3, 22, 8));
    p.setPen(QPen(QColor(200, 225, 245), 1));
    p.drawArc(QRectF(5, 10, 22, 8), 180 * 16, 180 * 16);
    p.drawArc(QRectF(5, 15, 22, 8), 180 * 16, 180 * 16);
    return QPixmap::fromImage(img);
}

// The page objects of a new or opened table, when the author wants them.
void OfferTableObjectsToAuthor(
    const std::string& databaseId, const std::string& table, const std::string& definitions)
{
    // Nothing is copied unless the author answers yes; writeBack receives this function as its
    // callback for a new or opened table.
    if (AskYesNo(LoadStr(sidOfferTableObjects)))
        CopyTableObjects(databaseId, table, definitions);
}

} // namespace

TActionWizardForm::TActionWizardForm(QWidget* parent)
    : QDialog(parent)
{
    setWindowTitle(QStringLiteral("Properties"));
    // Every dialog opened from here fits the screen (shrinks and scrolls).
    gui::FitDialogsToScreen();
    setFont(DialogFont());
    setModal(true);
    // Fixed size with no context-help title button; the size is set later by setFixedSize once the
    // frames are known.
    setWindowFlags((windowFlags() | Qt::Dialog | Qt::MSWindowsFixedSizeDialogHint)
        & ~Qt::WindowContextHelpButtonHint);

    m_mainPanel = new QWidget(this);
    m_mainPanel->setObjectName(QStringLiteral("MainPanel"));

    m_helpBox = new gui::TTessaryHelpBox(m_mainPanel);
    m_helpBox->setCloseBtn(false);
    // The action description scrolls vertically inside the help box; its geometry is set from the
    // box's client area in BuildActionFrames.
    m_descScroll = new QScrollArea(m_helpBox);
    m_descScroll->setFrameShape(QFrame::NoFrame);
    m_descScroll->setWidgetResizable(true);
    m_descScroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    QPalette tip = m_descScroll->palette();
    tip.setColor(QPalette::Window, QColor(255, 255, 225));
    m_descScroll->setPalette(tip);
    m_descScroll->setAutoFillBackground(true);
    m_actionDesc = new QLabel;
    m_actionDesc->setObjectName(QStringLiteral("ActionDesc"));
    m_actionDesc->setWordWrap(true);
    m_actionDesc->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    m_actionDesc->setContentsMargins(4, 2, 4, 2);
    m_actionDesc->setAutoFillBackground(true);
    m_actionDesc->setPalette(tip);
    m_descScroll->setWidget(m_actionDesc);

    m_buttonPanel = new QWidget(m_mainPanel);
    auto* icon = new QLabel(m_buttonPanel);
    icon->setPixmap(ProductIcon());
    icon->setGeometry(0, 6, 32, 32);
    m_title = new QLabel(QStringLiteral("Ombrexa"), m_buttonPanel);
    m_publisher = new QLabel(QStringLiteral("Varnel Corp."), m_buttonPanel);
    for (QLabel* l : { m_title, m_publisher }) {
        QFont f = DialogFont();
        f.setPixelSize(11);
        l->setFont(f);
        QPalette p = l->palette();
        p.setColor(QPalette::WindowText, QColor(128, 128, 128));
        l->setPalette(p);
    }
    m_title->setGeometry(38, 9, 150, 14);
    m_publisher->setGeometry(38, 23, 150, 14);
    const gui::DialogButtonRow buttons = gui::MakeDialogButtonRow(
        m_buttonPanel, *this, {}, [this] { ShowHelpTopic(helpTopic()); });
    m_ok = buttons.ok;
    m_cancel = buttons.cancel;
    m_help = buttons.help; // F1 anywhere in the dialog presses it

    // Only the grid settings are made here; the preview widgets wait for ShowPreview.
    buildPreviewModel();
}

TActionWizardForm::~TActionWizardForm()
{
    // The dataset is closed while the session's connection is still open; the connection is closed
    // last.
    closePreviewDataset();
    if (m_grid)
        m_grid->setDataset(nullptr);
    m_session.connection().close();
}

TEditorFrame* TActionWizardForm::frame(int slot) const
{
    // Slots are 1-based, so slot 0 is out of range and gives null; BuildActionFrames relies on
    // this when it looks for the frame before the first one.
    if (slot < 1 || slot > frameCount())
        return nullptr;
    return m_frames[static_cast<std::size_t>(slot - 1)];
}

TTableSelectFrame* TActionWizardForm::tableSelector() const
{
    // Only the first frame can be the table selector; null when there are no frames or frame 1 is
    // another kind.
    return dynamic_cast<TTableSelectFrame*>(frame(1));
}

std::string TActionWizardForm::helpTopic() const
{
    return HelpTopic(m_session.actionId(), m_actionName);
}

std::string TActionWizardForm::selectedDatabaseId() const
{
    const TTableSelectFrame* selector = tableSelector();
    // Empty when the action has no table selector.
    return selector ? selector->databaseId() : std::string();
}

std::vector<std::vector<std::string>> TActionWizardForm::frameTexts() const
{
    std::vector<std::vector<std::string>> texts;
    // One list per frame in stack order: entry i belongs to slot i + 1.
    for (TEditorFrame* f : m_frames)
        texts.push_back(f->texts());
    return texts;
}

// ---- layout ---------------------------------------------------------------------------------

void TActionWizardForm::placeFrame(TEditorFrame* f, bool inPair)
{
    // Frames inside a pair skip the rest: they add nothing to m_offset, since the pair panel
    // already reserved kPairHeight.
    f->setObjectName(QString());
    if (inPair)
        return; // placed by layoutPairs once the width is known
    // Tracks the widest design plus the border. Each frame then sits at x 8 and y 8 + offset + 1,
    // and the offset grows by its height: with heights 50 and 40 the frames land at y 9 and y 59,
    // and the offset ends at 90.
    m_widest = std::max(m_widest, f->designWidth() + kBorder);
    f->move(8, 8 + m_offset + 1);
    m_offset += f->height();
}

void TActionWizardForm::layoutPairs()
{
    // Worked through with m_widest 441: inner 425, each half w = 425 / 2 - 4 = 208, the first
    // frame at x 0 and the second at 425 - 208 = 217, a 9-pixel gap between them.
    const int inner = m_widest - kBorder;
    for (const Pair& pair : m_pairs) {
        // The panel keeps the position it got when BuildActionFrames created it; only its width
        // and height change.
        pair.panel->setGeometry(pair.panel->x(), pair.panel->y(), inner, kPairHeight);
        const int w = inner / 2 - 4;
        if (pair.first)
            pair.first->setGeometry(0, 0, w, pair.first->height());
        if (pair.second)
            pair.second->setGeometry(inner - w, 0, w, pair.second->height());
    }
}

void TActionWizardForm::BuildActionFrames(int id, const std::vector<std::string>& params)
{
    // The session must know the action before layout(), frameTexts() and the help topic can be
    // asked for.
    m_session.begin(id, params);
    m_actionName = std::string(ActionName(id));
    setWindowTitle(QString::fromStdString(m_actionName + " Properties"));
    m_offset = 0;
    m_widest = kClientWidth;

    if (const ActionLayout* layout = m_session.layout()) {
        QWidget* pairPanel = nullptr;
        TEditorFrame* pairFirst = nullptr;
        for (const FrameSpec& spec : layout->frames) {
            // A pairFirst spec opens a panel only when none is open. It reserves the row now, and
            // the next frame, whatever its flag, joins as the second and closes the pair.
            if (spec.pairFirst && !pairPanel) {
                pairPanel = new QWidget(m_mainPanel);
                pairPanel->move(8, 8 + m_offset + 1);
                pairPanel->resize(kClientWidth - kBorder, kPairHeight);
                m_offset += kPairHeight;
                pairFirst = nullptr;
            }
            QWidget* parent = pairPanel ? pairPanel : m_mainPanel;
            TEditorFrame* f = CreateFrame(*this, spec, parent);
            m_frames.push_back(f);
            // Each frame is opened with the session's texts for its spec before it is placed and
            // linked.
            f->open(m_session.frameTexts(spec));
            const bool inPair = pairPanel != nullptr;
            if (inPair) {
                if (!pairFirst) {
                    pairFirst = f;
                    m_pairs.push_back(Pair { pairPanel, f, nullptr });
                } else {
                    m_pairs.back().second = f;
                    pairPanel = nullptr; // the pair is full
                }
            }
            placeFrame(f, inPair);
            // Lists the table selector before the frame keeps filled.
            if (TEditorFrame* previous = frame(frameCount() - 1)) {
                // previous is the frame just before this one. The selector links to every later
                // frame directly after it; any other frame links itself after its predecessor.
                if (auto* selector = dynamic_cast<TTableSelectFrame*>(previous))
                    selector->link(*f);
                else
                    f->linkAfter(*previous);
            }
        }
    }

    // Runs only after every frame has been created and linked, with the table box shown only when
    // the selector's spec asks for it.
    if (TTableSelectFrame* selector = tableSelector())
        selector->Init(selector->spec().showTable);

    m_helpBox->setCaption(m_actionName);
    m_actionDesc->setText(QString::fromStdString(ActionHint(id)));

    // Sizes: the frames fill the main panel's width; the help box and the
    // button panel sit at its bottom.
    layoutPairs();
    const int inner = m_widest - kBorder;
    for (TEditorFrame* f : m_frames)
        if (f->parentWidget() == m_mainPanel)
            f->resize(inner, f->height());
    // With m_offset 200: 200 + 16 + 77 + 40 = 333 pixels, the help box at y 333 - 8 - 40 - 77 =
    // 208 and the button panel at y 285.
    const int height = m_offset + kBorder + kHelpBoxHeight + kButtonPanelHeight;
    m_mainPanel->setGeometry(0, 0, m_widest, height);
    m_helpBox->setGeometry(
        8, height - 8 - kButtonPanelHeight - kHelpBoxHeight, inner, kHelpBoxHeight);
    const QRect area = m_helpBox->clientArea();
    m_descScroll->setGeometry(area.adjusted(1, 0, -1, -1));
    m_buttonPanel->setGeometry(8, height - 8 - kButtonPanelHeight, inner, kButtonPanelHeight);
    // The buttons' top comes 40 - 25 - 2 = 13 pixels into the panel.
    gui::DialogButtonRow { m_ok, m_cancel, m_help }.place(inner, kButtonPanelHeight - 25 - 2);
    // A preview built earlier is moved to the right edge of the new width and hidden; the dialog's
    // fixed size below leaves it out.
    if (m_previewPanel) {
        m_previewPanel->setGeometry(m_widest, 0, kPreviewWidth, height);
        m_previewPanel->hide();
    }
    setFixedSize(m_widest, height);
    if (QWidget* first = FirstInputControl())
        first->setFocus();
}

QWidget* TActionWizardForm::FirstInputControl(const TEditorFrame* within)
{
    // The frames' controls in tab order; push and tool buttons take no input.
    for (QWidget* w = nextInFocusChain(); w && w != this; w = w->nextInFocusChain()) {
        // Skips controls that tab cannot reach, disabled or hidden ones, and all push and tool
        // buttons.
        if (!(w->focusPolicy() & Qt::TabFocus) || !w->isEnabled() || !w->isVisibleTo(this)
            || qobject_cast<QPushButton*>(w) || qobject_cast<QToolButton*>(w))
            continue;
        // Returns the first remaining control inside any frame, or only inside `within` when it is
        // given; null when the chain has none.
        for (TEditorFrame* f : m_frames)
            if (f->isAncestorOf(w) && (!within || within == f))
                return w;
    }
    return nullptr;
}

// ---- closing
// -------------------------------------------------------------------------------------

void TActionWizardForm::done(int result)
{
    // Only OK is checked; Cancel and close go straight to QDialog::done.
    if (result == QDialog::Accepted) {
        // The session reads each frame's current texts by 0-based index; a non-empty reason names
        // the refusing frame by that index.
        const WriteBackRefusal refused = m_session.refusal(
            [this](std::size_t i) { return frame(static_cast<int>(i) + 1)->texts(); });
        if (!refused.reason.empty()) {
            ShowAlert(refused.reason);
            // The refused box takes the keys the author types next.
            if (TEditorFrame* f = frame(refused.frame + 1)) {
                activateWindow();
                if (QWidget* box = FirstInputControl(f))
                    box->setFocus();
            }
            // Returning without QDialog::done keeps the dialog open for another try.
            return;
        }
        // Each frame may veto in order; the first false keeps the dialog open and later frames are
        // not asked.
        for (TEditorFrame* f : m_frames)
            if (!f->acceptOk())
                return;
        // Cleared first so that a writeBack that throws leaves no writes for RunEditor to apply.
        m_pending = {};
        try {
            m_pending = m_session.writeBack(frameTexts(), OfferTableObjectsToAuthor);
        } catch (const std::exception& e) {
            // The error is shown and the dialog stays open.
            ShowException(e);
            return;
        }
    }
    QDialog::done(result);
}

bool TActionWizardForm::event(QEvent* e)
{
    // Brings the dialog in front of its parent each time it is activated.
    if (e->type() == QEvent::WindowActivate)
        raise();
    return QDialog::event(e);
}

// ---- preview
// -------------------------------------------------------------------------------------

// The grid's settings are kept from the start (the option frame applies its
// texts to them as the author edits); the panel's widgets are made when the
// preview is first shown, so that a dialog that never shows it does not pay
// for them (the navigator's icons load Qt's image plug-ins).
void TActionWizardForm::buildPreviewModel()
{
    m_gridModel = std::make_unique<TVelGridModel>();
    TVelGridModel& m = *m_gridModel;
    m.RowsHeight = 19;
    m.TitleRowHeight = 19;
    m.WordWrap = true;
    m.SortWith = controls::TSortWith::swFields;
    m.ReadOnly = true;
    // Titles, indicator, resizable columns and both line kinds on; in-grid editing off, matching
    // ReadOnly.
    m.SetOptions((m.Options() | controls::dgTitles | controls::dgIndicator
                     | controls::dgColumnResize | controls::dgColLines | controls::dgRowLines)
        & ~controls::dgEditing);
    // 1 is the mode ApplyGridProperties also picks for any ShowScrollBars text other than None,
    // No, Horizontal or Vertical.
    m.scrollBarMode = 1;
}

void TActionWizardForm::buildPreviewPanel()
{
    // Built once per form; later shows reuse the widgets.
    if (m_previewPanel)
        return;
    m_previewPanel = new QWidget(this);
    m_previewPanel->setObjectName(QStringLiteral("PreviewPanel"));
    m_previewPanel->hide();
    m_previewHeader = new gui::TVelHeadPanel(m_previewPanel);
    m_previewHeader->setCaption("Preview:");
    m_previewHeader->setGlyphHint("Unable to open selected table.");
    // The grid draws from m_gridModel, so settings applied before the grid existed appear on first
    // show.
    m_grid = new TVelDBGrid(*m_gridModel, m_previewHeader);
    // Resizes are passed to whatever followPreviewResizes set; with none set they are dropped.
    m_grid->OnRowResized = [this] {
        if (m_onPreviewRowResized)
            m_onPreviewRowResized();
    };
    m_grid->OnColumnResized = [this](int col, int width) {
        // Column indexes are turned into field names; indexes outside the model's columns are
        // ignored.
        if (!m_onPreviewColumnResized || col < 0
            || col >= static_cast<int>(m_gridModel->columns().size()))
            return;
        m_onPreviewColumnResized(
            m_gridModel->columns()[static_cast<std::size_t>(col)].fieldName, width);
    };

    auto* nav = new QWidget(m_previewHeader);
    nav->setObjectName(QStringLiteral("Navigator"));
    // Navigator buttons: each moving button calls a Dataset member; Refresh has no member and
    // rebuilds the preview instead.
    const struct {
        const char* hint;
        QStyle::StandardPixmap icon;
        void (db::Dataset::*move)();
    } buttons[] = {
        { "First", QStyle::SP_MediaSkipBackward, &db::Dataset::first },
        { "Prior", QStyle::SP_MediaSeekBackward, &db::Dataset::prior },
        { "Next", QStyle::SP_MediaSeekForward, &db::Dataset::next },
        { "Last", QStyle::SP_MediaSkipForward, &db::Dataset::last },
        { "Refresh", QStyle::SP_BrowserReload, nullptr },
    };
    int x = 0;
    for (const auto& b : buttons) {
        auto* btn = new gui::TTessarySpeedButton(nav);
        btn->setToolTip(QString::fromUtf8(b.hint));
        btn->SetGlyph(ButtonGlyphBitmap(style()->standardIcon(b.icon).pixmap(16, 16).toImage()));
        btn->setGeometry(x, 0, 24, 25);
        // Copied per button so that each click lambda keeps its own move.
        const auto move = b.move;
        btn->OnClick = [this, move] {
            gui::guarded([this, move] {
                if (!move) {
                    RefreshPreview();
                    return;
                }
                // Clicks do nothing while no dataset is open.
                if (m_dataset && m_dataset->active()) {
                    (m_dataset.get()->*move)();
                    m_grid->viewport()->update();
                }
            });
        };
        // Five 24-pixel buttons side by side make the 120-pixel navigator width.
        x += 24;
    }
    nav->resize(120, 25);
    // Follows the last ShowNavigationBar value applied, even one applied before the panel existed.
    nav->setVisible(m_showNavigator);
}

int TActionWizardForm::previewRowHeight() const
{
    // -1 until the preview has been shown once.
    return m_grid ? m_grid->model().RowsHeight : -1;
}

void TActionWizardForm::followPreviewResizes(std::function<void()> rowResized,
    std::function<void(const std::string& field, int width)> columnResized)
{
    m_onPreviewRowResized = std::move(rowResized);
    m_onPreviewColumnResized = std::move(columnResized);
}

bool TActionWizardForm::previewVisible() const
{
    // Visible relative to the dialog, so this holds while the dialog itself is hidden too.
    return m_previewPanel && m_previewPanel->isVisibleTo(const_cast<TActionWizardForm*>(this));
}

void TActionWizardForm::ShowPreview()
{
    if (previewVisible())
        return;
    try {
        // With a 1280-pixel screen and a 1000-pixel dialog the panel shrinks to 280; it never goes
        // below 0.
        int panelWidth = kPreviewWidth;
        const QRect r = frameGeometry();
        const QScreen* screen
            = windowHandle() ? windowHandle()->screen() : QGuiApplication::primaryScreen();
        if (screen) {
            const QRect w = screen->availableGeometry();
            if (w.width() < r.width() + panelWidth)
                panelWidth = std::max(0, w.width() - r.width());
            const int newRight = r.right() + panelWidth;
            int left = r.left();
            // Shifts the dialog left so the widened right edge fits: left 700, right 1156 and a
            // 343 panel give a right of 1499 past 1279, so left becomes 480; never left of the
            // screen.
            if (newRight > w.right())
                left -= newRight - w.right();
            left = std::max(left, w.left());
            move(left, r.top());
        }
        buildPreviewPanel();
        const int height = m_mainPanel->height();
        m_previewPanel->setGeometry(m_mainPanel->width(), 0, panelWidth, height);
        m_previewHeader->setGeometry(0, 8, panelWidth - 8, height - 16);
        const QRect area = m_previewHeader->clientArea();
        // Leaves 31 pixels under the grid for the navigator, which sits 26 above the client area's
        // bottom.
        m_grid->setGeometry(area.left(), area.top(), area.width() - 6, area.height() - 31);
        if (QWidget* nav = m_previewHeader->findChild<QWidget*>(QStringLiteral("Navigator")))
            nav->move(area.left(), area.bottom() - 26);
        m_previewPanel->show();
        setFixedSize(m_mainPanel->width() + panelWidth, height);
        // Must follow show(): RefreshPreview does nothing while the panel is hidden.
        RefreshPreview();
    } catch (const std::exception& e) {
        ShowException(e);
    }
}

void TActionWizardForm::HidePreview()
{
    if (!previewVisible())
        return;
    m_previewPanel->hide();
    // Back to the main panel's size; the table is closed until the preview is shown again.
    setFixedSize(m_mainPanel->width(), m_mainPanel->height());
    closePreviewDataset();
}

void TActionWizardForm::closePreviewDataset()
{
    // The grid holds the raw dataset pointer from RefreshPreview, so it is detached before the
    // dataset is destroyed.
    if (m_grid)
        m_grid->setDataset(nullptr);
    if (m_dataset) {
        try {
            m_dataset->close();
        } catch (...) {
            // a preview that will not close is dropped anyway
        }
        m_dataset.reset();
    }
}

void TActionWizardForm::RefreshPreview()
{
    // A hidden preview opens nothing.
    if (!previewVisible())
        return;
    closePreviewDataset();
    m_previewSource.clear();
    std::string table;
    if (TTableSelectFrame* selector = tableSelector())
        table = selector->tableName();
    bool shown = false;
    try {
        // Needs a table name, no variable reference in it and an open connection; otherwise the
        // grid stays empty and the header's glyph hint shows.
        if (!table.empty() && !ContainsVariableRef(table) && m_session.connection().isOpen()) {
            db::Connection& c = *m_session.connection().connection();
            const std::string quoted = c.quoteIdentifier(table);
            std::string sql;
            // Limits the rows to 50 in each database's syntax; an Other database gets no query and
            // is opened as a table.
            switch (m_session.connection().kind()) {
            case db::DatabaseKind::Access:
            case db::DatabaseKind::Excel:
                sql = "SELECT TOP 50 * FROM " + quoted;
                break;
            case db::DatabaseKind::Odbc:
            case db::DatabaseKind::Sqlite:
                sql = "SELECT * FROM " + quoted + " LIMIT 50";
                break;
            case db::DatabaseKind::Other:
                break;
            }
            m_dataset = std::make_unique<db::Dataset>(c);
            bool opened = false;
            if (!sql.empty()) {
                try {
                    // A query that returns false or throws falls back to opening the table by
                    // name, and the source then becomes the table name.
                    opened = m_dataset->openQuery(sql);
                    m_previewSource = sql;
                } catch (const std::exception&) {
                    opened = false;
                }
            }
            if (!opened) {
                m_dataset->openTable(table);
                m_previewSource = table;
            }
            m_grid->setDataset(m_dataset.get());
            // An open but empty table also shows the "Unable to open" glyph hint.
            shown = m_dataset->active() && m_dataset->recordCount() > 0;
        }
    } catch (const std::exception&) {
        // A failure anywhere, openTable included, just shows the glyph hint.
        shown = false;
    }
    m_previewHeader->setShowGlyph(!shown);
}

void TActionWizardForm::ApplyGridProperties(const std::string& optionText)
{
    using namespace controls;
    try {
        // The guard holds the parsed options for the Get calls below; text that does not parse
        // leaves the model unchanged.
        OptionListGuard guard;
        if (!ParseOptions(optionText))
            return;
        TVelGridModel& m = *m_gridModel;
        GridOptions opts = m.Options();
        std::string v;
        // Fetches an option's raw value into v; options absent from the text leave their settings
        // as they were.
        const auto has = [&](std::string_view name) { return GetOptionRaw(name, v); };
        const auto colour = [&](std::string_view name, Color& target, Color fallback) {
            if (has(name))
                target = TextToColorDef(trim(v), fallback);
        };
        const auto flag = [&](std::string_view name, GridOption option) {
            // A present flag option sets or clears its grid option by IsTrueText; absent ones keep
            // the current bit.
            if (has(name))
                opts = IsTrueText(v) ? (opts | option) : (opts & ~option);
        };
        const auto integer = [&](std::string_view name, int& target) {
            if (has(name))
                TryStrToInt(trim(v), target);
        };
        colour("Color", m.color, clWhite);
        if (has("Font"))
            TextToFont(v, m.font);
        colour("FontColor", m.font.color, clBlack);
        colour("AlternateRowColor", m.AlternateRowColor, clWhite);
        colour("AlternateRowFontColor", m.AlternateRowFontColor, clBlack);
        integer("RowHeight", m.RowsHeight);
        if (has("TitleColor"))
            TextToColorPair(trim(v), m.FixedColor, m.FixedColor2, clBtnFace, clBtnFace);
        if (has("TitleFont"))
            TextToFont(v, m.titleFont);
        colour("TitleFontColor", m.titleFont.color, clBtnText);
        integer("TitleRowHeight", m.TitleRowHeight);
        if (has("HighlightColor"))
            TextToColorPair(trim(v), m.HighlightColor, m.HighlightColor2, clHighlight, clHighlight);
        colour("HighlightFontColor", m.HighlightTextColor, clHighlightText);
        colour("EditColor", m.EditColor, clWindow);
        colour("EditFontColor", m.EditTextColor, clWindowText);
        flag("ShowTitles", dgTitles);
        flag("ShowIndicator", dgIndicator);
        flag("ShowColumnLines", dgColLines);
        flag("ShowRowLines", dgRowLines);
        flag("AllowColumnResize", dgColumnResize);
        flag("RowSelect", dgRowSelect);
        if (has("3DTitles"))
            m.Titles3D = IsTrueText(v);
        integer("GridLineWidth", m.GridLineWidth);
        colour("GridLineColor", m.GridLineColor, clBtnFace);
        if (has("AllowRowResize"))
            m.RowResize = IsTrueText(v);
        if (has("ShowNavigationBar")) {
            m_showNavigator = IsTrueText(v);
            if (m_previewHeader)
                if (QWidget* nav
                    = m_previewHeader->findChild<QWidget*>(QStringLiteral("Navigator")))
                    nav->setVisible(m_showNavigator);
        }
        if (has("ShowGraphics"))
            m.ShowGraphics = IsTrueText(v);
        if (has("ShowScrollBars"))
            m.scrollBarMode = sameText(v, "None") || sameText(v, "No") ? 0
                : sameText(v, "Horizontal")                            ? 3
                : sameText(v, "Vertical")                              ? 2
                                                                       : 1;
        m.SetOptions(opts);
        // Out-of-range numbers are clamped: RowHeight 0 becomes 1 and GridLineWidth -2 becomes 0.
        m.RowsHeight = std::max(1, m.RowsHeight);
        m.TitleRowHeight = std::max(1, m.TitleRowHeight);
        m.GridLineWidth = std::max(0, m.GridLineWidth);
        // Every column takes the grid's fonts and colour, replacing any per-column ones.
        for (TGridColumn& c : m.columns()) {
            c.font = m.font;
            c.titleFont = m.titleFont;
            c.color = m.color;
        }
        if (m_grid)
            m_grid->setDataset(m_grid->dataset());
    } catch (const std::exception& e) {
        ShowException(e);
    }
}

void TActionWizardForm::ApplyColumnWidths(const std::string& optionText)
{
    try {
        OptionListGuard guard;
        if (!ParseOptions(optionText))
            return;
        // Options are named by field; a column whose field has no option keeps its width.
        for (controls::TGridColumn& c : m_gridModel->columns()) {
            std::string v;
            if (GetOptionRaw(c.fieldName, v))
                TryStrToInt(trim(v), c.width);
        }
        if (m_grid)
            m_grid->viewport()->update();
    } catch (const std::exception& e) {
        ReportException(e);
    }
}

// ---- EditAction
// ------------------------------------------------------------------------------------

void SetEditorShownHook(std::function<void(TActionWizardForm&)> step)
{
    // Replaces any earlier hook; an empty function turns it off.
    g_shownHook = std::move(step);
}

namespace
{

bool RunEditor(int id, const std::vector<std::string>& params,
    const std::function<void(int, const std::string&)>& write)
{
    // Without a QApplication or when headless, no dialog is shown and nothing is written.
    if (gui::isHeadless() || !qobject_cast<QApplication*>(QCoreApplication::instance()))
        return false;
    bool result = false;
    try {
        TActionWizardForm form(QApplication::activeWindow());
        // Settings load before the frames are built and are saved after exec, accepted or not; an
        // exception skips the save.
        form.session().LoadSettings();
        form.BuildActionFrames(id, params);
        if (g_shownHook) {
            // The hook is copied so that the call runs the hook set now, even if g_shownHook
            // changes before the timer fires.
            auto hook = g_shownHook;
            // A zero timer fires only once exec's event loop runs, so the hook sees the shown
            // dialog.
            QTimer::singleShot(0, &form, [&form, hook] { hook(form); });
        }
        if (form.exec() == QDialog::Accepted) {
            // The writes are applied only on OK, and only after the dialog has closed.
            for (const auto& [index, text] : form.pendingWrites())
                write(index, text);
            result = true;
        }
        form.session().SaveSettings();
    } catch (const std::exception& e) {
        ShowException(e);
        return false;
    }
    return result;
}

} // namespace

bool EditAction(int id, char** paramSlots, int paramCount)
{
    std::vector<std::string> params;
    // A null slot array or a null slot reads as an empty parameter.
    for (int i = 0; i < paramCount; ++i)
        params.emplace_back(paramSlots && paramSlots[i] ? paramSlots[i] : "");
    return RunEditor(id, params, [&](int index, const std::string& text) {
        // Writes outside 0 to paramCount - 1 are dropped; the host slot is reassigned through
        // AssignHostString.
        if (paramSlots && index >= 0 && index < paramCount)
            AssignHostString(&paramSlots[index], text);
    });
}

bool EditActionTexts(int id, std::vector<std::string>& params)
{
    // Works on a copy so that params changes only when the dialog is accepted.
    std::vector<std::string> out = params;
    const bool ok = RunEditor(id, params, [&](int index, const std::string& text) {
        if (index < 0)
            return;
        // Indexes past the end grow the list: index 5 with three parameters gives six entries,
        // with entries 3 and 4 empty.
        if (static_cast<std::size_t>(index) >= out.size())
            out.resize(static_cast<std::size_t>(index) + 1);
        out[static_cast<std::size_t>(index)] = text;
    });
    if (ok)
        params = out;
    return ok;
}

} // namespace omx::editor
