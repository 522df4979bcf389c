#include "gui/screen_fit.h"

#include <QApplication>
#include <QDialog>
#include <QEvent>
#include <QLayout>
#include <QPointer>
#include <QScreen>
#include <QScrollArea>
#include <QTimer>
#include <QVBoxLayout>
#include <QWindow>

#include <algorithm>

namespace omx::gui
{

namespace
{

constexpr const char* kContentName = "omxScreenFitContent";
constexpr const char* kFitting = "omxScreenFitting";
constexpr const char* kFittedSize = "omxScreenFittedSize";

// The content widget a fitted window scrolls, or null before it was wrapped.
QWidget* contentOf(QWidget& window)
{
    return window.findChild<QWidget*>(QLatin1String(kContentName), Qt::FindChildrenRecursively);
}

QScreen* screenOf(const QWidget& window)
{
    if (QScreen* s = window.screen())
        return s;
    return QGuiApplication::primaryScreen();
}

// The frame the window system draws around the window.
QMargins frameOf(const QWidget& window)
{
    if (const QWindow* handle = window.windowHandle())
        return handle->frameMargins();
    return {};
}

// Moves the window's children (and its layout) into a content widget shown
// in a scroll area that fills the window.
QWidget* wrap(QWidget& window)
{
    const QSize before = window.size();
    auto* area = new QScrollArea(&window);
    area->setFrameShape(QFrame::NoFrame);
    auto* content = new QWidget;
    content->setObjectName(QLatin1String(kContentName));
    QLayout* layout = window.layout();
    if (layout) {
        // Taken from the window with the widgets it lays out.
        content->setLayout(layout);
    }
    const auto children = window.findChildren<QWidget*>(Qt::FindDirectChildrenOnly);
    for (QWidget* child : children) {
        if (child == area || child->isWindow())
            continue;
        const bool hidden = child->isHidden();
        const QRect geometry = child->geometry();
        child->setParent(content);
        child->setGeometry(geometry);
        child->setHidden(hidden);
    }
    if (!layout)
        content->setFixedSize(before);
    area->setWidget(content);
    area->setWidgetResizable(layout != nullptr);
    auto* outer = new QVBoxLayout(&window);
    outer->setContentsMargins(0, 0, 0, 0);
    outer->setSpacing(0);
    outer->addWidget(area);
    return content;
}

class DialogFitter : public QObject
{
public:
    using QObject::QObject;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        const QEvent::Type type = event->type();
        if ((type == QEvent::Show || type == QEvent::Resize) && watched->isWidgetType()) {
            auto* dialog = qobject_cast<QDialog*>(watched);
            if (dialog && dialog->isWindow() && !dialog->property(kFitting).toBool()) {
                FitToScreen(*dialog);
                if (type == QEvent::Show) {
                    // A dialog that sizes itself while it is shown is fitted
                    // again once it has.
                    QPointer<QDialog> later(dialog);
                    QTimer::singleShot(0, dialog, [later] {
                        if (later && later->isVisible())
                            FitToScreen(*later);
                    });
                }
            }
        }
        return QObject::eventFilter(watched, event);
    }
};

} // namespace

void FitToScreen(QWidget& window)
{
    QScreen* screen = screenOf(window);
    if (!screen || window.property(kFitting).toBool())
        return;
    window.setProperty(kFitting, true);
    const QRect available = screen->availableGeometry();
    const QMargins frame = frameOf(window);
    const QSize room(std::max(1, available.width() - frame.left() - frame.right()),
        std::max(1, available.height() - frame.top() - frame.bottom()));
    QSize size = window.size();
    QWidget* content = contentOf(window);
    // A size other than the one given here is the window's own code sizing
    // it for its contents (placed by hand): the contents take that size.
    if (content && !content->layout() && size != window.property(kFittedSize).toSize())
        content->setFixedSize(size);
    if (size.width() > room.width() || size.height() > room.height()) {
        if (!content)
            content = wrap(window);
        window.setMinimumSize(0, 0);
        window.setMaximumSize(room);
        size = size.boundedTo(room);
        window.resize(size);
        window.setProperty(kFittedSize, size);
    }
    // Wholly on the screen, frame included.
    QRect outer(window.pos(), size.grownBy(frame));
    if (window.isVisible())
        outer = QRect(window.frameGeometry().topLeft(), size.grownBy(frame));
    const int x = std::clamp(outer.left(), available.left(),
        std::max(available.left(), available.right() + 1 - outer.width()));
    const int y = std::clamp(outer.top(), available.top(),
        std::max(available.top(), available.bottom() + 1 - outer.height()));
    if (x != outer.left() || y != outer.top())
        window.move(x, y);
    window.setProperty(kFitting, false);
}

void FitDialogsToScreen()
{
    static QPointer<DialogFitter> fitter;
    if (fitter || !QApplication::instance())
        return;
    fitter = new DialogFitter(QApplication::instance());
    QApplication::instance()->installEventFilter(fitter);
}

} // namespace omx::gui
