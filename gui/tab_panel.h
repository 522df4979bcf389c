#pragma once

// TTessaryTabPanel: a bar (the report preview's button bar) filled with a
// stretched wallpaper picture or its colour, with a shadow line along the
// bottom row. Children go inside the client area: the border width off every
// side (one more at the top and bottom), then LeftMargin and RightMargin.
// Glyph buttons placed on it show the band of the wallpaper behind them.

#include "base/color.h"

#include <QImage>
#include <QWidget>

namespace omx::gui
{

class TTessaryTabPanel : public QWidget
{
public:
    explicit TTessaryTabPanel(QWidget* parent = nullptr);

    int LeftMargin() const { return m_leftMargin; }
    void setLeftMargin(int margin);
    int RightMargin() const { return m_rightMargin; }
    void setRightMargin(int margin);
    int BorderWidth() const { return m_borderWidth; }
    void setBorderWidth(int width);
    Color color() const { return m_color; }
    void setColor(Color color);

    // The wallpaper is owned by the panel (a copy); a null image clears it.
    const QImage& Wallpaper() const { return m_wallpaper; }
    void setWallpaper(const QImage& picture);
    // The wallpaper holds a picture of non-zero size.
    bool hasWallpaper() const { return !m_wallpaper.isNull() && !m_wallpaper.size().isEmpty(); }

    // Where children go, in widget coordinates (also the contents margins).
    QRect clientArea() const;
    // The face exactly as the panel shows it.
    QImage renderFace() const;

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    void updateClientArea();

    int m_leftMargin = 1;
    int m_rightMargin = 4;
    int m_borderWidth = 0;
    Color m_color = clBtnFace;
    QImage m_wallpaper;
};

} // namespace omx::gui
