#pragma once

// The help viewer: a folder of HTML pages shown in one Qt window per
// process, opened at a page and an anchor ("Grids.html#omxSetRowHeight"),
// with back and forward and a contents list beside the page.
//
// A help folder holds the pages and "contents.txt": its first line is the
// window's caption, every other line one entry of the contents list as
// title, a tab and a topic, indented by two blanks per level below the
// first. The action editor's folder lies beside the plug-in, the
// designer's beside its program.

#include <QMainWindow>
#include <QUrl>

#include <string>
#include <vector>

class QTextBrowser;
class QTreeWidget;
class QTreeWidgetItem;
class QAction;

namespace omx::gui
{

// One entry of a help folder's contents list.
struct HelpContentsEntry {
    int level = 0;
    std::string title;
    std::string topic;
};

struct HelpContents {
    std::string caption;
    std::vector<HelpContentsEntry> entries;
};

// Reads `folder`/contents.txt; an empty caption when the file is missing.
HelpContents ReadHelpContents(const std::string& folder);
// Whether `folder` holds help pages (its contents file).
bool HelpInstalled(const std::string& folder);
// The file URL of `topic` in `folder`: "Page.html#anchor", "Page.html" or
// "Page" (".html" is added to a topic without an extension).
QUrl HelpTopicUrl(const std::string& folder, const std::string& topic);

// Opens the process's help window (made on first use, then reused) on
// `topic` of the help in `folder` and brings it to the front, above a modal
// dialog that is open and usable beside it. The window does not keep the
// program running once its other windows are closed. A topic that is not
// among the pages shows a page saying so. False, and nothing shown, when the
// folder holds no help; without a QApplication nothing is shown either.
bool ShowHelp(const std::string& folder, const std::string& topic);

class HelpViewer : public QMainWindow
{
public:
    explicit HelpViewer(QWidget* parent = nullptr);

    // The window ShowHelp opened, or null.
    static HelpViewer* instance();

    // Shows `topic` of the help in `folder` (the contents list follows the
    // folder).
    void open(const std::string& folder, const std::string& topic);

    // The page shown, with its anchor.
    QUrl source() const;
    QTextBrowser* browser() const { return m_browser; }
    QTreeWidget* contents() const { return m_contents; }
    QAction* backAction() const { return m_back; }
    QAction* forwardAction() const { return m_forward; }

private:
    void loadContents(const std::string& folder);
    void sourceChanged(const QUrl& url);
    void contentsActivated(QTreeWidgetItem* item);

    QTextBrowser* m_browser = nullptr;
    QTreeWidget* m_contents = nullptr;
    QAction* m_back = nullptr;
    QAction* m_forward = nullptr;
    std::string m_folder;
    std::string m_caption;
};

} // namespace omx::gui
