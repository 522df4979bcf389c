/*
 * Edits one file name as the frame's one text, through a line edit, the host's open-file dialog,
 * its advanced file options dialog and a variable button. StartFolder starts as the session's
 * image or database folder. Both dialogs begin there, and it is replaced from each dialog that
 * succeeds. With launchButton set in the spec, the frame grows by 30 pixels and shows a button
 * that starts the designer program from the plug-in folder, on the path that LaunchPath builds
 * from the edited name.
 */
#include "action_editor/file_name_frame.h"

#include "action_editor/editor_services.h"
#include "action_editor/editor_string_ids.h"
#include "base/string_table.h"
#include "base/text.h"
#include "gui/head_panel.h"
#include "plugin/core/host_helpers.h"

#include <QLineEdit>
#include <QPushButton>

#include <filesystem>

namespace omx::editor
{

namespace fs = std::filesystem;

namespace
{

// Each filter is a caption and its patterns separated by "|"; None, and any value not listed,
// gives an empty filter.
std::string FilterOf(FileFilter filter)
{
    switch (filter) {
    case FileFilter::Html:
        return LoadStr(sidHtmlFiles) + "|*.html;*.htm";
    case FileFilter::Xml:
        return LoadStr(sidXmlFiles) + "|*.xml";
    case FileFilter::Csv:
        return LoadStr(sidCsvFiles) + "|*.csv";
    case FileFilter::AnyFile:
        return LoadStr(sidAnyFile) + "|*.*";
    case FileFilter::Access:
        return AccessFilter();
    case FileFilter::Pictures:
        return LoadStr(sidGraphicsFiles) + "|*.BMP;*.GIF;*.PCX;*.PNG;*.JPG;*.TIF";
    case FileFilter::Reports:
        return LoadStr(sidReports) + "|*.omr";
    case FileFilter::None:
        break;
    }
    return {};
}

// The folder part of a path with its separator ("" when it has none).
std::string FolderWithSeparator(const std::string& path)
{
    // Both "/" and "\" count as separators, so "C:\Data\r.omr" gives "C:\Data\" and a bare "r.omr"
    // gives "".
    const auto p = path.find_last_of("/\\");
    return p == std::string::npos ? std::string() : path.substr(0, p + 1);
}

} // namespace

TFileNameFrame::TFileNameFrame(FrameHost& host, const FrameSpec& spec, QWidget* parent)
    : TEditorFrame(host, spec, parent)
{
    setDesignSize(441, 63);
    makeHeader(spec.caption, spec.subCaption);
    DialogTitle = LoadStr(sidOpen);
    // spec.imageFolder chooses the session's image folder over its database folder.
    StartFolder = spec.imageFolder ? host.session().ImageDir : host.session().DatabaseDir;
    Filter = FilterOf(spec.filter);
    WritesFile = spec.writesFile;
    ReadsFile = spec.readsFile;
    FileEdit = new QLineEdit(m_header);
    m_header->setFocusControl(FileEdit);
    BrowseButton
        = MakeGlyphButton(m_header, ButtonGlyph::Browse, "Select a file", [this] { Browse(); });
    FileOpBtn = MakeGlyphButton(
        m_header, ButtonGlyph::FileOptions, "Advanced file options", [this] { FileOptions(); });
    VarBtn = MakeGlyphButton(
        m_header, ButtonGlyph::Variable, "Insert variable", [this] { InsertVariable(FileEdit); });
    LaunchBtn = new QPushButton(QStringLiteral("Launch Dedodi Doderizu"), m_header);
    LaunchBtn->resize(169, 27);
    LaunchBtn->hide();
    connect(LaunchBtn, &QPushButton::clicked, this, [this] { Launch(); });
    if (spec.launchButton) {
        // The 30 extra pixels make room for the launch button, which arrange places 30 below the
        // edit row.
        resize(width(), height() + 30);
        LaunchBtn->show();
    }
    arrange();
}

void TFileNameFrame::arrange()
{
    if (!FileEdit)
        return;
    const QRect area = m_header->clientArea();
    const int top = area.top() + 2;
    // The buttons are placed from the right edge inward, each relative to the one placed before
    // it, so these moves must keep their order. The edit takes what is left, ending 3 pixels short
    // of the browse button.
    const int right = area.left() + area.width() - 6;
    VarBtn->move(right - VarBtn->width(), top + 1);
    FileOpBtn->move(VarBtn->x() - FileOpBtn->width() - 1, top + 1);
    BrowseButton->move(FileOpBtn->x() - BrowseButton->width() - 6, top + 1);
    FileEdit->setGeometry(area.left(), top, BrowseButton->x() - area.left() - 3, 24);
    LaunchBtn->move(area.left(), top + 30);
}

void TFileNameFrame::Browse()
{
    std::string file;
    std::string folder = StartFolder;
    // The folder goes in by reference and is kept as the next start folder only when the dialog
    // returns true; otherwise the edit and the start folder stay as they were.
    if (BrowseForFile(DialogTitle, file, folder, Filter)) {
        FileEdit->setText(QString::fromStdString(file));
        StartFolder = folder;
    }
}

void TFileNameFrame::FileOptions()
{
    std::string file = FileEdit->text().toStdString();
    if (FileOptionsDialog(file, StartFolder, Filter, WritesFile, ReadsFile)) {
        FileEdit->setText(QString::fromStdString(file));
        // The next start folder is the parent folder of the file the dialog returned.
        StartFolder = fs::path(file).parent_path().string();
    }
}

std::string TFileNameFrame::LaunchPath() const
{
    std::string report = FileEdit->text().toStdString();
    // The base folder is the publication file's folder; when that has no folder part, the plug-in
    // folder is used, given a trailing "/" if it lacks one.
    std::string folder = FolderWithSeparator(GetPublicationFile());
    if (folder.empty()) {
        folder = GetPlugInFolder();
        if (!folder.empty() && folder.back() != '/')
            folder += '/';
    }
    // Example: "[PubDir]sales.omr" with the folder "/pub/" becomes "/pub/sales.omr". A bare
    // "sales.omr" has no folder part and is joined onto the folder by the next step.
    report = replaceAll(report, "[PubDir]", folder);
    if (FolderWithSeparator(report).empty())
        report = plugin::JoinPath(folder, report);
    return report;
}

void TFileNameFrame::Launch()
{
    // std::filesystem supplies the separator between the plug-in folder and the program name.
    LaunchProgram((fs::path(GetPlugInFolder()) / kDesignerProgram).string(), LaunchPath());
}

void TFileNameFrame::open(const std::vector<std::string>& texts)
{
    // A missing text empties the edit.
    FileEdit->setText(QString::fromStdString(texts.empty() ? std::string() : texts[0]));
}

std::vector<std::string> TFileNameFrame::texts()
{
    return { FileEdit->text().toStdString() };
}

} // namespace omx::editor
