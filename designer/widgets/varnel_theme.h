#pragma once

#include "base/color.h"

#include <QImage>
#include <QMargins>
#include <QProxyStyle>
#include <QRect>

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
// The colour cache for a display of `bitsPerPixel` (0: the screen's): every
// colour but the no-colour value is the nearest the display can show.
VarnelColors BuildVarnelColors(int bitsPerPixel = 0);

// The nearest colour a display of `bitsPerPixel` shows: itself from 24 bits
// up, the 5-6-5 (16) or 5-5-5 (15) grid, else the nearest entry of the
// standard 256- or 16-colour palette. The no-colour value stays.
Color NearestDisplayColor(Color color, int bitsPerPixel);

// The brightness the theme judges an image's background by:
// (red x 76 + green x 150 + blue x 30) >> 8.
int ImageBrightness(Color color);
// How an item's image is drawn.
enum class ImageLook { Normal, Offset, Faded, Grey, Disabled };
ImageLook VarnelImageLook(
    bool enabled, bool hot, bool pushed, bool selected, Color background, bool fadeAllowed = true);
// The image offset: (-1, -1) for an enabled item under the mouse that is
// neither selected nor pushed (a popup parent counts as not pushed).
QPoint VarnelImageOffset(bool enabled, bool hot, bool pushed, bool selected, bool popupParent);
// The faded image: its colours brought a third of the way towards
// `window`, drawn opaque over it. The grey image: its shape in `color`.
// The disabled image: its shape embossed (white one pixel down-right, the
// button shadow over it).
QImage FadedImage(const QImage& image, Color window);
QImage GreyImage(const QImage& image, Color color);
QImage DisabledImage(const QImage& image);

// The button of an item on a toolbar (0x1002 views): drawn when pushed or
// selected and enabled, or hot; a frame in the highlight over a vertical
// gradient from the highlight at the bottom to the highlight shifted by 50
// at the top.
struct ButtonGradient {
    bool drawn = false;
    Color frame = ColorNone, top = ColorNone, bottom = ColorNone;
};
ButtonGradient VarnelButtonGradient(bool enabled, bool pushed, bool selected, int hoverKind);

// The dock's gradient bands: max(20, height / 10), at most half the height
// less 2.
int DockBandHeight(int height);
// The size-grip pattern by the grip's size: 0 below 9, 1 for 9 to 11, 2 for
// 12 to 14, 3 larger.
int SizeGripKind(int size);

// The state of a toolbar item: 0 normal, 1 disabled, 2 selected, 3 pushed,
// 4 hot, 5 disabled and hot (keyboard), 6 selected and hot, 7 popup parent.
// hoverKind: 0 none, 1 keyboard, 2 mouse.
int ItemState(bool enabled, bool popupParent, bool pushed, bool selected, int hoverKind);
// A menu item: 0 normal, 1 disabled, 2 hot, 3 disabled and hot (keyboard).
int MenuItemState(bool enabled, int hoverKind);
// The theme's integer metrics by the toolbar pack's ids; -1 for others.
int VarnelIntegerMetric(int id);
bool VarnelBooleanMetric(int id);

// The toolbar pack's view types: bit sets of a kind and its sub-kinds.
enum VarnelViewType : int {
    vtToolbar = 0x1000,
    vtPopup = 0x2000,
    vtDockPanel = 0x4000,
    vtFloating = 0x0800,
    vtSizeable = 0x0400,
    vtMenuBar = 0x0200,
    vtToolbarBar = 0x1002, // the toolbars (and menu bar) docked in a main window
    vtMenuPopup = 0x2001, // popup menus
    vtListPopup = 0x2002, // popups showing a list on the window colour
};
// The border of a view (width, height): popups 1 (menus) or 2 wide and 2
// high; floating toolbars and dock panels the window frame less a pixel
// (`resizeFrame` when sizeable, else `dialogFrame`); docked ones 2; others 0.
QSize VarnelViewBorder(int viewType, int resizeFrame, int dialogFrame);
// The margins inside a view's border: floating views 4 all round, the menu
// bar 2, 2, 1, 2 (left, top, right, bottom); others none.
QMargins VarnelViewMargins(int viewType);
// The shadow a popup casts over what lies under it, `depth` pixels to its
// right and below, starting `depth` pixels in from its top-right and
// bottom-left corners. `backdrop` is what lies under the popup and its
// shadow (the popup's size grown by `depth` both ways); the popup's own area
// comes back unchanged, the shadow band darkened, most at the popup's edge.
QImage CastVarnelShadow(const QImage& backdrop, int depth);
// The depth of a popup's shadow.
constexpr int VarnelShadowDepth = 4;

