/*
 * Draws the designer's small glyphs in code: toolbar icons chosen by a kind string, colour item
 * faces, line width faces and the entries of the line width menu. Each icon function paints onto a
 * fresh transparent pixmap and wraps it in a QIcon. The line width menu is a QMenu of
 * QWidgetActions. Their entry widgets paint themselves through DrawLineWidthEntry, trigger their
 * action on a left release and leave the chosen width in the menu. A hover repaints every entry,
 * so the highlight follows the arrow keys as well as the mouse.
 */
#include "designer/widgets/designer_icons.h"

#include "base/string_table.h"
#include "designer/widgets/varnel_theme.h"
#include "gui/qt_color.h"
#include "gui/tessary_palette.h"

#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>
#include <QPixmap>
#include <QWidgetAction>

namespace omx::designer
{

namespace
{

// Ink and accent colours shared by several glyphs, so that the toolbar icons match one another.
const QColor kInk(40, 56, 90);
const QColor kBlue(58, 110, 190);

// A 16 x 16 pixmap filled transparent, so that only what a glyph draws shows over the toolbar.
QPixmap blank()
{
    QPixmap pm(16, 16);
    pm.fill(Qt::transparent);
    return pm;
}

// Draws a dotted grey square for the cell, then a 2-pixel black line on each side asked for; with
// all four false only the dotted square remains, which is the bordernone glyph.
void border(QPainter& p, bool top, bool left, bool bottom, bool right)
{
    p.setPen(QPen(QColor(170, 170, 170), 1, Qt::DotLine));
    p.drawRect(2, 2, 11, 11);
    p.setPen(QPen(Qt::black, 2));
    if (top)
        p.drawLine(2, 2, 14, 2);
    if (left)
        p.drawLine(2, 2, 2, 14);
    if (bottom)
        p.drawLine(2, 13, 14, 13);
    if (right)
        p.drawLine(13, 2, 13, 14);
}

void textLines(QPainter& p, int align, int top)
{
    p.setPen(QPen(kInk, 1));
    const int widths[4] = { 12, 8, 12, 6 };
    for (int i = 0; i < 4; ++i) {
        const int w = widths[i];
        const int x = align == 0 ? 2 : align == 1 ? 14 - w : 8 - w / 2;
        p.drawLine(x, top + i * 3, x + w - 1, top + i * 3);
    }
}

} // namespace

// Compares `kind` with each known name in turn; an unknown kind matches no branch and gives a
// blank transparent icon. The font made here serves the text branches, each of which sets its own
// style or family before drawing.
QIcon DesignerIcon(const QString& kind)
{
    QPixmap pm = blank();
    QPainter p(&pm);
    QFont f(QStringLiteral("Liberation Serif"));
    f.setPixelSize(13);
    if (kind == QLatin1String("pointer")) {
        QPainterPath arrow;
        arrow.moveTo(4, 1);
        arrow.lineTo(4, 13);
        arrow.lineTo(7, 10);
        arrow.lineTo(9, 15);
        arrow.lineTo(11, 14);
        arrow.lineTo(9, 9);
        arrow.lineTo(13, 9);
        arrow.closeSubpath();
        // Antialiasing is turned on only for glyphs with diagonals or curves; the square glyphs
        // stay on whole pixels.
        p.setRenderHint(QPainter::Antialiasing);
        p.setPen(QPen(Qt::black, 1));
        p.setBrush(Qt::white);
        p.drawPath(arrow);
    } else if (kind == QLatin1String("partition")) {
        // A band with a tab on its top edge. With a one-pixel pen, drawRect(1, 5, 13, 6) covers
        // the same 14 x 7 area as the fill, so the outline lies on the fill's edge.
        p.fillRect(1, 5, 14, 7, QColor(221, 221, 221));
        p.setPen(QColor(128, 128, 128));
        p.drawRect(1, 5, 13, 6);
        p.fillRect(2, 2, 7, 3, QColor(200, 200, 200));
    } else if (kind == QLatin1String("text")) {
        f.setBold(true);
        p.setFont(f);
        p.setPen(kInk);
        // The frame is 15 x 15 so that with the one-pixel pen it ends on the pixmap's last row and
        // column.
        p.drawRect(0, 0, 15, 15);
        p.drawText(QRect(0, 0, 16, 16), Qt::AlignCenter, QStringLiteral("A"));
    } else if (kind == QLatin1String("formula")) {
        f.setItalic(true);
        p.setFont(f);
        p.setPen(kBlue);
        p.drawText(QRect(0, 0, 16, 16), Qt::AlignCenter, QStringLiteral("fx"));
    } else if (kind == QLatin1String("picture")) {
        p.fillRect(1, 2, 14, 12, QColor(200, 225, 250));
        p.setPen(kInk);
        p.drawRect(1, 2, 13, 11);
        p.setBrush(QColor(80, 150, 60));
        p.setPen(Qt::NoPen);
        // A green triangle for a hill, with its base on the frame's bottom row, and a small yellow
        // circle above it for the sun.
        const QPoint hill[3] = { QPoint(2, 13), QPoint(7, 7), QPoint(12, 13) };
        p.drawPolygon(hill, 3);
        p.setBrush(QColor(240, 190, 40));
        p.drawEllipse(10, 4, 3, 3);
    } else if (kind == QLatin1String("line")) {
        p.setPen(QPen(Qt::black, 2));
        p.drawLine(2, 8, 14, 8);
    } else if (kind == QLatin1String("rectangle")) {
        p.setPen(QPen(Qt::black, 1));
        p.setBrush(Qt::white);
        p.drawRect(1, 3, 13, 9);
    } else if (kind == QLatin1String("ellipse")) {
        p.setRenderHint(QPainter::Antialiasing);
        p.setPen(QPen(Qt::black, 1));
        p.setBrush(Qt::white);
        p.drawEllipse(QRectF(1.5, 3.5, 13, 9));
    } else if (kind == QLatin1String("subreport")) {
        p.setPen(kInk);
        p.setBrush(Qt::white);
        p.drawRect(1, 1, 10, 12);
        p.drawRect(4, 3, 10, 12);
        textLines(p, 0, 6);
    } else if (kind == QLatin1String("bold") || kind == QLatin1String("italic")
        || kind == QLatin1String("underline")) {
        f.setFamily(QStringLiteral("Liberation Sans"));
        f.setBold(kind == QLatin1String("bold"));
        f.setItalic(kind == QLatin1String("italic"));
        f.setUnderline(kind == QLatin1String("underline"));
        p.setFont(f);
        p.setPen(Qt::black);
        p.drawText(QRect(0, 0, 16, 16), Qt::AlignCenter,
            kind == QLatin1String("bold")         ? QStringLiteral("B")
                : kind == QLatin1String("italic") ? QStringLiteral("I")
                                                  : QStringLiteral("U"));
    } else if (kind == QLatin1String("alignleft")) {
        textLines(p, 0, 3);
    } else if (kind == QLatin1String("alignright")) {
        textLines(p, 1, 3);
    } else if (kind == QLatin1String("aligncenter")) {
        textLines(p, 2, 3);
    } else if (kind == QLatin1String("aligntop") || kind == QLatin1String("alignmiddle")
        || kind == QLatin1String("alignbottom")) {
        p.setPen(QColor(150, 150, 150));
        p.drawRect(1, 1, 13, 13);
        p.setPen(QPen(kInk, 2));
        // The bar is placed at y 4, 8 or 12 inside the 13-pixel frame to show top, middle or
        // bottom.
        const int y = kind == QLatin1String("aligntop") ? 4
            : kind == QLatin1String("alignmiddle")      ? 8
                                                        : 12;
        p.drawLine(4, y, 12, y);
    } else if (kind == QLatin1String("bordertop")) {
        border(p, true, false, false, false);
    } else if (kind == QLatin1String("borderleft")) {
        border(p, false, true, false, false);
    } else if (kind == QLatin1String("borderbottom")) {
        border(p, false, false, true, false);
    } else if (kind == QLatin1String("borderright")) {
        border(p, false, false, false, true);
    } else if (kind == QLatin1String("borderall")) {
        border(p, true, true, true, true);
    } else if (kind == QLatin1String("bordernone")) {
        border(p, false, false, false, false);
    } else if (kind == QLatin1String("hollow")) {
        p.setPen(QPen(Qt::black, 1));
        p.drawRect(2, 2, 11, 11);
        p.setPen(QPen(Qt::red, 1));
        p.drawLine(2, 13, 13, 2);
    } else if (kind == QLatin1String("front") || kind == QLatin1String("back")) {
        // Two overlapping squares. For "front" the blue lower-right square is drawn last, over the
        // grey one. For "back" the top-left square is painted once more in grey after the
        // lower-right one, so that square ends on top.
        const bool front = kind == QLatin1String("front");
        p.setPen(Qt::black);
        p.setBrush(front ? QColor(200, 200, 200) : kBlue);
        p.drawRect(1, 1, 9, 9);
        p.setBrush(front ? kBlue : QColor(200, 200, 200));
        p.drawRect(5, 5, 9, 9);
        if (!front) {
            p.setBrush(QColor(200, 200, 200));
            p.drawRect(1, 1, 9, 9);
        }
    } else if (kind == QLatin1String("properties")) {
        p.setPen(kInk);
        p.setBrush(Qt::white);
        p.drawRect(1, 1, 13, 13);
        // The title bar is filled after the frame, so it covers the frame's top edge; it is 14
        // wide to match the 13-wide rectangle drawn with a one-pixel pen.
        p.fillRect(1, 1, 14, 3, kBlue);
        textLines(p, 0, 6);
    } else if (kind == QLatin1String("preview")) {
        p.setPen(kInk);
        p.setBrush(Qt::white);
        p.drawRect(1, 0, 10, 13);
        p.setRenderHint(QPainter::Antialiasing);
        p.setPen(QPen(Qt::black, 1.5));
        p.setBrush(QColor(220, 235, 255));
        // A magnifying glass over a sheet: a tinted lens and a handle running from its lower right
        // to the pixmap's corner.
        p.drawEllipse(QRectF(6, 6, 6, 6));
        p.drawLine(QPointF(11.5, 11.5), QPointF(15, 15));
    } else if (kind == QLatin1String("cut")) {
        // Scissors: two blades crossing above two rings.
        p.setRenderHint(QPainter::Antialiasing);
        p.setPen(QPen(kInk, 1.3));
        p.drawLine(QPointF(4, 1), QPointF(10, 10));
        p.drawLine(QPointF(12, 1), QPointF(6, 10));
        p.setBrush(Qt::NoBrush);
        p.drawEllipse(QRectF(2, 10, 4.5, 4.5));
        p.drawEllipse(QRectF(9.5, 10, 4.5, 4.5));
    } else if (kind == QLatin1String("copy")) {
        p.setPen(kInk);
        p.setBrush(Qt::white);
        p.drawRect(1, 1, 8, 10);
        p.drawRect(6, 4, 8, 10);
        textLines(p, 0, 7);
    } else if (kind == QLatin1String("paste")) {
        // A clipboard with a sheet on it.
        p.setPen(kInk);
        // A brown board with a dark clip over its top edge and a white sheet drawn over its lower
        // right.
        p.setBrush(QColor(200, 160, 100));
        p.drawRect(1, 2, 11, 13);
        p.fillRect(4, 1, 5, 3, kInk);
        p.setBrush(Qt::white);
        p.drawRect(6, 6, 8, 9);
    } else if (kind == QLatin1String("delete")) {
        p.setRenderHint(QPainter::Antialiasing);
        p.setPen(QPen(QColor(200, 30, 30), 2.5, Qt::SolidLine, Qt::RoundCap));
        p.drawLine(QPointF(3.5, 3.5), QPointF(12.5, 12.5));
        p.drawLine(QPointF(12.5, 3.5), QPointF(3.5, 12.5));
    }
    return QIcon(pm);
}

// The "fill" kind has its own 32 x 16 face with the colour across most of it. Every other kind
// draws a 16 x 16 glyph over a 3-pixel colour bar at the bottom: an A for "font", else a slanted
// line. For ColorNone the fill face shows a white field with a label, and the bar becomes an empty
// grey frame.
QIcon ColorItemIcon(const QString& kind, Color color)
{
    if (kind == QLatin1String("fill")) {
        QPixmap pm(32, 16);
        pm.fill(Qt::transparent);
        QPainter p(&pm);
        const QRect field(0, 1, 32, 14);
        if (color == ColorNone) {
            p.fillRect(field, Qt::white);
            QFont f(QStringLiteral("Liberation Sans"));
            f.setPixelSize(10);
            p.setFont(f);
            p.setPen(Qt::black);
            p.drawText(
                field, Qt::AlignCenter | Qt::TextSingleLine, QString::fromStdString(LoadStr(1408)));
        } else {
            p.fillRect(field, gui::toQColor(color));
        }
        p.setPen(QColor(128, 128, 128));
        // The grey frame is drawn last, over the colour or the white field; it is adjusted by one
        // pixel so that the one-pixel pen stays inside the field.
        p.drawRect(field.adjusted(0, 0, -1, -1));
        return QIcon(pm);
    }
    QPixmap pm = blank();
    QPainter p(&pm);
    if (kind == QLatin1String("font")) {
        QFont f(QStringLiteral("Liberation Sans"));
        f.setPixelSize(12);
        f.setBold(true);
        p.setFont(f);
        p.setPen(Qt::black);
        // The letter's box ends at y = 11, above the colour bar that starts at y = 13.
        p.drawText(QRect(0, -1, 16, 13), Qt::AlignCenter, QStringLiteral("A"));
    } else {
        p.setPen(QPen(Qt::black, 1));
        p.drawLine(2, 10, 12, 1);
    }
    const QRect bar(0, 13, 16, 3);
    if (color == ColorNone) {
        p.setPen(QColor(128, 128, 128));
        p.drawRect(bar.adjusted(0, 0, -1, -1));
    } else {
        p.fillRect(bar, gui::toQColor(color));
    }
    return QIcon(pm);
}

// The bar is centred on y = 8: width 3 gives top 8 - 1 = 7 and covers rows 7 to 9. A width below 1
// leaves the icon blank.
QIcon LineWidthIcon(int width)
{
    QPixmap pm(24, 16);
    pm.fill(Qt::transparent);
    QPainter p(&pm);
    if (width >= 1)
        p.fillRect(QRect(2, 8 - width / 2, 20, width), Qt::black);
    return QIcon(pm);
}

// Saves and restores the painter, so the caller's pen and brush are unchanged afterwards. The
// theme colours are built on each call. In the themed look the check mark sits 2 pixels in from
// the left, centred for its 7-pixel height. The plain look fills the entry blue when hot and draws
// a two-stroke tick centred on the entry's middle row.
void DrawLineWidthEntry(
    QPainter& painter, const QRect& rect, int width, bool checked, bool hot, bool themed)
{
    const VarnelColors colors = BuildVarnelColors();
    painter.save();
    if (themed) {
        painter.fillRect(rect, gui::toQColor(colors.popupFace));
        DrawVarnelMenuItemFrame(painter, rect, 18, hot, false, colors);
        if (checked)
            DrawVarnelCheckMark(
                painter, rect.x() + 2, rect.y() + (rect.height() - 7) / 2, colors.menuText[0]);
    } else {
        painter.fillRect(rect, hot ? QColor(0, 120, 215) : QColor(255, 255, 255));
        if (checked) {
            // A drawn tick.
            painter.setPen(QPen(hot ? Qt::white : Qt::black, 2));
            const int y = rect.y() + rect.height() / 2;
            painter.drawLine(rect.x() + 6, y, rect.x() + 9, y + 3);
            painter.drawLine(rect.x() + 9, y + 3, rect.x() + 15, y - 3);
        }
    }
    if (width >= 1) {
        // White ink only on the plain look's blue highlight; the themed look always draws the line
        // in black.
        const QColor ink = !themed && hot ? Qt::white : Qt::black;
        const int left = rect.x() + 25, right = rect.x() + rect.width() - 4;
        // Example: a 22-pixel-tall entry at y = 0 with width 3 gives top = (22 - 3) / 2 = 9, so
        // the line covers rows 9 to 11.
        const int top = rect.y() + (rect.height() - width) / 2;
        // A geometric pen with flat ends covers exactly the line's width.
        painter.fillRect(QRect(left, top, right - left, width), ink);
    }
    painter.restore();
}

namespace
{

// The widget that stands for one width in the menu. It keeps pointers to its action and its menu
// but does not own them; it reads the check from the action and the highlight from the menu when
// painting.
class LineWidthEntry : public QWidget
{
public:
    LineWidthEntry(QWidgetAction* action, QMenu* menu, int width)
        : m_action(action)
        , m_menu(menu)
        , m_width(width)
    {
        // The fixed size is the menu entry's size that DrawLineWidthEntry lays its line and mark
        // out for.
        setFixedSize(57, 22);
        setMouseTracking(true);
    }

protected:
    void paintEvent(QPaintEvent*) override
    {
        QPainter p(this);
        // The entry chosen with the arrow keys is the menu's active one.
        const bool hot = underMouse() || m_menu->activeAction() == m_action;
        DrawLineWidthEntry(p, rect(), m_width, m_action->isChecked(), hot,
            gui::IsHiColorDisplay && gui::UseThemedLook);
    }
    // Entering and leaving repaint the entry, so the highlight follows the mouse.
    void enterEvent(QEnterEvent*) override { update(); }
    void leaveEvent(QEvent*) override { update(); }
    void mouseReleaseEvent(QMouseEvent* event) override
    {
        // A release counts only for the left button and only inside the entry, so sliding off the
        // entry before letting go chooses nothing.
        if (event->button() != Qt::LeftButton || !rect().contains(event->position().toPoint()))
            return;
        // Triggering the action fires QAction::triggered, which the menu hears to store the width;
        // closing the menu then lets exec() return to the caller with that width set.
        m_action->trigger();
        m_menu->close();
    }

private:
    QWidgetAction* m_action;
    QMenu* m_menu;
    int m_width;
};

} // namespace

// Each entry is a checkable QWidgetAction whose text and data hold its width; triggering one
// stores that width in m_chosen, which stays 0 when the menu closes without a choice. Widths run
// from 1 to 10, so a `current` outside that range checks no entry.
LineWidthMenu::LineWidthMenu(int current, QWidget* parent)
    : QMenu(parent)
{
    for (int w = 1; w <= 10; ++w) {
        auto* action = new QWidgetAction(this);
        action->setText(QString::number(w));
        action->setData(w);
        action->setCheckable(true);
        action->setChecked(w == current);
        action->setDefaultWidget(new LineWidthEntry(action, this, w));
        connect(action, &QAction::triggered, this, [this, w] { m_chosen = w; });
        addAction(action);
    }
    // The highlight moves with the keys as with the mouse.
    connect(this, &QMenu::hovered, this, [this] {
        for (QAction* action : actions())
            if (auto* entry = static_cast<QWidgetAction*>(action)->defaultWidget())
                entry->update();
    });
}

} // namespace omx::designer
