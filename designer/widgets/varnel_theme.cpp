#include "designer/widgets/varnel_theme.h"

#include "gui/theme_utils.h"

#include <QApplication>
#include <QEvent>
#include <QPainter>
#include <QStyleFactory>
#include <QStyleOption>

#include <algorithm>
#include <cmath>

namespace omx::designer
{

using gui::BlendColors;

const char* const VarnelTheme3::Name = "Varnel3";

namespace
{

QColor qc(Color c)
{
    c = ColorToRGB(c);
    return QColor(
        static_cast<int>(redOf(c)), static_cast<int>(greenOf(c)), static_cast<int>(blueOf(c)));
}

int weightedDistance(Color a, Color b)
{
    const int dr = int(redOf(a)) - int(redOf(b));
    const int dg = int(greenOf(a)) - int(greenOf(b));
    const int db = int(blueOf(a)) - int(blueOf(b));
    return static_cast<int>(std::sqrt(0.30 * dr * dr + 0.59 * dg * dg + 0.11 * db * db));
}

Color luminanceShift(Color c, int amount)
{
    auto ch = [amount](unsigned v) { return unsigned(std::clamp(int(v) + amount, 0, 255)); };
    return rgbColor(ch(redOf(c)), ch(greenOf(c)), ch(blueOf(c)));
}

const Color kLight = rgbColor(210, 210, 210);
const Color kWhite = rgbColor(255, 255, 255);
const Color kHotMenuFrame = rgbColor(149, 197, 236);
const Color kHotMenuTop = rgbColor(232, 240, 244);
const Color kHotMenuBottom = rgbColor(207, 224, 243);

} // namespace

Color ContrastColor(Color color, Color background, int distance)
{
    color = ColorToRGB(color);
    background = ColorToRGB(background);
    if (weightedDistance(color, background) >= distance)
        return color;
    const int bl
        = int(redOf(background) * 30 + greenOf(background) * 59 + blueOf(background) * 11) / 100;
    const int direction = bl >= 128 ? -1 : 1;
    Color c = color;
    for (int i = 0; i < 255 && weightedDistance(c, background) < distance; ++i) {
        const Color next = luminanceShift(c, direction * 2);
        if (next == c)
            break;
        c = next;
    }
    return c;
}

VarnelColors BuildVarnelColors()
{
    VarnelColors v {};
    const Color btnFace = ColorToRGB(clBtnFace), window = ColorToRGB(clWindow),
                btnShadow = ColorToRGB(clBtnShadow), btnText = ColorToRGB(clBtnText),
                highlight = ColorToRGB(clHighlight), highlightText = ColorToRGB(clHighlightText),
                menuText = ColorToRGB(systemColor(MenuTextIndex)),
                windowText = ColorToRGB(clWindowText), grayText = ColorToRGB(clGrayText);
    v.toolbarFace = BlendColors(kLight, kWhite, 50);
    v.popupFace = BlendColors(btnFace, window, 143);
    v.dockPanelFace = rgbColor(211, 218, 237);
    v.dockPanelLight = rgbColor(225, 230, 246);
    v.popupFrame = ContrastColor(BlendColors(btnText, btnShadow, 20), v.popupFace, 100);
    v.separator = rgbColor(225, 225, 225);
    v.disabledText = BlendColors(btnText, kWhite, 50);
    v.hotFill = BlendColors(highlight, window, 20);
    v.menuLines = ContrastColor(BlendColors(btnShadow, window, 70), v.popupFace, 50);

    const Color normalText = ContrastColor(clBlack, v.toolbarFace, 180);
    v.itemFill[0] = ColorNone;
    v.itemText[0] = normalText;
    v.itemFrame[0] = ColorNone;
    v.itemFill[1] = ColorNone;
    v.itemText[1] = v.disabledText;
    v.itemFrame[1] = ColorNone;
    v.itemFill[2] = ContrastColor(
        BlendColors(highlight, BlendColors(btnFace, window, 50), 10), v.toolbarFace, 5);
    v.itemText[2] = normalText;
    v.itemFrame[2] = highlight;
    v.itemFill[3] = BlendColors(highlight, window, 50);
    v.itemText[3] = ContrastColor(clBlack, gui::ThemeLightFaceColor, 180);
    v.itemFrame[3] = ContrastColor(highlight, v.toolbarFace, 80);
    v.itemFill[4] = v.hotFill;
    v.itemText[4] = ContrastColor(menuText, v.hotFill, 180);
    v.itemFrame[4] = ContrastColor(highlight, v.toolbarFace, 100);
    v.itemFill[5] = v.hotFill;
    v.itemText[5] = v.disabledText;
    v.itemFrame[5] = highlight;
    v.itemFill[6] = ContrastColor(BlendColors(highlight, window, 40), v.toolbarFace, 30);
    v.itemText[6] = ContrastColor(highlightText, v.itemFill[6], 180);
    v.itemFrame[6] = ContrastColor(highlight, v.itemFill[6], 100);
    v.itemFill[7] = BlendColors(btnFace, window, 183);
    v.itemText[7] = normalText;
    v.itemFrame[7] = v.popupFrame;

    v.menuFill[0] = ColorNone;
    v.menuText[0] = ContrastColor(windowText, v.popupFace, 180);
    v.menuFrame[0] = ColorNone;
    v.menuFill[1] = ColorNone;
    v.menuText[1] = v.disabledText;
    v.menuFrame[1] = ColorNone;
    v.menuFill[2] = v.itemFill[4];
    v.menuText[2] = v.itemText[4];
    v.menuFrame[2] = v.itemFrame[4];
    v.menuFill[3] = v.popupFace;
    v.menuText[3] = BlendColors(grayText, window, 70);
    v.menuFrame[3] = highlight;
    return v;
}

int ItemState(bool enabled, bool popupParent, bool pushed, bool selected, int hoverKind)
{
    if (!enabled)
        return hoverKind == 1 ? 5 : 1;
    if (popupParent)
        return 7;
    if (pushed)
        return 3;
    if (selected)
        return hoverKind ? 6 : 2;
    return hoverKind ? 4 : 0;
}

int MenuItemState(bool enabled, int hoverKind)
{
    if (enabled)
        return hoverKind ? 2 : 0;
    return hoverKind == 1 ? 3 : 1;
}

int VarnelIntegerMetric(int id)
{
    switch (id) {
    case 10:
        return 12;
    case 20:
    case 33:
        return 8;
    case 21:
    case 32:
    case 34:
    case 35:
        return 3;
    case 36:
    case 37:
    case 61:
    case 62:
        return 2;
    case 60:
    case 66:
        return 1;
    case 65:
        return 14;
    default:
        return -1;
    }
}

bool VarnelBooleanMetric(int id)
{
    return id == 1 || id == 5 || id == 6 || id == 7;
}

VarnelTheme3::VarnelTheme3()
    : QProxyStyle(QStyleFactory::create(QStringLiteral("Fusion")))
    , m_colors(BuildVarnelColors())
{
}

bool VarnelTheme3::event(QEvent* event)
{
    if (event->type() == QEvent::ApplicationPaletteChange)
        m_colors = BuildVarnelColors();
    return QProxyStyle::event(event);
}

void VarnelTheme3::polish(QPalette& palette)
{
    QProxyStyle::polish(palette);
    palette.setColor(QPalette::Window, qc(rgbColor(240, 240, 240)));
    palette.setColor(QPalette::Button, qc(rgbColor(240, 240, 240)));
    palette.setColor(QPalette::ToolTipBase, qc(clInfoBk));
    palette.setColor(QPalette::ToolTipText, qc(clInfoText));
}

namespace
{

// The two vertical gradients of a toolbar's background and its bottom line.
void toolbarBackground(QPainter& p, const QRect& r)
{
    const int half = r.height() / 2;
    gui::FillGradient(p, QRect(r.left(), r.top(), r.width(), half), rgbColor(254, 254, 255),
        rgbColor(229, 234, 245), 1);
    gui::FillGradient(p, QRect(r.left(), r.top() + half, r.width(), r.height() - half),
        rgbColor(212, 219, 237), rgbColor(234, 239, 255), 1);
    p.setPen(qc(rgbColor(182, 188, 204)));
    p.drawLine(r.left(), r.bottom(), r.right(), r.bottom());
}

} // namespace

void VarnelTheme3::drawPrimitive(PrimitiveElement element, const QStyleOption* option,
    QPainter* painter, const QWidget* widget) const
{
    switch (element) {
    case PE_PanelButtonTool: {
        const bool enabled = option->state & State_Enabled;
        const bool hover = option->state & State_MouseOver;
        const bool pushed = option->state & State_Sunken;
        const bool selected = option->state & State_On;
        const int state = ItemState(enabled, false, pushed, selected, hover ? 2 : 0);
        const QRect r = option->rect;
        if (((pushed || selected) && enabled) || (hover && enabled)) {
            // A highlight frame over a vertical gradient of the highlight.
            const Color fill = m_colors.itemFill[state];
            gui::FillGradient(*painter, r.adjusted(1, 1, -1, -1), fill, kWhite, 1);
            painter->setPen(qc(m_colors.itemFrame[state]));
            painter->setBrush(Qt::NoBrush);
            painter->drawRect(r.adjusted(0, 0, -1, -1));
        }
        return;
    }
    case PE_PanelToolBar:
        toolbarBackground(*painter, option->rect);
        return;
    case PE_PanelMenu:
    case PE_FrameMenu:
        painter->fillRect(option->rect, qc(m_colors.popupFace));
        painter->setPen(qc(m_colors.popupFrame));
        painter->drawRect(option->rect.adjusted(0, 0, -1, -1));
        return;
    case PE_FrameStatusBarItem:
        painter->setPen(qc(rgbColor(145, 155, 156)));
        painter->drawLine(option->rect.topLeft(), option->rect.bottomLeft());
        painter->drawLine(option->rect.topRight(), option->rect.bottomRight());
        return;
    case PE_IndicatorToolBarHandle: {
        const QRect r = option->rect;
        const bool horizontal = option->state & State_Horizontal;
        for (int i = 3; i + 3 < (horizontal ? r.height() : r.width()); i += 4) {
            const QPoint at = horizontal ? QPoint(r.center().x() - 1, r.top() + i)
                                         : QPoint(r.left() + i, r.center().y() - 1);
            painter->fillRect(QRect(at + QPoint(1, 1), QSize(2, 2)), Qt::white);
            painter->fillRect(QRect(at, QSize(2, 2)), qc(rgbColor(145, 155, 156)));
        }
        return;
    }
    case PE_IndicatorToolBarSeparator: {
        const QRect r = option->rect;
        painter->setPen(qc(m_colors.menuLines));
        if (option->state & State_Horizontal)
            for (int y = r.top() + 2; y < r.bottom() - 1; y += 3)
                painter->drawPoint(r.center().x(), y);
        else
            for (int x = r.left() + 2; x < r.right() - 1; x += 3)
                painter->drawPoint(x, r.center().y());
        return;
    }
    default:
        QProxyStyle::drawPrimitive(element, option, painter, widget);
    }
}

void VarnelTheme3::drawControl(ControlElement element, const QStyleOption* option,
    QPainter* painter, const QWidget* widget) const
{
    switch (element) {
    case CE_ToolBar:
        toolbarBackground(*painter, option->rect);
        return;
    case CE_MenuBarEmptyArea:
        toolbarBackground(*painter, option->rect);
        return;
    case CE_MenuBarItem: {
        const auto* item = qstyleoption_cast<const QStyleOptionMenuItem*>(option);
        if (!item)
            break;
        toolbarBackground(*painter, option->rect);
        const bool hot = option->state & (State_Selected | State_Sunken);
        const bool enabled = option->state & State_Enabled;
        const int state
            = ItemState(enabled, option->state & State_Sunken, false, false, hot ? 2 : 0);
        if (hot && enabled) {
            const QRect r = option->rect.adjusted(0, 1, -1, -2);
            if (state == 7) {
                painter->fillRect(r, qc(m_colors.itemFill[7]));
            } else {
                gui::FillGradient(*painter, r, m_colors.itemFill[state], kWhite, 1);
            }
            painter->setPen(qc(m_colors.itemFrame[state]));
            painter->drawRect(r);
        }
        painter->setPen(qc(m_colors.itemText[state]));
        painter->drawText(option->rect, Qt::AlignCenter | Qt::TextShowMnemonic, item->text);
        return;
    }
    case CE_MenuItem: {
        const auto* item = qstyleoption_cast<const QStyleOptionMenuItem*>(option);
        if (!item)
            break;
        const QRect r = option->rect;
        const int strip = 24;
        painter->fillRect(r, qc(m_colors.popupFace));
        gui::FillGradient(*painter, QRect(r.left(), r.top(), strip, r.height()),
            rgbColor(225, 225, 225), m_colors.popupFace, 0);
        if (item->menuItemType == QStyleOptionMenuItem::Separator) {
            const int y = r.center().y();
            painter->setPen(qc(rgbColor(225, 225, 225)));
            painter->drawLine(r.left() + strip + 4, y, r.right() - 2, y);
            return;
        }
        const bool enabled = option->state & State_Enabled;
        const bool hot = option->state & State_Selected;
        const int state = MenuItemState(enabled, hot ? 2 : 0);
        if (hot) {
            const QRect h = r.adjusted(2, 1, -2, -1);
            gui::FillGradient(*painter, h, kHotMenuBottom, kHotMenuTop, 1);
            gui::DrawRoundFrame(*painter, h, kHotMenuFrame);
        }
        if (item->checked) {
            const QRect box(r.left() + 3, r.top() + (r.height() - 16) / 2, 17, 16);
            painter->setPen(qc(m_colors.itemFrame[2]));
            painter->setBrush(qc(m_colors.itemFill[2]));
            painter->drawRect(box.adjusted(0, 0, -1, -1));
            painter->setPen(QPen(qc(m_colors.menuText[0]), 2));
            painter->drawLine(box.left() + 4, box.center().y(), box.left() + 7, box.bottom() - 4);
            painter->drawLine(box.left() + 7, box.bottom() - 4, box.right() - 4, box.top() + 4);
        } else if (!item->icon.isNull()) {
            item->icon.paint(painter, QRect(r.left() + 4, r.top() + (r.height() - 16) / 2, 16, 16),
                Qt::AlignCenter, enabled ? QIcon::Normal : QIcon::Disabled);
        }
        painter->setPen(qc(hot && enabled ? m_colors.menuText[0] : m_colors.menuText[state]));
        QString text = item->text;
        QString shortcut;
        if (const int tab = text.indexOf(QLatin1Char('\t')); tab >= 0) {
            shortcut = text.mid(tab + 1);
            text = text.left(tab);
        }
        const QRect textRect = r.adjusted(strip + 8, 0, -8, 0);
        painter->drawText(textRect, Qt::AlignVCenter | Qt::TextShowMnemonic, text);
        if (!shortcut.isEmpty())
            painter->drawText(textRect, Qt::AlignVCenter | Qt::AlignRight, shortcut);
        if (item->menuItemType == QStyleOptionMenuItem::SubMenu) {
            painter->setPen(Qt::NoPen);
            painter->setBrush(qc(m_colors.menuText[state]));
            const int x = r.right() - 8, y = r.center().y();
            const QPoint tri[3] = { QPoint(x, y - 3), QPoint(x, y + 3), QPoint(x + 3, y) };
            painter->drawPolygon(tri, 3);
        }
        return;
    }
    default:
        break;
    }
    QProxyStyle::drawControl(element, option, painter, widget);
}

int VarnelTheme3::pixelMetric(
    PixelMetric metric, const QStyleOption* option, const QWidget* widget) const
{
    switch (metric) {
    case PM_ToolBarItemMargin:
        return 1;
    case PM_ToolBarItemSpacing:
        return 1;
    case PM_ToolBarIconSize:
        return 16;
    default:
        return QProxyStyle::pixelMetric(metric, option, widget);
    }
}

} // namespace omx::designer