// The theme's drawing operations, each over a QPainter in the given
// rectangle (right and bottom edges exclusive).
void DrawVarnelCheckMark(QPainter& painter, int left, int top, Color color);
// The 8 x 8 double arrow of a toolbar's chevron.
void DrawVarnelChevron(QPainter& painter, const QRect& rect, bool vertical, Color color);
// A 5 x 3 triangle (3 x 5 when vertical) centred in the rectangle.
void DrawVarnelDropDownArrow(QPainter& painter, const QRect& rect, bool vertical, Color color);
// An edit frame: hot, enabled or disabled frame, window inside.
void DrawVarnelEditFrame(QPainter& painter, const QRect& rect, bool enabled, bool hot);
// The spin button halves of an edit: each half hot or pushed on its own.
void DrawVarnelSpinButtons(QPainter& painter, const QRect& rect, bool enabled, bool upHot,
    bool upPushed, bool downHot, bool downPushed, const VarnelColors& colors);
void DrawVarnelDock(QPainter& painter, const QRect& rect, const VarnelColors& colors);
// 0 normal, 1 hot, 2 pressed.
void DrawVarnelCloseButton(QPainter& painter, const QRect& rect, int state);
void DrawVarnelDockPanelFrame(QPainter& painter, const QRect& rect, int captionHeight,
    bool verticalCaption, const QString& caption, int closeState);
void DrawVarnelFloatingFrame(QPainter& painter, const QRect& rect, int captionHeight,
    const QString& caption, bool active, int closeState, const VarnelColors& colors);
// Direction: 0 up, 1 down, 2 left, 3 right.
void DrawVarnelPageScrollButton(
    QPainter& painter, const QRect& rect, int direction, bool hot, const VarnelColors& colors);
// Check box (mixed: checkState 2) and radio button frames.
void DrawVarnelCheckBox(QPainter& painter, const QRect& rect, int checkState, bool enabled,
    bool hot, bool pushed, const VarnelColors& colors);
void DrawVarnelRadioButton(QPainter& painter, const QRect& rect, bool checked, bool enabled,
    bool hot, bool pushed, const VarnelColors& colors);
void DrawVarnelSizeGrip(QPainter& painter, const QRect& rect);
// A popup menu item's frame: the image strip (image width + 2) and, when
// hot, the hot gradients and frames (`plain`: the item's flag bit 1).
void DrawVarnelMenuItemFrame(QPainter& painter, const QRect& rect, int imageWidth, bool hot,
    bool plain, const VarnelColors& colors);

class VarnelTheme3 : public QProxyStyle
{
public:
    VarnelTheme3();
    static const char* const Name; // "Varnel3"
    const VarnelColors& colors() const { return m_colors; }

    using QProxyStyle::polish;
    using QProxyStyle::unpolish;
    void polish(QPalette& palette) override;
    void drawPrimitive(PrimitiveElement element, const QStyleOption* option, QPainter* painter,
        const QWidget* widget = nullptr) const override;
    void drawControl(ControlElement element, const QStyleOption* option, QPainter* painter,
        const QWidget* widget = nullptr) const override;
    void drawComplexControl(ComplexControl control, const QStyleOptionComplex* option,
        QPainter* painter, const QWidget* widget = nullptr) const override;
    int pixelMetric(PixelMetric metric, const QStyleOption* option = nullptr,
        const QWidget* widget = nullptr) const override;
    int styleHint(StyleHint hint, const QStyleOption* option = nullptr,
        const QWidget* widget = nullptr, QStyleHintReturn* returnData = nullptr) const override;
    QIcon standardIcon(StandardPixmap icon, const QStyleOption* option = nullptr,
        const QWidget* widget = nullptr) const override;
    QPixmap generatedIconPixmap(
        QIcon::Mode mode, const QPixmap& pixmap, const QStyleOption* option) const override;
    void polish(QWidget* widget) override;
    void unpolish(QWidget* widget) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

protected:
    bool event(QEvent* event) override;

private:
    // A popup menu's face, frame and the shadow it casts.
    void drawPopup(QPainter& painter, const QWidget* menu) const;
    VarnelColors m_colors;
};

} // namespace omx::designer
