#pragma once

// TTessaryPropertyPanel: a framed caption cell beside (poHorizontal) or
// above (poVertical) a value area, as the "Left:", "Top:", "Width:" and
// "Height:" cells of the position dialog. Children go in the value area.

#include "base/color.h"

#include <QImage>
#include <QPointer>
#include <QWidget>

#include <string>

class QShortcut;

namespace omx::gui
{

enum TPropertyPanelOrientation { poHorizontal, poVertical };

class TTessaryPropertyPanel : public QWidget
{
public:
    explicit TTessaryPropertyPanel(QWidget* parent = nullptr);

    const std::string& caption() const { return m_caption; }
    void setCaption(const std::string& caption);
    const std::string& SubCaption() const { return m_subCaption; }
    void setSubCaption(const std::string& text);
    bool ShowAccelChar() const { return m_showAccelChar; }
    void setShowAccelChar(bool on);
    int DividerPos() const { return m_dividerPos; }
    void setDividerPos(int pos);
    bool DrawTopLine() const { return m_drawTopLine; }
    void setDrawTopLine(bool on);
    bool DrawRightLine() const { return m_drawRightLine; }
    void setDrawRightLine(bool on);
    // -1 centres the caption; 0 or more is its top from the frame's top.
    int CaptionPos() const { return m_captionPos; }
    void setCaptionPos(int pos);
    TPropertyPanelOrientation Orientation() const { return m_orientation; }
    void setOrientation(TPropertyPanelOrientation orientation);
    int BorderWidth() const { return m_borderWidth; }
    void setBorderWidth(int width);
    Color color() const { return m_color; }
    void setColor(Color color);
    Color fontColor() const { return m_fontColor; }
    void setFontColor(Color color);
    // The caption cell's colour (fixed when the panel is made).
    Color captionColor() const { return m_captionColor; }
    // Takes the focus when the caption's accelerator is typed (not owned;
    // forgotten when it is destroyed).
    QWidget* FocusControl() const { return m_focusControl; }
    void setFocusControl(QWidget* control);
    // A typed accelerator: true (consumed) when the panel is enabled,
    // ShowAccelChar is on and `key` is the caption's accelerator (case
    // ignored); the focus control then takes the focus when it can. Alt and
    // the accelerator reach it through a window shortcut.
    bool DialogChar(QChar key);

    // Where children go (also the contents margins).
    QRect clientArea() const;
    // Where the caption and the sub-caption are drawn (poHorizontal).
    QRect captionRect() const;
    QRect subCaptionRect() const;
    QImage renderFace() const;

protected:
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void changeEvent(QEvent* event) override;

private:
    QRect frameRect() const;
    int textFlags() const;
    Color textColor() const;
    void paintVertical(QPainter& painter, const QRect& r) const;
    void paintHorizontal(QPainter& painter, const QRect& r) const;
    void realign();
    void updateShortcut();

    std::string m_caption;
    std::string m_subCaption;
    bool m_showAccelChar = true;
    int m_dividerPos = 125;
    bool m_drawTopLine = true;
    bool m_drawRightLine = true;
    int m_captionPos = -1;
    TPropertyPanelOrientation m_orientation = poHorizontal;
    int m_borderWidth = 2;
    Color m_color = clWindow;
    Color m_fontColor = clWindowText;
    Color m_captionColor;
    QPointer<QWidget> m_focusControl;
    QShortcut* m_shortcut = nullptr;
};

} // namespace omx::gui
