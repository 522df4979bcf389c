/*
 * Lays out and draws the help box. realign turns clientArea into contents margins and moves the
 * close button; it runs at construction, on resize, on font change and when the button is
 * switched. Each paint draws renderFace's image: a clBtnFace fill, then the tab and body by the
 * hi- or low-colour path that IsHiColorDisplay picks, then the glyph and caption on the tab, sized
 * by tabWidth and tabHeight. The close button hides the box, then calls OnCloseBtnClick.
 */
#include "gui/help_box.h"

#include "gui/control_face_p.h"
#include "gui/control_glyphs_p.h"
#include "gui/glyph_buttons.h"
#include "gui/tessary_palette.h"
#include "gui/theme_utils.h"

#include <QEvent>
#include <QPainter>

namespace omx::gui
{

namespace
{

constexpr int kButtonSize = 11;

// Draws a segment between each pair of consecutive points; a list of fewer than two points draws
// nothing.
void polyline(QPainter& painter, std::initializer_list<QPoint> points, Color color)
{
    const QPoint* previous = nullptr;
    for (const QPoint& p : points) {
        if (previous)
            lineWithoutEnd(painter, *previous, p, color);
        previous = &p;
    }
}

constexpr uint8_t kTopLeft[9] = { 30, 80, 200, 80, 200, 60, 200, 60, 0 };
constexpr uint8_t kTopRight[9] = { 200, 80, 30, 60, 200, 80, 0, 60, 200 };
constexpr uint8_t kBottomRight[9] = { 0, 60, 200, 60, 200, 80, 200, 80, 30 };
constexpr uint8_t kBottomLeft[9] = { 200, 60, 0, 80, 200, 60, 30, 80, 200 };

} // namespace

TTessaryHelpBox::TTessaryHelpBox(QWidget* parent)
    : QWidget(parent)
{
    // renderFace covers every pixel, starting with a clBtnFace fill, so Qt need not erase the
    // background first.
    setAttribute(Qt::WA_OpaquePaintEvent);
    m_button = new TTessarySpeedButton(this);
    m_button->SetKind(TTessaryButtonKinds::tqkGlyphOnly);
    m_button->setGeometry(0, 4, kButtonSize, kButtonSize);
    TGlyphBitmap strip { detail::helpBoxCloseGlyphs() };
    strip.FixedTransparent = true;
    strip.FixedColor = clOlive;
    m_button->SetGlyph(strip);
    m_button->SetNumGlyphs(4);
    m_button->setToolTip("Hide Help Box");
    // The button sits on the body: it takes the body's colour.
    m_button->SetButtonColor(IsHiColorDisplay ? rgbColor(255, 255, 225) : clInfoBk);
    m_button->OnClick = [this] { closeButtonClicked(); };
    m_button->hide();
    realign();
}

void TTessaryHelpBox::setCaption(const std::string& caption)
{
    if (caption == m_caption)
        return;
    m_caption = caption;
    update();
}

void TTessaryHelpBox::setCloseBtn(bool on)
{
    if (on == m_closeBtn)
        return;
    m_closeBtn = on;
    m_button->setVisible(on);
    // While the button shows, the client area loses its width plus 2 on the right, so the margins
    // change.
    realign();
    update();
}

void TTessaryHelpBox::closeButtonClicked()
{
    // Hidden before the handler runs, so a handler that shows the box again leaves it shown.
    hide();
    if (OnCloseBtnClick)
        OnCloseBtnClick();
}

// With a 16-pixel-wide glyph, an empty caption gives 24; a caption 50 pixels wide gives 50 + 16 +
// 13 = 79, the text starting 7 past the glyph.
int TTessaryHelpBox::tabWidth() const
{
    const int glyph = detail::helpBoxGlyph().width();
    if (m_caption.empty())
        return glyph + 8;
    return fontMetrics().horizontalAdvance(QString::fromStdString(m_caption)) + glyph + 13;
}

int TTessaryHelpBox::tabHeight() const
{
    return fontMetrics().height() + 5;
}

// The body begins at the tab's height. Example: 200 by 100 with a 13-pixel font and no button
// gives (0,18)-(199,99), inset by 5 to (5,23)-(194,94).
QRect TTessaryHelpBox::clientArea() const
{
    QRect area(0, 0, width(), height());
    area.setTop(fontMetrics().height() + 5);
    if (m_closeBtn)
        area.setRight(area.right() - (m_button->width() + 2));
    return area.adjusted(5, 5, -5, -5);
}

void TTessaryHelpBox::realign()
{
    const QRect area = clientArea();
    // QRect's right and bottom are inclusive, hence the extra 1: width 200 and right 194 give a
    // right margin of 5.
    setContentsMargins(
        area.left(), area.top(), width() - area.right() - 1, height() - area.bottom() - 1);
    // x keeps 4 pixels from the right edge; y is the tab height plus 4.
    m_button->move(width() - m_button->width() - 4, fontMetrics().height() + 9);
}

void TTessaryHelpBox::paintHiColor(QPainter& painter) const
{
    const Color face = rgbColor(214, 214, 198), edge = rgbColor(178, 178, 162),
                body = rgbColor(255, 255, 225);
    // R and B are one past the last pixel, so the outer edges sit at R - 1 and B - 1.
    const int L = 0, T = 0, R = width(), B = height(), W = tabWidth(), H = tabHeight();
    // The tab.
    polyline(painter,
        { { L + 1, T + H }, { L + 1, T + 1 }, { L + W - 1, T + 1 }, { L + W - 1, T + H + 1 } },
        BlendColors(edge, face, 25));
    polyline(painter,
        { { L + 2, T + H }, { L + 2, T + 2 }, { L + W - 2, T + 2 }, { L + W - 2, T + H + 1 } },
        BlendColors(edge, face, 15));
    fillSolid(painter, QRect(QPoint(L + 3, T + 3), QPoint(L + W - 3, T + H)), face);
    lineWithoutEnd(painter, { L, T + 2 }, { L, T + H }, edge);
    lineWithoutEnd(painter, { L + 2, T }, { L + W - 1, T }, edge);
    lineWithoutEnd(painter, { L + W, T + 2 }, { L + W, T + H }, edge);
    // DrawAlphaPattern blends in the rounded corners where the straight edge lines leave gaps.
    DrawAlphaPattern(painter, L, T, edge, kTopLeft);
    DrawAlphaPattern(painter, L + W - 2, T, edge, kTopRight);
    // The body.
    rectangleOutline(painter, QRect(QPoint(L + 1, T + H + 1), QPoint(R - 2, B - 2)),
        BlendColors(edge, body, 40));
    rectangleOutline(painter, QRect(QPoint(L + 2, T + H + 2), QPoint(R - 3, B - 3)),
        BlendColors(edge, body, 20));
    fillSolid(painter, QRect(QPoint(L + 3, T + H + 3), QPoint(R - 3, B - 4)), body);
    // The body's top edge starts at the tab's right, so the tab opens into the body.
    lineWithoutEnd(painter, { L + W, T + H }, { R - 2, T + H }, edge);
    lineWithoutEnd(painter, { R - 1, T + H + 2 }, { R - 1, B - 2 }, edge);
    lineWithoutEnd(painter, { L + 2, B - 1 }, { R - 2, B - 1 }, edge);
    lineWithoutEnd(painter, { L, T + H }, { L, B - 2 }, edge);
    DrawAlphaPattern(painter, R - 3, T + H, edge, kTopRight);
    DrawAlphaPattern(painter, R - 3, B - 3, edge, kBottomRight);
    DrawAlphaPattern(painter, L, B - 3, edge, kBottomLeft);
    // Leaves the pen set for the caption that renderFace draws next.
    painter.setPen(Qt::black);
}

void TTessaryHelpBox::paintLowColor(QPainter& painter) const
{
    const int L = 0, T = 0, R = width(), B = height(), W = tabWidth(), H = tabHeight();
    const QColor shadow = toQColor(clBtnShadow), info = toQColor(clInfoBk);
    painter.setPen(shadow);
    painter.setBrush(shadow);
    painter.drawRoundedRect(QRect(L, T, W - 1, H + 9), 5, 5);
    painter.setBrush(info);
    painter.drawRoundedRect(QRect(L, T + H, R - L - 1, B - T - H - 1), 5, 5);
    // Squares the body's top-left rounding under the tab, so tab and body join without a notch.
    fillSolid(painter, QRect(QPoint(L + 1, T + H + 1), QPoint(L + 9, T + H + 9)), clInfoBk);
    painter.setPen(toQColor(clBtnHighlight));
}

QImage TTessaryHelpBox::renderFace() const
{
    QImage face = detail::newFace(*this);
    QPainter painter(&face);
    fillSolid(painter, QRect(0, 0, width(), height()), clBtnFace);
    if (IsHiColorDisplay)
        paintHiColor(painter);
    else
        paintLowColor(painter);
    const QImage& glyph = detail::helpBoxGlyph();
    const int H = tabHeight();
    // Centred in the tab: H 18 and a 16-pixel-high glyph give y = 1.
    painter.drawImage(4, H / 2 - glyph.height() / 2, glyph);
    if (!m_caption.empty()) {
        painter.setFont(font());
        const QFontMetrics fm = fontMetrics();
        painter.drawText(QRect(glyph.width() + 7, 3,
                             fm.horizontalAdvance(QString::fromStdString(m_caption)), fm.height()),
            Qt::AlignLeft | Qt::AlignTop | Qt::TextSingleLine | Qt::TextDontClip,
            QString::fromStdString(m_caption));
    }
    return face;
}

void TTessaryHelpBox::paintEvent(QPaintEvent*)
{
    QPainter(this).drawImage(0, 0, renderFace());
}

void TTessaryHelpBox::resizeEvent(QResizeEvent* event)
{
    QWidget::resizeEvent(event);
    realign();
}

void TTessaryHelpBox::changeEvent(QEvent* event)
{
    QWidget::changeEvent(event);
    // Tab size, margins and button position all follow the font metrics.
    if (event->type() == QEvent::FontChange)
        realign();
}

} // namespace omx::gui
