/*
 * A clickable link label. A left-button release inside the label calls Click, which takes the URL
 * (or the caption when the URL is empty) and checks it with IsOpenableUrl. It then hands the
 * trimmed text to OpenUrlHook, and beeps through MessageBeepHook when the text is refused or not
 * opened. Enter and leave events switch between the highlight and font colours through showColor,
 * which keeps m_shownColor in step with the palette.
 */
#include "gui/hyperlink_label.h"

#include "gui/control_face_p.h"

#include <QApplication>
#include <QDesktopServices>
#include <QMouseEvent>
#include <QUrl>

namespace omx::gui
{

// StrictMode makes QUrl reject malformed text instead of repairing it, so the default hook opens
// what parses as given.
std::function<bool(const std::string&)> OpenUrlHook = [](const std::string& url) {
    return QDesktopServices::openUrl(QUrl(QString::fromStdString(url), QUrl::StrictMode));
};
std::function<void()> MessageBeepHook = [] { QApplication::beep(); };

bool IsOpenableUrl(const std::string& target)
{
    const QUrl url(QString::fromStdString(target).trimmed(), QUrl::StrictMode);
    if (!url.isValid())
        return false;
    const QString scheme = url.scheme().toLower();
    if (scheme == "http" || scheme == "https")
        return !url.host().isEmpty();
    return scheme == "mailto" && !url.path().isEmpty();
}

TTessaryURL::TTessaryURL(QWidget* parent)
    : QLabel(parent)
{
    QFont f = font();
    f.setUnderline(true);
    setFont(f);
    showColor(m_fontColor);
}

void TTessaryURL::setHighlightColor(Color color)
{
    m_highlightColor = color == ColorNone ? m_fontColor : color;
}

void TTessaryURL::setURL(const std::string& url)
{
    m_url = url;
    // A caption set earlier is kept; only an empty label shows the address.
    if (text().isEmpty())
        setCaption(url);
}

void TTessaryURL::setFontColor(Color color)
{
    m_fontColor = color;
    showColor(color);
}

void TTessaryURL::showColor(Color color)
{
    m_shownColor = color;
    QPalette p = palette();
    p.setColor(QPalette::WindowText, toQColor(color));
    setPalette(p);
    update();
}

void TTessaryURL::Click()
{
    const std::string target = m_url.empty() ? caption() : m_url;
    if (!target.empty()) {
        // Short-circuits: the hook is not called for a refused address or an empty hook, and both
        // cases beep.
        const bool opened = IsOpenableUrl(target) && OpenUrlHook
            && OpenUrlHook(QString::fromStdString(target).trimmed().toStdString());
        if (!opened && MessageBeepHook)
            MessageBeepHook();
    }
    // Fires even when nothing was opened or the target was empty.
    if (OnClick)
        OnClick();
}

void TTessaryURL::enterEvent(QEnterEvent* event)
{
    QLabel::enterEvent(event);
    showColor(m_highlightColor);
}

void TTessaryURL::leaveEvent(QEvent* event)
{
    QLabel::leaveEvent(event);
    showColor(m_fontColor);
}

void TTessaryURL::mouseReleaseEvent(QMouseEvent* event)
{
    QLabel::mouseReleaseEvent(event);
    // A press dragged off the label and released outside does not click.
    if (event->button() == Qt::LeftButton && rect().contains(event->position().toPoint()))
        Click();
}

} // namespace omx::gui
