/*
 * Ctrl+C copying for message boxes. InstallMessageDialogCopy attaches an event filter owned by the
 * box, which on plain Ctrl+C sounds the beep and puts MessageDialogText on the clipboard. The beep
 * is one process-wide function kept in a function-local static; an empty one means
 * QApplication::beep.
 */
#include "gui/message_dialog_copy.h"

#include <QAbstractButton>
#include <QApplication>
#include <QClipboard>
#include <QKeyEvent>
#include <QMessageBox>

namespace omx::gui
{
namespace
{

std::function<void()>& installedBeep()
{
    // A function-local static exists at first use, whatever the order in which other files
    // initialise.
    static std::function<void()> beep;
    return beep;
}

class CopyKeyFilter : public QObject
{
public:
    // Parented to the box so it is deleted with it, which keeps m_box valid for as long as the
    // filter can run.
    explicit CopyKeyFilter(QMessageBox& box)
        : QObject(&box)
        , m_box(box)
    {
    }

protected:
    bool eventFilter(QObject*, QEvent* e) override
    {
        if (e->type() != QEvent::KeyPress)
            return false;
        const auto* k = static_cast<QKeyEvent*>(e);
        // Modifiers must equal Control exactly, so Ctrl+Shift+C and Ctrl+Alt+C reach the box.
        if (k->key() != Qt::Key_C || k->modifiers() != Qt::ControlModifier)
            return false;
        try {
            MessageDialogBeep();
            QGuiApplication::clipboard()->setText(MessageDialogText(m_box));
        } catch (...) {
            // A beep or a clipboard that fails is no reason to end the dialog.
        }
        // Consumed even when the beep or the copy threw, so the box never handles Ctrl+C itself.
        return true;
    }

private:
    QMessageBox& m_box;
};

} // namespace

void SetMessageDialogBeep(std::function<void()> beep)
{
    installedBeep() = std::move(beep);
}

void MessageDialogBeep()
{
    if (const auto& beep = installedBeep())
        beep();
    else
        QApplication::beep();
}

const std::function<void()>& InstalledMessageDialogBeep()
{
    return installedBeep();
}

void InstallMessageDialogCopy(QMessageBox& box)
{
    box.installEventFilter(new CopyKeyFilter(box));
}

QString MessageDialogText(const QMessageBox& box)
{
    const QString rule = QStringLiteral("---------------------------\n");
    QString buttons;
    for (const QAbstractButton* b : box.buttons())
        buttons += b->text().remove(u'&') + QStringLiteral("   ");
    return rule + box.windowTitle() + u'\n' + rule + box.text() + u'\n' + rule + buttons + u'\n'
        + rule;
}

} // namespace omx::gui
