/*
 * Qt dialogs that answer the action editor's pickers: a variable list (query 14), a colour (query
 * 10), a page object (query 8) and the advanced file options (query 16). AttachHostPickers stores
 * them in HostOptions, where each callback is called with the query's data. Each one runs a modal
 * dialog over the active window and returns true with the author's choice, or false when
 * cancelled. The two name pickers share one list dialog. The file dialog converts between a name
 * as a script writes it ("[PubDir]x", a bare name) and the path on disk, using PublicationFilePath
 * and PublicationRelativePath.
 */
#include "host/host_dialogs.h"

#include "base/text.h"

#include <QApplication>
#include <QColorDialog>
#include <QDialog>
#include <QDialogButtonBox>
#include <QFileDialog>
#include <QFileInfo>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QMessageBox>
#include <QPushButton>
#include <QRadioButton>
#include <QVBoxLayout>

namespace omx::host
{

namespace
{

QString qs(const std::string& text)
{
    return QString::fromStdString(text);
}

// "Description|*.a;*.b|..." as a file dialog's filter
// ("Description (*.a *.b);;...").
QString dialogFilter(const std::string& filter)
{
    const auto parts = splitText(filter, '|');
    QStringList out;
    // Reads the parts in (description, pattern) pairs, so a trailing description without a pattern
    // is dropped. For example, "Text|*.txt;*.log|All|*.*" becomes "Text (*.txt *.log);;All (*)".
    for (std::size_t i = 0; i + 1 < parts.size(); i += 2) {
        std::string pattern = replaceAll(parts[i + 1], ";", " ");
        if (pattern == "*.*")
            pattern = "*";
        out << qs(parts[i] + " (" + pattern + ")");
    }
    return out.join(QStringLiteral(";;"));
}

// A list dialog: `title`, a line of text, the list (object name `listName`)
// with `items`, the item at `current` chosen; OK or a double click answers
// the chosen item.
bool pickFromList(const QString& title, const QString& text, const char* listName,
    const std::vector<std::string>& items, int current, std::string& answer)
{
    QDialog dialog(QApplication::activeWindow());
    dialog.setWindowTitle(title);
    auto* layout = new QVBoxLayout(&dialog);
    layout->addWidget(new QLabel(text, &dialog));
    auto* list = new QListWidget(&dialog);
    list->setObjectName(listName);
    for (const auto& item : items)
        list->addItem(qs(item));
    // Setting a row on an empty list is skipped, and a negative `current` selects the first row.
    if (!items.empty())
        list->setCurrentRow(std::max(current, 0));
    layout->addWidget(list);
    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, &dialog);
    // With no items, only Cancel can close the dialog, so the picker answers false.
    buttons->button(QDialogButtonBox::Ok)->setEnabled(!items.empty());
    layout->addWidget(buttons);
    QObject::connect(buttons, &QDialogButtonBox::accepted, &dialog, &QDialog::accept);
    QObject::connect(buttons, &QDialogButtonBox::rejected, &dialog, &QDialog::reject);
    QObject::connect(list, &QListWidget::itemDoubleClicked, &dialog, &QDialog::accept);
    dialog.resize(320, 360);
    // A double click or OK without a current item still counts as no answer.
    if (dialog.exec() != QDialog::Accepted || !list->currentItem())
        return false;
    answer = list->currentItem()->text().toStdString();
    return true;
}

} // namespace

void AttachHostPickers(HostOptions& options)
{
    options.pickVariable = PickVariableDialog;
    options.pickColor = PickColorDialog;
    options.pickObject = PickObjectDialog;
    options.fileOptions = FileOptionsDialog;
}

bool PickVariableDialog(const std::vector<std::string>& names, std::string& answer)
{
    return pickFromList(QStringLiteral("Insert Variable"),
        QStringLiteral("Variables of the publication:"), "Variables", names, 0, answer);
}

bool PickColorDialog(Color& color)
{
    // With no colour set, the dialog starts at white.
    const QColor start = color == ColorNone
        ? QColor(Qt::white)
        : QColor(static_cast<int>(redOf(color)), static_cast<int>(greenOf(color)),
            static_cast<int>(blueOf(color)));
    // Qt's own dialog, so that it looks and answers the same everywhere.
    QColorDialog dialog(start, QApplication::activeWindow());
    dialog.setOption(QColorDialog::DontUseNativeDialog);
    dialog.setWindowTitle(QStringLiteral("Color"));
    if (dialog.exec() != QDialog::Accepted)
        return false;
    const QColor chosen = dialog.selectedColor();
    if (!chosen.isValid())
        return false;
    // Packs the chosen channels back into the 0x00BBGGRR form the caller gets; any alpha is
    // dropped.
    color = rgbColor(static_cast<unsigned>(chosen.red()), static_cast<unsigned>(chosen.green()),
        static_cast<unsigned>(chosen.blue()));
    return true;
}

bool PickObjectDialog(
    const std::vector<PageObject>& objects, const std::string& current, std::string& answer)
{
    std::vector<std::string> names;
    int chosen = 0;
    // Lists every object handed in, in order. The trimmed `current` is matched without regard to
    // case, a later match overrides an earlier one, and row 0 is chosen when nothing matches.
    for (const auto& o : objects) {
        if (sameText(o.name, trim(current)))
            chosen = static_cast<int>(names.size());
        names.push_back(o.name);
    }
    return pickFromList(QStringLiteral("Select Object"),
        names.empty() ? QStringLiteral("The page has no Rectangle objects.")
                      : QStringLiteral("Rectangle objects of the page:"),
        "Objects", names, chosen, answer);
}

