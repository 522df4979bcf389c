#pragma once

// TTessaryURL: an underlined blue label that opens its web or mail address
// when clicked and lights up in HighlightColor while the mouse is over it
// (enter and leave events; the mouse is never captured).
//
// Only http, https and mailto addresses are opened: anything else (files,
// programs, other schemes) is refused like an address that cannot be opened,
// with the message beep. Opening goes through OpenUrlHook so that tests and
// headless runs never start a browser.

#include "base/color.h"

#include <QLabel>

#include <functional>
#include <string>

namespace omx::gui
{

// Opens an accepted address; false when it could not be opened. Defaults to
// the desktop's handler.
extern std::function<bool(const std::string& url)> OpenUrlHook;
// The default message beep.
extern std::function<void()> MessageBeepHook;

// True for an http or https address with a host, or a mailto address
// (schemes compared without case, surrounding blanks ignored).
bool IsOpenableUrl(const std::string& target);

class TTessaryURL : public QLabel
{
public:
    explicit TTessaryURL(QWidget* parent = nullptr);

    Color HighlightColor() const { return m_highlightColor; }
    // ColorNone stores the font's current colour instead.
    void setHighlightColor(Color color);
    const std::string& URL() const { return m_url; }
    // Also becomes the caption when the caption is empty.
    void setURL(const std::string& url);
    std::string caption() const { return text().toStdString(); }
    void setCaption(const std::string& caption) { setText(QString::fromStdString(caption)); }

    // The font colour (remembered: it comes back when the mouse leaves).
    Color fontColor() const { return m_fontColor; }
    void setFontColor(Color color);
    // The colour the text is drawn in now.
    Color shownColor() const { return m_shownColor; }

    // Opens URL, or the caption when URL is empty (when that is not empty):
    // refused or failed addresses beep. Then OnClick fires.
    void Click();
    std::function<void()> OnClick;

protected:
    void enterEvent(QEnterEvent* event) override;
    void leaveEvent(QEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;

private:
    void showColor(Color color);

    Color m_highlightColor = clRed;
    Color m_fontColor = clBlue;
    Color m_shownColor = clBlue;
    std::string m_url;
};

} // namespace omx::gui
