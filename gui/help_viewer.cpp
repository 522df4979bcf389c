#include "gui/help_viewer.h"

#include "gui/guard.h"

#include <QAction>
#include <QApplication>
#include <QDesktopServices>
#include <QFileInfo>
#include <QHeaderView>
#include <QPointer>
#include <QScreen>
#include <QSplitter>
#include <QStyle>
#include <QTextBrowser>
#include <QToolBar>
#include <QTreeWidget>
#include <QTreeWidgetItemIterator>
#include <QWindow>

#include <algorithm>
#include <filesystem>
#include <fstream>

namespace omx::gui
{

namespace fs = std::filesystem;

namespace
{

constexpr const char* kContentsFile = "contents.txt";

QPointer<HelpViewer>& theViewer()
{
    static QPointer<HelpViewer> viewer;
    return viewer;
}

// The page of a topic without its anchor, and the anchor.
void splitTopic(const std::string& topic, std::string& page, std::string& anchor)
{
    const auto hash = topic.find('#');
    page = topic.substr(0, hash);
    anchor = hash == std::string::npos ? std::string() : topic.substr(hash + 1);
    if (!page.empty() && fs::path(page).extension().empty())
        page += ".html";
}

QString escaped(const std::string& text)
{
    return QString::fromStdString(text).toHtmlEscaped();
}

// Keeps the viewer usable while a modal dialog runs: a window whose
// transient parent is the modal dialog is not blocked by it. The window is
// shown again when its parent changes, so that Qt computes its blocked
// state anew.
//
// A dialog opened over the help window itself (an alert or a picker asked
// for while the help window was active) hangs on that window: it is hung
// on the window the help window stood beside instead before the help
// window follows it, since a window transient for its own transient child
// is a cycle that Qt's walks along transient parents never leave.
void followModalDialog(HelpViewer& viewer)
{
    QWidget* modal = QApplication::activeModalWidget();
    QWindow* parent = modal && modal != &viewer ? modal->windowHandle() : nullptr;
    viewer.winId();
    QWindow* own = viewer.windowHandle();
    if (!own || own->transientParent() == parent)
        return;
    for (QWindow* w = parent; w; w = w->transientParent())
        if (w->transientParent() == own) {
            w->setTransientParent(own->transientParent());
            break;
        }
    const bool shown = viewer.isVisible();
    if (shown)
        viewer.hide();
    own->setTransientParent(parent);
    if (shown)
        viewer.show();
}

// A new help window goes beside the window that asked for it, where the
// screen has room, so that the two can be read side by side.
void placeBeside(HelpViewer& viewer, const QWidget* asker)
{
    if (!asker)
        return;
    const QScreen* screen = asker->screen();
    if (!screen)
        return;
    const QRect area = screen->availableGeometry();
    const QRect beside = asker->frameGeometry();
    QSize size = viewer.size().boundedTo(area.size());
    // The wider side, the window narrowed to it while it stays readable.
    const int roomRight = area.right() - beside.right();
    const int roomLeft = beside.left() - area.left();
    constexpr int kNarrowest = 480;
    int left = area.right() + 1 - size.width();
    if (std::max(roomRight, roomLeft) >= kNarrowest) {
        size.setWidth(std::min(size.width(), std::max(roomRight, roomLeft)));
        left = roomRight >= roomLeft ? beside.right() + 1 : beside.left() - size.width();
    }
    const int top = std::clamp(beside.top(), area.top(), area.bottom() + 1 - size.height());
    viewer.setGeometry(QRect(QPoint(left, top), size));
}

} // namespace

HelpContents ReadHelpContents(const std::string& folder)
{
    HelpContents contents;
    std::ifstream in(fs::path(folder) / kContentsFile);
    std::string line;
    bool first = true;
    while (std::getline(in, line)) {
        if (!line.empty() && line.back() == '\r')
            line.pop_back();
        if (first) {
            contents.caption = line;
            first = false;
            continue;
        }
        const auto tab = line.find('\t');
        if (tab == std::string::npos)
            continue;
        std::size_t blanks = 0;
        while (blanks < tab && line[blanks] == ' ')
            ++blanks;
        HelpContentsEntry entry;
        entry.level = static_cast<int>(blanks / 2);
        entry.title = line.substr(blanks, tab - blanks);
        entry.topic = line.substr(tab + 1);
        contents.entries.push_back(std::move(entry));
    }
    return contents;
}

bool HelpInstalled(const std::string& folder)
{
    std::error_code ec;
    return !folder.empty() && fs::is_regular_file(fs::path(folder) / kContentsFile, ec);
}

QUrl HelpTopicUrl(const std::string& folder, const std::string& topic)
{
    std::string page;
    std::string anchor;
    splitTopic(topic, page, anchor);
    QUrl url = QUrl::fromLocalFile(QString::fromStdString((fs::path(folder) / page).string()));
    if (!anchor.empty())
        url.setFragment(QString::fromStdString(anchor));
    return url;
}

bool ShowHelp(const std::string& folder, const std::string& topic)
{
    if (!HelpInstalled(folder))
        return false;
    if (!qobject_cast<QApplication*>(QCoreApplication::instance()))
        return true;
    QPointer<HelpViewer>& viewer = theViewer();
    if (!viewer) {
        viewer = new HelpViewer;
        viewer->setAttribute(Qt::WA_DeleteOnClose);
        QWidget* asker = QApplication::activeModalWidget();
        placeBeside(*viewer, asker ? asker : QApplication::activeWindow());
    }
    viewer->open(folder, topic);
    followModalDialog(*viewer);
    viewer->show();
    viewer->raise();
    viewer->activateWindow();
    return true;
}

HelpViewer* HelpViewer::instance()
{
    return theViewer();
}

HelpViewer::HelpViewer(QWidget* parent)
    : QMainWindow(parent)
{
    setObjectName("HelpViewer");
    // The help never keeps a program running: closing the program's own
    // last window (the designer window, the host's page) ends it with the
    // help window open.
    setAttribute(Qt::WA_QuitOnClose, false);
    resize(920, 640);

    auto* splitter = new QSplitter(this);
    m_contents = new QTreeWidget(splitter);
    m_contents->setObjectName("Contents");
    m_contents->setHeaderHidden(true);
    m_contents->setRootIsDecorated(true);
    m_browser = new QTextBrowser(splitter);
    m_browser->setObjectName("Page");
    m_browser->setOpenExternalLinks(true);
    m_browser->setOpenLinks(true);
    splitter->addWidget(m_contents);
    splitter->addWidget(m_browser);
    splitter->setStretchFactor(0, 0);
    splitter->setStretchFactor(1, 1);
    splitter->setSizes({ 200, 720 });
    setCentralWidget(splitter);

    QToolBar* bar = addToolBar(QStringLiteral("Navigation"));
    bar->setMovable(false);
    bar->setToolButtonStyle(Qt::ToolButtonTextBesideIcon);
    m_back = bar->addAction(style()->standardIcon(QStyle::SP_ArrowBack), QStringLiteral("Back"));
    m_forward
        = bar->addAction(style()->standardIcon(QStyle::SP_ArrowForward), QStringLiteral("Forward"));
    m_back->setShortcut(QKeySequence::Back);
    m_forward->setShortcut(QKeySequence::Forward);
    m_back->setEnabled(false);
    m_forward->setEnabled(false);
    connect(m_back, &QAction::triggered, m_browser, &QTextBrowser::backward);
    connect(m_forward, &QAction::triggered, m_browser, &QTextBrowser::forward);
    connect(m_browser, &QTextBrowser::backwardAvailable, m_back, &QAction::setEnabled);
    connect(m_browser, &QTextBrowser::forwardAvailable, m_forward, &QAction::setEnabled);
    connect(m_browser, &QTextBrowser::sourceChanged, this,
        [this](const QUrl& url) { guarded([&] { sourceChanged(url); }); });
    connect(m_contents, &QTreeWidget::itemActivated, this,
        [this](QTreeWidgetItem* item, int) { guarded([&] { contentsActivated(item); }); });
    connect(m_contents, &QTreeWidget::itemClicked, this,
        [this](QTreeWidgetItem* item, int) { guarded([&] { contentsActivated(item); }); });
}

void HelpViewer::open(const std::string& folder, const std::string& topic)
{
    if (folder != m_folder)
        loadContents(folder);
    const QUrl url = HelpTopicUrl(folder, topic);
    if (QFileInfo::exists(url.toLocalFile())) {
        m_browser->setSource(url);
        return;
    }
    // An installed help without the page: say so, and leave the contents
    // list to find it.
    m_browser->setHtml(QStringLiteral("<html><head><title>Topic not found</title></head><body>"
                                      "<h1>Topic not found</h1><p>The help has no page for "
                                      "<b>%1</b>. Choose a topic from the contents.</p>"
                                      "</body></html>")
                           .arg(escaped(topic)));
    setWindowTitle(QString::fromStdString(m_caption));
}

QUrl HelpViewer::source() const
{
    return m_browser->source();
}

void HelpViewer::loadContents(const std::string& folder)
{
    m_folder = folder;
    const HelpContents contents = ReadHelpContents(folder);
    m_caption = contents.caption.empty() ? std::string("Help") : contents.caption;
    setWindowTitle(QString::fromStdString(m_caption));
    m_contents->clear();
    std::vector<QTreeWidgetItem*> parents;
    for (const HelpContentsEntry& entry : contents.entries) {
        const auto level = static_cast<std::size_t>(std::max(entry.level, 0));
        if (parents.size() > level)
            parents.resize(level);
        QTreeWidgetItem* item = parents.empty() ? new QTreeWidgetItem(m_contents)
                                                : new QTreeWidgetItem(parents.back());
        item->setText(0, QString::fromStdString(entry.title));
        item->setData(0, Qt::UserRole, HelpTopicUrl(folder, entry.topic));
        parents.push_back(item);
    }
}

void HelpViewer::sourceChanged(const QUrl& url)
{
    const QString title = m_browser->documentTitle();
    setWindowTitle(title.isEmpty()
            ? QString::fromStdString(m_caption)
            : title + QStringLiteral(" - ") + QString::fromStdString(m_caption));
    // The entry of the page and anchor shown, else the page's own entry.
    QTreeWidgetItem* pageItem = nullptr;
    QTreeWidgetItem* exact = nullptr;
    for (QTreeWidgetItemIterator it(m_contents); *it && !exact; ++it) {
        const QUrl entry = (*it)->data(0, Qt::UserRole).toUrl();
        if (entry == url)
            exact = *it;
        else if (!pageItem
            && entry.adjusted(QUrl::RemoveFragment) == url.adjusted(QUrl::RemoveFragment)
            && !entry.hasFragment())
            pageItem = *it;
    }
    QTreeWidgetItem* current = exact ? exact : pageItem;
    const QSignalBlocker block(m_contents);
    m_contents->setCurrentItem(current);
    if (current)
        m_contents->scrollToItem(current);
}

void HelpViewer::contentsActivated(QTreeWidgetItem* item)
{
    if (!item)
        return;
    const QUrl url = item->data(0, Qt::UserRole).toUrl();
    if (url.isValid() && url != m_browser->source())
        m_browser->setSource(url);
}

} // namespace omx::gui
