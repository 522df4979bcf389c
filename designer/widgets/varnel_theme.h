#pragma once

#include "base/color.h"

#include <QProxyStyle>

// The designer's toolbar theme "Varnel3": a light, bluish look with
// gradients for the docks, toolbars, menus and status bar, drawn as a style
// over Fusion. Its colours are computed once from the system colours (the
// colour cache) and again when they change.

namespace omx::designer
{

// The theme's colour cache.
struct VarnelColors {
    Color toolbarFace, popupFace, dockPanelFace, dockPanelLight, popupFrame, separator,
        disabledText, hotFill, menuLines;
    // Toolbar item fill, text and frame by state 0..7 (ColorNone: none).
    Color itemFill[8], itemText[8], itemFrame[8];
    // Menu item fill, text and frame by state 0..3.
    Color menuFill[4], menuText[4], menuFrame[4];
};

// The colour moved away from `background` until their weighted RGB
// distance reaches `distance`.
Color ContrastColor(Color color, Color background, int distance);
VarnelColors BuildVarnelColors();

// The state of a toolbar item: 0 normal, 1 disabled, 2 selected, 3 pushed,
// 4 hot, 5 disabled and hot (keyboard), 6 selected and hot, 7 popup parent.
// hoverKind: 0 none, 1 keyboard, 2 mouse.
int ItemState(bool enabled, bool popupParent, bool pushed, bool selected, int hoverKind);
// A menu item: 0 normal, 1 disabled, 2 hot, 3 disabled and hot (keyboard).
int MenuItemState(bool enabled, int hoverKind);
// The theme's integer metrics by the toolbar pack's ids; -1 for others.
int VarnelIntegerMetric(int id);
bool VarnelBooleanMetric(int id);

class VarnelTheme3 : public QProxyStyle
{
public:
    VarnelTheme3();
    static const char* const Name; // "Varnel3"
    const VarnelColors& colors() const { return m_colors; }

    void polish(QPalette& palette) override;
    void drawPrimitive(PrimitiveElement element, const QStyleOption* option, QPainter* painter,
        const QWidget* widget = nullptr) const override;
    void drawControl(ControlElement element, const QStyleOption* option, QPainter* painter,
        const QWidget* widget = nullptr) const override;
    int pixelMetric(PixelMetric metric, const QStyleOption* option = nullptr,
        const QWidget* widget = nullptr) const override;

protected:
    bool event(QEvent* event) override;

private:
    VarnelColors m_colors;
};

} // namespace omx::designer
