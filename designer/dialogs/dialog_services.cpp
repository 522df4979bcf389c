/*
 * Implements the property dialogs' shared helpers. Each helper first consults the single
 * DesignerDialogServices record and falls back to a Qt or designer default when the matching hook
 * is empty. Whatever the designer window or a test stores in that record is seen by every later
 * call, so a replaced RunDialog can drive any dialog built here.
 */
#include "designer/dialogs/dialog_services.h"

#include "designer/widgets/color_palette.h"
#include "designer/widgets/vel_color_button.h"
#include "gui/dialog_button_row.h"
#include "gui/guard.h"
#include "gui/screen_fit.h"
#include "report/data_source.h"

#include "db/connection.h"

#include <QDialog>
#include <QFileDialog>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>

namespace omx::designer
{

DesignerDialogServices& DialogServices()
{
    static DesignerDialogServices services;
    return services;
}

int RunDialog(QDialog& dialog)
{
    // The dialogs fit the screen, however they are run.
    gui::FitDialogsToScreen();
    // A set hook replaces exec() entirely; its return value becomes the dialog result.
    if (DialogServices().RunDialog)
        return DialogServices().RunDialog(dialog);
    return dialog.exec();
}

bool DesignerConnected()
{
    const auto* c = DialogServices().DesignerConnection;
    // A null pointer and a connection that is not open both count as not connected.
    return c && c->connection().isOpen();
}

std::string PlatformFileFilter(const std::string& filter)
{
    // Splits on every '|' and keeps empty pieces, so names sit at even indices and pattern lists
    // at odd ones.
    std::vector<std::string> parts;
    std::size_t start = 0;
    while (true) {
        const auto bar = filter.find('|', start);
        parts.push_back(
            filter.substr(start, bar == std::string::npos ? std::string::npos : bar - start));
        if (bar == std::string::npos)
            break;
        start = bar + 1;
    }
    std::string out;
    // Pieces are read in pairs, so a trailing name without patterns is dropped. Example:
    // "Text|*.txt;*.log|All|*.*" gives "Text (*.txt *.log);;All (*)".
    for (std::size_t i = 0; i + 1 < parts.size(); i += 2) {
        std::string patterns;
        std::size_t p = 0;
        const std::string& list = parts[i + 1];
        // The <= lets an empty list run once; empty pieces are skipped, so an empty list yields
        // "Name ()".
        while (p <= list.size()) {
            const auto semi = list.find(';', p);
            std::string one
                = list.substr(p, semi == std::string::npos ? std::string::npos : semi - p);
            if (one == "*.*")
                one = "*";
            if (!one.empty())
                patterns += (patterns.empty() ? "" : " ") + one;
            if (semi == std::string::npos)
                break;
            p = semi + 1;
        }
        if (!out.empty())
            out += ";;";
        out += parts[i] + " (" + patterns + ")";
    }
    return out;
}

std::string FolderOf(const std::string& fileName)
{
    // Only '/' separates: "/a/b/c.txt" gives "/a/b", while "c.txt" and "/c.txt" both give "".
    const auto slash = fileName.find_last_of('/');
    return slash == std::string::npos ? std::string() : fileName.substr(0, slash);
}

std::string ChooseOpenFile(QWidget* parent, const std::string& caption, const std::string& folder,
    const std::string& filter)
{
    // The hook gets the filter still in its "Name|patterns" form; only the Qt default converts it.
    if (DialogServices().OpenFileName)
        return DialogServices().OpenFileName(parent, caption, folder, filter);
    return QFileDialog::getOpenFileName(parent, QString::fromStdString(caption),
        QString::fromStdString(folder), QString::fromStdString(PlatformFileFilter(filter)))
        .toStdString();
}

std::string UnitName(int unit)
{
    switch (unit) {
    case 0:
        return "Pixels";
    case 1:
        return "Centimeters";
    default:
        return "Inches";
    }
}

DialogButtons MakeDialogButtons(
    QDialog& dialog, const std::string& helpTopic, std::function<bool()> validate)
{
    DialogButtons b;
    const gui::DialogButtonRow row = gui::MakeDialogButtonRow(
        &dialog, dialog,
        [&dialog, validate] {
            if (!validate || validate())
                dialog.accept();
        },
        [helpTopic] {
            if (DialogServices().ShowHelp)
                DialogServices().ShowHelp(helpTopic);
        });
    b.ok = row.ok;
    b.cancel = row.cancel;
    b.help = row.help;
    b.help->setText(QObject::tr("&Help"));
    // Fixed object names let findChild locate the buttons, as TfrEditorForm does for Ctrl+Enter.
    b.ok->setObjectName("OK");
    b.cancel->setObjectName("Cancel");
    b.help->setObjectName("Help");
    // The layout has no parent; the caller's addLayout takes it over. The leading stretch pushes
    // the buttons to the right.
    b.layout = new QHBoxLayout;
    b.layout->addStretch(1);
    for (QPushButton* button : { b.ok, b.cancel, b.help }) {
        button->setMinimumWidth(75);
        b.layout->addWidget(button);
    }
    // F1 in the dialog presses Help while the button is offered (the row's).
    b.help->setVisible(static_cast<bool>(DialogServices().ShowHelp));
    return b;
}

bool ChooseDialogColor(QWidget* anchor, Color& color)
{
    if (DialogServices().ChooseColor)
        return DialogServices().ChooseColor(anchor, color);
    TColorPalette palette(anchor);
    return PopupColorPalette(palette, anchor, color);
}

bool PopupColorPalette(TColorPalette& palette, QWidget* anchor, Color& color)
{
    palette.CurrentColor = color;
    const QPoint at = anchor->mapToGlobal(QPoint(0, anchor->height()));
    // On any result other than OK, the caller's colour is left untouched.
    if (palette.Popup(at.x(), at.y()) != TPopUpPalette::OK)
        return false;
    color = palette.CurrentColor;
    return true;
}

TVelColorButton* MakeColorButton(QWidget* parent, const char* name, std::function<void()> changed)
{
    auto* button = new TVelColorButton(parent);
    button->setObjectName(name);
    button->setFixedSize(76, 24);
    // The handler starts from the swatch's colour and only repaints it and runs `changed` when a
    // colour was chosen.
    button->OnButtonClick = [button, changed] {
        gui::guarded([&] {
            Color color = button->FillColor();
            if (!ChooseDialogColor(button, color))
                return;
            button->SetFillColor(color);
            if (changed)
                changed();
        });
    };
    return button;
}

QLabel* MakeFaultLabel(QWidget* parent)
{
    auto* label = new QLabel(parent);
    label->setObjectName("Fault");
    label->setStyleSheet("color: #c00000;");
    label->setWordWrap(true);
    label->hide();
    return label;
}

} // namespace omx::designer
