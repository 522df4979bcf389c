#pragma once

// TVelHeadPanel: a captioned section with a coloured header band (from
// HeadPanelColor into the panel's colour), an optional second caption, a
// divider line and an optional warning glyph; every frame of the action
// editor and most dialogs are built from it. Children go below the band,
// 6 pixels in from the left.
//
// TVelGradientPanel: a panel filled with a two-colour gradient.

#include "base/color.h"

#include <QImage>
#include <QPointer>
#include <QWidget>

#include <optional>
#include <string>

class QLabel;
class QShortcut;

namespace omx::gui
{

// The header band's colour: the desktop's accent colour when the desktop
// offers one, else clHighlight, made to contrast with clBtnText. Computed at
// start-up and again when the system colours change.
extern Color HeadPanelColor;
void UpdateHeadPanelColor();
// HeadPanelColor for a given accent colour (none: clHighlight).
Color headPanelColorFor(std::optional<Color> accent);

// The weighted distance of two colours (channel differences weighted
// 0.764706 red, 1.52941 green, 0.254902 blue).
double colorContrast(Color a, Color b);
// `color` moved away from `against` until their distance reaches
// `minContrast` (raised for dark `against` colours); unchanged when it is
// already far enough.
Color contrastColor(Color color, Color against, int minContrast);

class TVelHeadPanel : public QWidget
{
public:
    explicit TVelHeadPanel(QWidget* parent = nullptr);
    ~TVelHeadPanel() override;

    const std::string& caption() const { return m_caption; }
    void setCaption(const std::string& caption);
    const std::string& SubCaption() const { return m_subCaption; }
    void setSubCaption(const std::string& text);
    bool FullWidth() const { return m_fullWidth; }
    void setFullWidth(bool on);
    int DividerPos() const { return m_dividerPos; }
    void setDividerPos(int pos);
    bool ShowAccelChar() const { return m_showAccelChar; }
    void setShowAccelChar(bool on);
    bool ShowGlyph() const { return m_showGlyph; }
    void setShowGlyph(bool on);
    const std::string& GlyphHint() const { return m_glyphHint; }
    void setGlyphHint(const std::string& hint);
    Color color() const { return m_color; }
    void setColor(Color color);
    Color fontColor() const { return m_fontColor; }
    void setFontColor(Color color);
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
    // The band's right end (E), and where the glyph goes.
    int bandEnd() const;
    QPoint glyphPosition() const;
    // The glyph image, once ShowGlyph has made it (owned by the panel).
    QLabel* glyphImage() const { return m_glyph; }
    // The face exactly as the panel shows it.
    QImage renderFace() const;

protected:
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void changeEvent(QEvent* event) override;

private:
    struct Band;
    Band measureBand() const;
    void paintHiColor(QImage& face, const Band& band) const;
    void paintLowColor(QImage& face, const Band& band) const;
    void textChanged();
    void placeGlyph();
    void updateShortcut();
    int textFlags() const;

    std::string m_caption;
    std::string m_subCaption;
    std::string m_glyphHint;
    bool m_fullWidth = false;
    bool m_showAccelChar = true;
    bool m_showGlyph = false;
    int m_dividerPos = 0;
    Color m_color = clBtnFace;
    Color m_fontColor = clWindowText;
    QPointer<QWidget> m_focusControl;
    QShortcut* m_shortcut = nullptr;
    QLabel* m_glyph = nullptr;
};

enum TGradDir { tgLeftRight, tgTopBottom };

class TVelGradientPanel : public QWidget
{
public:
    explicit TVelGradientPanel(QWidget* parent = nullptr);

    Color color() const { return m_color; }
    void setColor(Color color);
    Color Color2() const { return m_color2; }
    void setColor2(Color color);
    TGradDir GradientDir() const { return m_dir; }
    void setGradientDir(TGradDir dir);
    QImage renderFace() const;

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    Color m_color = clBtnShadow;
    Color m_color2 = clBtnFace;
    TGradDir m_dir = tgTopBottom;
};

} // namespace omx::gui