bool FileOptionsDialog(const FileOptionsRequest& request, std::string& answer)
{
    QDialog dialog(QApplication::activeWindow());
    dialog.setWindowTitle(QStringLiteral("Advanced File Options"));
    auto* layout = new QVBoxLayout(&dialog);

    layout->addWidget(new QLabel(QStringLiteral("File:"), &dialog));
    auto* row = new QHBoxLayout;
    auto* file = new QLineEdit(qs(request.file), &dialog);
    file->setObjectName("File");
    auto* browse = new QPushButton(QStringLiteral("Browse..."), &dialog);
    row->addWidget(file, 1);
    row->addWidget(browse);
    layout->addLayout(row);
    QString use = request.writesFile
        ? QStringLiteral("The publication writes to this file.")
        : QStringLiteral("The publication reads this file; it must exist.");
    // With neither flag set, the note is neutral about whether the file must exist.
    if (!request.writesFile && !request.readsFile)
        use = QStringLiteral("The publication uses this file.");
    auto* note = new QLabel(use, &dialog);
    note->setWordWrap(true);
    layout->addWidget(note);

    layout->addWidget(new QLabel(QStringLiteral("The publication names the file by:"), &dialog));
    auto* fullPath = new QRadioButton(QStringLiteral("its full path"), &dialog);
    fullPath->setObjectName("FullPath");
    auto* inPublication = new QRadioButton(&dialog);
    inPublication->setObjectName("PublicationFolder");
    layout->addWidget(fullPath);
    layout->addWidget(inPublication);

    // The "[PubDir]" choice is offered for a file in the publication's
    // folder, and taken at the start when the file is already named so.
    auto update = [&] {
        const std::string name = file->text().trimmed().toStdString();
        // Resolves the typed name to its disk path and back. For example, with the publication
        // folder "/pub/", "data.csv" becomes "/pub/data.csv" and then "[PubDir]data.csv", so the
        // "[PubDir]" choice is offered.
        const std::string relative = PublicationRelativePath(
            PublicationFilePath(name, request.publicationFolder), request.publicationFolder);
        const bool offered = startsWithText(relative, "[PubDir]");
        inPublication->setEnabled(offered);
        inPublication->setText(offered
                ? QStringLiteral("the publication's folder: %1").arg(qs(relative))
                : QStringLiteral("the publication's folder (the file is "
                                 "not in it)"));
        // Edits only force the full-path choice when the file leaves the folder. They never pick
        // "[PubDir]" themselves, so an author's full-path choice survives typing.
        if (!offered)
            fullPath->setChecked(true);
    };
    update();
    // At the start, "[PubDir]" is preferred whenever it is offered.
    inPublication->setChecked(inPublication->isEnabled());
    fullPath->setChecked(!inPublication->isEnabled());
    QObject::connect(file, &QLineEdit::textChanged, &dialog, update);
    QObject::connect(browse, &QPushButton::clicked, &dialog, [&] {
        // The browser starts in the current file's folder. It falls back to the request's folder,
        // then the publication's, when the field is empty or that folder does not exist.
        QString folder = QFileInfo(qs(PublicationFilePath(file->text().trimmed().toStdString(),
                                       request.publicationFolder)))
                             .absolutePath();
        if (file->text().trimmed().isEmpty() || !QFileInfo(folder).isDir())
            folder = qs(!request.folder.empty() ? request.folder : request.publicationFolder);
        // An output file may not exist yet, so writing uses a save dialog. Overwriting is not
        // questioned because the publication, not the dialog, writes the file.
        const QString chosen = request.writesFile
            ? QFileDialog::getSaveFileName(&dialog, QStringLiteral("File"), folder,
                dialogFilter(request.filter), nullptr, QFileDialog::DontConfirmOverwrite)
            : QFileDialog::getOpenFileName(
                &dialog, QStringLiteral("File"), folder, dialogFilter(request.filter));
        if (!chosen.isEmpty()) {
            file->setText(chosen);
            // setText has already run `update` through textChanged, so isEnabled reflects the
            // newly chosen file here.
            inPublication->setChecked(inPublication->isEnabled());
        }
    });

    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, &dialog);
    layout->addWidget(buttons);
    std::string result;
    QObject::connect(buttons, &QDialogButtonBox::accepted, &dialog, [&] {
        std::string name = file->text().trimmed().toStdString();
        // Returning without accept() keeps the dialog open, so an empty name cannot be confirmed.
        if (name.empty())
            return;
        // The file the publication reads: "[PubDir]x" and a bare name are
        // in the publication's folder.
        const std::string onDisk = PublicationFilePath(name, request.publicationFolder);
        // Only a file the publication reads and does not write has to exist.
        if (request.readsFile && !request.writesFile && !QFileInfo::exists(qs(onDisk))) {
            QMessageBox::warning(&dialog, dialog.windowTitle(),
                QStringLiteral("The file %1 does not exist.").arg(qs(onDisk)));
            return;
        }
        // Kept aside and copied to `answer` only once exec() reports acceptance.
        result = inPublication->isChecked()
            ? PublicationRelativePath(onDisk, request.publicationFolder)
            : onDisk;
        dialog.accept();
    });
    QObject::connect(buttons, &QDialogButtonBox::rejected, &dialog, &QDialog::reject);
    // Fixed width, with the height the layout asks for.
    dialog.resize(520, dialog.sizeHint().height());
    if (dialog.exec() != QDialog::Accepted)
        return false;
    answer = result;
    return true;
}

} // namespace omx::host
