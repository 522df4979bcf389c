/*
 * Replaces the standard tool tips with one shared hint window. InstallHintWindow creates the
 * window once, keeps it in a function-local static and installs HintFilter on the application, so
 * any widget's ToolTip event becomes a showHint call with that widget's tool tip, 20 pixels below
 * the pointer. Leaving, clicks, keys and window deactivation hide it. showHint sizes the window
 * with hintSize, keeps it on the screen and repaints, and paintEvent draws the framed face and the
 * wrapped text.
 */
#include "designer/widgets/hint_window.h"

#include "gui/qt_color.h"
#include "gui/theme_utils.h"

#include <QApplication>
#include <QHelpEvent>
#include <QPainter>
#include <QScreen>
#include <QToolTip>

namespace omx::designer
{

namespace
{

constexpr int kWrapWidth = 250;

class HintFilter : public QObject
{
public:
    explicit HintFilter(TTessaryHintWindow* window)
        : QObject(window)
        , m_window(window)
    {
    }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        switch (event->type()) {
        case QEvent::ToolTip: {
            auto* widget = qobject_cast<QWidget*>(watched);
            if (!widget)
                return false;
            const QString tip = widget->toolTip();
            // An empty tip hides any hint still shown and leaves the event to Qt.
            if (tip.isEmpty()) {
                m_window->hide();
                return false;
            }
            const auto* help = static_cast<QHelpEvent*>(event);
            m_window->showHint(tip, help->globalPos() + QPoint(0, 20));
            // Answering true keeps Qt from showing its own tool tip.
            return true;
        }
        case QEvent::Leave:
        case QEvent::MouseButtonPress:
        case QEvent::KeyPress:
        case QEvent::WindowDeactivate:
            if (m_window->isVisible())
                m_window->hide();
            // These events are only observed: returning false lets them reach their widgets.
            return false;
        default:
            return false;
        }
    }

private:
    TTessaryHintWindow* m_window;
};

TTessaryHintWindow*& installed()
{
    static TTessaryHintWindow* window = nullptr;
    return window;
}

} // namespace

TTessaryHintWindow::TTessaryHintWindow(QWidget* parent)
    : QWidget(parent,
        Qt::ToolTip | Qt::FramelessWindowHint | Qt::WindowStaysOnTopHint
            | Qt::WindowDoesNotAcceptFocus)
{
    setAttribute(Qt::WA_ShowWithoutActivating);
    setAttribute(Qt::WA_TransparentForMouseEvents);
    QFont f(QStringLiteral("Arial"));
    f.setPointSize(8);
    setFont(f);
}

QSize TTessaryHintWindow::hintSize(const QString& text) const
{
    const QFontMetrics fm(font());
    const QRect r = fm.boundingRect(QRect(0, 0, kWrapWidth, 100000), Qt::TextWordWrap, text);
    // The 11 x 7 padding holds the text's 5, 3 inset from paintEvent; text measured at 100 x 13
    // gives a 111 x 20 window.
    QSize size(r.width() + 11, r.height() + 7);
    if (const QScreen* screen = QGuiApplication::primaryScreen()) {
        size.setWidth(std::min(size.width(), screen->geometry().width()));
        size.setHeight(std::min(size.height(), screen->geometry().height()));
    }
    return size;
}

void TTessaryHintWindow::showHint(const QString& text, QPoint at)
{
    m_text = text;
    resize(hintSize(text));
    QScreen* screen = QGuiApplication::screenAt(at);
    if (!screen)
        screen = QGuiApplication::primaryScreen();
    if (screen) {
        const QRect s = screen->geometry();
        // The window is pulled back inside the screen: on a 1920-pixel screen, a 200-pixel hint
        // asked at x 1800 moves to 1720.
        at.setX(std::max(s.left(), std::min(at.x(), s.right() + 1 - width())));
        at.setY(std::max(s.top(), std::min(at.y(), s.bottom() + 1 - height())));
    }
    move(at);
    show();
    raise();
    update();
}

void TTessaryHintWindow::paintEvent(QPaintEvent*)
{
    QPainter p(this);
    gui::DrawButtonFace(p, rect(), rgbColor(118, 118, 118), ColorToRGB(clInfoBk), false);
    p.setPen(gui::toQColor(clInfoText));
    p.drawText(rect().adjusted(5, 3, 0, 0), Qt::TextWordWrap, m_text);
}

void InstallHintWindow()
{
    if (installed())
        return;
    auto* window = new TTessaryHintWindow();
    installed() = window;
    qApp->installEventFilter(new HintFilter(window));
}

TTessaryHintWindow* HintWindow()
{
    return installed();
}

} // namespace omx::designer
