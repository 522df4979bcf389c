#include "designer/widgets/designer_cursors.h"

#include <QPainter>
#include <QPainterPath>
#include <QPolygonF>

#include <array>
#include <optional>

namespace omx::designer
{

namespace
{

constexpr int kSize = 32;

// Every shape is filled white inside a black line, so that the cursor
// shows on light and dark ground alike.
void outlined(QPainter& p, const QPainterPath& path)
{
    p.setPen(QPen(Qt::black, 1, Qt::SolidLine, Qt::SquareCap, Qt::MiterJoin));
    p.setBrush(Qt::white);
    p.drawPath(path);
}

QPainterPath polygonPath(std::initializer_list<QPointF> points, QPointF at = {})
{
    QPolygonF poly;
    for (const QPointF& pt : points)
        poly << pt + at;
    QPainterPath path;
    path.addPolygon(poly);
    path.closeSubpath();
    return path;
}

// The pointer arrow with its tip at (0.5, 0.5).
void arrow(QPainter& p)
{
    outlined(p,
        polygonPath({ { 0.5, 0.5 }, { 0.5, 17.5 }, { 4.5, 13.5 }, { 7.5, 20.5 }, { 10.5, 19.5 },
            { 7.5, 12.5 }, { 12.5, 12.5 } }));
}

// A hand pointing up with the tip of its forefinger at (`x` + 1.5, 0.5):
// the forefinger, three folded fingers to its right and the thumb to its
// left.
void hand(QPainter& p, double x)
{
    const double s = 1.25;
    QPolygonF outline;
    for (const QPointF& pt : std::initializer_list<QPointF> { { 0, 1 }, { 1, 0 }, { 2, 0 },
             { 3, 1 }, { 3, 6 }, { 4, 5.5 }, { 5, 5.5 }, { 6, 6.5 }, { 7, 6 }, { 8, 6 }, { 9, 7 },
             { 10, 7 }, { 11, 8 }, { 11, 13 }, { 10, 15 }, { 9, 17 }, { 2, 17 }, { 1, 15 },
             { -2, 12 }, { -3, 10.5 }, { -2.5, 9 }, { -1, 9 }, { 0, 10 } })
        outline << QPointF(x + 0.5 + pt.x() * s, 0.5 + pt.y() * s);
    QPainterPath path;
    path.addPolygon(outline);
    path.closeSubpath();
    outlined(p, path);
    // The folds between the fingers.
    p.setPen(Qt::black);
    for (const double fold : { 3.0, 6.0, 9.0 })
        p.drawLine(
            QPointF(x + 0.5 + fold * s, 0.5 + 7.5 * s), QPointF(x + 0.5 + fold * s, 0.5 + 10 * s));
}

// An object of the page: a framed box with lines of text in it.
void objectBox(QPainter& p, QPointF at)
{
    QPainterPath box;
    box.addRect(QRectF(at, QSizeF(11, 8)));
    outlined(p, box);
    p.setPen(Qt::black);
    p.drawLine(at + QPointF(2.5, 3), at + QPointF(8.5, 3));
    p.drawLine(at + QPointF(2.5, 5), at + QPointF(6.5, 5));
}

// A document: a page with its top right corner folded over.
void document(QPainter& p, QPointF at, bool dashed = false)
{
    const QPainterPath page
        = polygonPath({ { 0, 0 }, { 7, 0 }, { 10, 3 }, { 10, 13 }, { 0, 13 } }, at);
    outlined(p, page);
    if (dashed) {
        p.setPen(QPen(Qt::black, 1, Qt::DotLine));
        p.setBrush(Qt::NoBrush);
        p.drawRect(QRectF(at + QPointF(-3, -3), QSizeF(16, 19)));
    }
    p.setPen(Qt::black);
    p.drawPolyline(QPolygonF({ at + QPointF(7, 0), at + QPointF(7, 3), at + QPointF(10, 3) }));
    for (double y : { 6.0, 8.0, 10.0 })
        p.drawLine(at + QPointF(2, y), at + QPointF(8, y));
}

// A paint brush lying from the top right to its bristles at the bottom
// left.
void brush(QPainter& p, QPointF at)
{
    outlined(p, polygonPath({ { 12, 0 }, { 14, 2 }, { 7, 9 }, { 5, 7 } }, at)); // handle
    QPainterPath bristles
        = polygonPath({ { 5, 7 }, { 7, 9 }, { 4, 13 }, { 0, 14 }, { 1, 10 } }, at);
    p.setPen(Qt::black);
    p.setBrush(Qt::black);
    p.drawPath(bristles);
}

// Arrows to the four sides around `c`.
void sizeAll(QPainter& p, QPointF c, double r)
{
    const QPainterPath a = polygonPath(
        { { 0, -r }, { 3, -r + 3 }, { 1, -r + 3 }, { 1, -1 }, { r - 3, -1 }, { r - 3, -3 },
            { r, 0 }, { r - 3, 3 }, { r - 3, 1 }, { 1, 1 }, { 1, r - 3 }, { 3, r - 3 }, { 0, r },
            { -3, r - 3 }, { -1, r - 3 }, { -1, 1 }, { -r + 3, 1 }, { -r + 3, 3 }, { -r, 0 },
            { -r + 3, -3 }, { -r + 3, -1 }, { -1, -1 }, { -1, -r + 3 }, { -3, -r + 3 } },
        c);
    outlined(p, a);
}

QPixmap draw(int index)
{
    QImage image(kSize, kSize, QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::transparent);
    QPainter p(&image);
    p.setRenderHint(QPainter::Antialiasing, false);
    switch (index) {
    case crObjPoint:
        arrow(p);
        objectBox(p, { 13.5, 17.5 });
        break;
    case crObjHand:
        hand(p, 5);
        objectBox(p, { 17.5, 21.5 });
        break;
    case crDrawCross:
        // A thin cross with an open centre, so that the point under it
        // stays visible; a white line beside each arm.
        p.setPen(Qt::white);
        p.drawLine(QPointF(16.5, 2.5), QPointF(16.5, 12.5));
        p.drawLine(QPointF(16.5, 18.5), QPointF(16.5, 28.5));
        p.drawLine(QPointF(2.5, 16.5), QPointF(12.5, 16.5));
        p.drawLine(QPointF(18.5, 16.5), QPointF(28.5, 16.5));
        p.setPen(Qt::black);
        p.drawLine(QPointF(15.5, 1.5), QPointF(15.5, 12.5));
        p.drawLine(QPointF(15.5, 18.5), QPointF(15.5, 29.5));
        p.drawLine(QPointF(1.5, 15.5), QPointF(12.5, 15.5));
        p.drawLine(QPointF(18.5, 15.5), QPointF(29.5, 15.5));
        p.drawPoint(QPointF(15.5, 15.5));
        break;
    case crPaintDrag:
        arrow(p);
        brush(p, { 14.5, 14.5 });
        break;
    case crDropper: {
        // A dropper lying from its bulb at the top right to its tip at the
        // bottom left, where the colour is taken.
        outlined(p,
            polygonPath({ { 1, 30 }, { 2, 26 }, { 15, 13 }, { 18, 16 }, { 5, 29 } },
                { 0.5, 0.5 })); // glass tube
        outlined(p, polygonPath({ { 13, 10 }, { 21, 18 }, { 19, 20 }, { 11, 12 } }, { 0.5, 0.5 }));
        QPainterPath bulb;
        bulb.addEllipse(QRectF(18.5, 5.5, 8, 8));
        bulb.addRect(QRectF(16.5, 11.5, 4, 4));
        p.setPen(Qt::black);
        p.setBrush(Qt::black);
        p.drawPath(bulb.simplified());
        break;
    }
    case crFilePoint:
        arrow(p);
        document(p, { 14.5, 14.5 });
        break;
    case crFileHand:
        hand(p, 5);
        document(p, { 18.5, 17.5 });
        break;
    case crFileDrag:
        arrow(p);
        document(p, { 17.5, 16.5 }, true);
        break;
    case crArrowSizeAll:
        arrow(p);
        sizeAll(p, { 22.5, 22.5 }, 9);
        break;
    default:
        break;
    }
    p.end();
    return QPixmap::fromImage(image);
}

struct CursorTable {
    std::array<std::optional<QCursor>, kDesignerCursorCount + 1> cursors;
    bool loaded = false;
};

CursorTable& table()
{
    static CursorTable t;
    return t;
}

} // namespace

QPixmap DesignerCursorPixmap(int index)
{
    return draw(index);
}

QPoint DesignerCursorHotSpot(int index)
{
    switch (index) {
    case crObjHand:
    case crFileHand:
        return { 7, 0 };
    case crDrawCross:
        return { 15, 15 };
    case crDropper:
        return { 1, 30 };
    default:
        return { 0, 0 }; // the arrow's tip
    }
}

void LoadDesignerCursors()
{
    CursorTable& t = table();
    if (t.loaded)
        return;
    for (int i = 1; i <= kDesignerCursorCount; ++i) {
        const QPoint hot = DesignerCursorHotSpot(i);
        t.cursors[size_t(i)] = QCursor(DesignerCursorPixmap(i), hot.x(), hot.y());
    }
    t.loaded = true;
}

QCursor ScreenCursor(int index)
{
    const CursorTable& t = table();
    if (index > 0 && index <= kDesignerCursorCount && t.cursors[size_t(index)])
        return *t.cursors[size_t(index)];
    return QCursor(Qt::ArrowCursor);
}

} // namespace omx::designer
