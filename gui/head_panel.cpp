/*
 * Paints two panels, each by rendering its whole face into an off-screen image that paintEvent
 * copies to the screen. The head panel draws a caption band with an optional sub caption, divider
 * line and error glyph label. measureBand computes the band's geometry from the font metrics, and
 * both painting and glyph placement use it. textChanged sets the content margins so that laid-out
 * children sit below the caption row. IsHiColorDisplay picks a gradient or a flat look, and the
 * band colour comes from the highlight colour, moved away from the button text colour until the
 * contrast is high enough.
 */
#include "gui/head_panel.h"

#include "gui/control_face_p.h"
#include "gui/control_glyphs_p.h"
#include "gui/tessary_palette.h"
#include "gui/theme_utils.h"

#include <QEvent>
#include <QLabel>
#include <QPainter>
#include <QShortcut>

#include <algorithm>
#include <cmath>

namespace omx::gui
{

// Computed during static initialisation and recomputed by UpdateHeadPanelColor, which runs on
// every palette change of any head panel.
Color HeadPanelColor = headPanelColorFor(std::nullopt);

// A weighted sum of the channel differences, with green counting most and blue least. White
// against black gives 255*0.764706 + 255*1.52941 + 255*0.254902 = 195 + 390 + 65 = 650.
double colorContrast(Color a, Color b)
{
    a = ColorToRGB(a);
    b = ColorToRGB(b);
    auto diff = [](unsigned x, unsigned y) { return std::abs(int(x) - int(y)); };
    return diff(redOf(a), redOf(b)) * 0.764706 + diff(greenOf(a), greenOf(b)) * 1.52941
        + diff(blueOf(a), blueOf(b)) * 0.254902;
}

Color contrastColor(Color color, Color against, int minContrast)
{
    color = ColorToRGB(color);
    against = ColorToRGB(against);
    // A dark `against` raises the required contrast. Against black, dark is 0, so the factor is 2
    // and a minimum of 175 becomes 350; from a darkness of 220 upward the minimum stays unchanged.
    double need = minContrast;
    if (const double dark = colorContrast(against, clBlack); dark < 220)
        need *= 2 - dark / 220;
    // The contrast must exceed `need` strictly for the colour to be kept as given.
    if (colorContrast(color, against) > need)
        return color;
    // Away from `against`: towards whichever of white and black lies farther.
    const Color target
        = colorContrast(against, clWhite) > colorContrast(against, clBlack) ? clWhite : clBlack;
    // Moves a channel step/255 of the way from `from` towards `to`, truncating by integer
    // division; at step 255 the channel equals `to` exactly.
    auto mix = [](unsigned from, unsigned to, int step) {
        return unsigned(int(from) + (int(to) - int(from)) * step / 255);
    };
    // Returns the first mix that is far enough from `against`, so the result changes the colour as
    // little as the 255 steps allow.
    for (int step = 1; step <= 255; ++step) {
        const Color c = rgbColor(mix(redOf(color), redOf(target), step),
            mix(greenOf(color), greenOf(target), step), mix(blueOf(color), blueOf(target), step));
        if (colorContrast(c, against) >= need)
            return c;
    }
    // Reached only when even the pure target falls short of `need`.
    return target;
}

// The band colour is measured against the button text colour, so the caption drawn on the band
// stays readable.
Color headPanelColorFor(std::optional<Color> accent)
{
    return contrastColor(accent ? *accent : clHighlight, clBtnText, 175);
}

void UpdateHeadPanelColor()
{
    // Our desktops offer no composition accent colour: the highlight colour.
    HeadPanelColor = headPanelColorFor(std::nullopt);
}

// ---- TVelHeadPanel ----

struct TVelHeadPanel::Band {
    // False when both caption and sub caption are empty; the painters then draw only the
    // background.
    bool hasText = false;
    QRect text; // T: the caption's cell
    // Where the top edge gradient stops; in the low-colour look, where the caption cell ends.
    int end = 0; // E
    // The sub caption's advance plus a 4-pixel gap; 0 without a sub caption.
    int subWidth = 0;
    QPoint glyph;
};

TVelHeadPanel::TVelHeadPanel(QWidget* parent)
    : QWidget(parent)
{
    // Both faces fill every pixel of the widget, so Qt need not clear the background first.
    setAttribute(Qt::WA_OpaquePaintEvent);
    // Sets the initial content margins, which depend on the font height.
    textChanged();
}

TVelHeadPanel::~TVelHeadPanel() = default;

void TVelHeadPanel::setCaption(const std::string& caption)
{
    if (caption == m_caption)
        return;
    m_caption = caption;
    textChanged();
    // The accelerator comes from the caption's marked character, so its shortcut is rebuilt.
    updateShortcut();
}

void TVelHeadPanel::setSubCaption(const std::string& text)
{
    if (text == m_subCaption)
        return;
    m_subCaption = text;
    textChanged();
}

void TVelHeadPanel::setFullWidth(bool on)
{
    if (on == m_fullWidth)
        return;
    m_fullWidth = on;
    update();
}

void TVelHeadPanel::setDividerPos(int pos)
{
    if (pos == m_dividerPos)
        return;
    m_dividerPos = pos;
    update();
}

void TVelHeadPanel::setShowAccelChar(bool on)
{
    if (on == m_showAccelChar)
        return;
    m_showAccelChar = on;
    textChanged();
    updateShortcut();
}

void TVelHeadPanel::setShowGlyph(bool on)
{
    // Not guarded by an equality test: the label is created once on first show and then only moved
    // and shown or hidden; the hint becomes its tooltip at creation.
    m_showGlyph = on;
    if (on && !m_glyph) {
        m_glyph = new QLabel(this);
        m_glyph->setPixmap(QPixmap::fromImage(detail::headPanelErrorGlyph()));
        m_glyph->setAttribute(Qt::WA_TranslucentBackground);
        m_glyph->adjustSize();
        m_glyph->setToolTip(QString::fromStdString(m_glyphHint));
    }
    if (m_glyph) {
        placeGlyph();
        m_glyph->setVisible(on);
    }
}

void TVelHeadPanel::setGlyphHint(const std::string& hint)
{
    m_glyphHint = hint;
    if (m_glyph)
        m_glyph->setToolTip(QString::fromStdString(hint));
}

void TVelHeadPanel::setColor(Color color)
{
    if (color == m_color)
        return;
    m_color = color;
    update();
}

void TVelHeadPanel::setFontColor(Color color)
{
    if (color == m_fontColor)
        return;
    m_fontColor = color;
    update();
}

void TVelHeadPanel::setFocusControl(QWidget* control)
{
    m_focusControl = control;
    updateShortcut();
}

void TVelHeadPanel::updateShortcut()
{
    m_shortcut = detail::acceleratorShortcut(
        *this, m_shortcut, m_caption, m_focusControl, m_showAccelChar);
}

bool TVelHeadPanel::DialogChar(QChar key)
{
    return detail::focusByAccelerator(*this, m_caption, m_showAccelChar, m_focusControl, key);
}

int TVelHeadPanel::textFlags() const
{
    return int(Qt::TextExpandTabs) | detail::prefixFlag(m_showAccelChar);
}

void TVelHeadPanel::textChanged()
{
    const QRect area = clientArea();
    // Only the left and top margins are set: 6 pixels on the left, and on top the caption row's
    // height, so children start under the band.
    setContentsMargins(area.left(), area.top(), 0, 0);
    placeGlyph();
    update();
}

QRect TVelHeadPanel::clientArea() const
{
    QRect area(0, 0, width(), height());
    area.setLeft(6);
    // With neither caption nor sub caption the top stays 0 and no caption row is reserved.
    if (!m_caption.empty() || !m_subCaption.empty())
        area.setTop(fontMetrics().height() + 6);
    return area;
}

TVelHeadPanel::Band TVelHeadPanel::measureBand() const
{
    Band band;
    band.hasText = !m_caption.empty() || !m_subCaption.empty();
    const QFontMetrics fm = fontMetrics();
    const QString caption = QString::fromStdString(m_caption);
    const QString sub = QString::fromStdString(m_subCaption);
    band.subWidth = sub.isEmpty() ? 0 : fm.horizontalAdvance(sub) + 4;
    QSize size = detail::captionSize(fm, caption, m_showAccelChar);
    // A sub caption alone still gets a cell one line high.
    if (caption.isEmpty())
        size.setHeight(fm.height());
    if (IsHiColorDisplay) {
        // The high-colour cell starts at (2,2) and pads the text by 8 pixels in width and 3 in
        // height.
        band.text = QRect(2, 2, size.width() + 8, size.height() + 3);
        const int end = 2 + size.width() + band.subWidth + 8;
        // The band runs halfway from the text's end to the right edge. With width 200, text width
        // 50 and no sub caption: end = 2+50+0+8 = 60, and 60 + (200-60)/2 = 130.
        band.end = end < width() ? end + (width() - end) / 2 : width();
        band.glyph = QPoint(band.text.x() + band.text.width() + band.subWidth, band.text.y() + 2);
    } else {
        band.text = QRect(0, 0, size.width() + 8, size.height() + 5);
        band.end = band.text.right() + 1;
        // Without a sub caption the glyph is placed at x = width(); otherwise it sits after the
        // sub caption with 4-pixel gaps on both sides.
        band.glyph = sub.isEmpty() ? QPoint(width(), 4)
                                   : QPoint(band.text.right() + 1 + 4 + band.subWidth + 4, 3);
    }
    return band;
}

int TVelHeadPanel::bandEnd() const
{
    // Measures afresh on every call; nothing is cached between calls.
    return measureBand().end;
}

QPoint TVelHeadPanel::glyphPosition() const
{
    return measureBand().glyph;
}

void TVelHeadPanel::placeGlyph()
{
    // Moves the label only when its position really changes.
    if (m_glyph && m_glyph->pos() != glyphPosition())
        m_glyph->move(glyphPosition());
}

void TVelHeadPanel::paintHiColor(QImage& face, const Band& band) const
{
    QPainter painter(&face);
    const int w = width(), h = height();
    fillSolid(painter, QRect(0, 0, w, h), m_color);
    // A 2-pixel shadow gradient down the left edge, with direction value 1 as the gradient panel
    // uses for top-to-bottom.
    FillGradient(painter, QRect(0, 0, 2, h), m_color, clBtnShadow, 1);
    if (!band.hasText)
        return;
    const QRect& t = band.text;
    const int tBottom = t.y() + t.height();
    const int bandRight = m_fullWidth ? w : band.end;
    // The top shadow line stops at band.end even in full-width mode; only the band fill and its
    // bottom line reach the right edge.
    FillGradient(painter, QRect(0, 0, band.end, 2), m_color, clBtnShadow, 0);
    FillGradient(painter, QRect(2, tBottom, bandRight - 2, 1), m_color, clBtnShadow, 0);
    FillGradient(
        painter, QRect(t.x(), t.y(), bandRight - t.x(), t.height()), m_color, HeadPanelColor, 0);
    // Softens the top-left corner by blending the shadow into the panel colour at 10% and 50%.
    fillSolid(painter, QRect(0, 0, 1, 1), BlendColors(clBtnShadow, m_color, 10));
    fillSolid(painter, QRect(1, 0, 1, 1), BlendColors(clBtnShadow, m_color, 50));
    fillSolid(painter, QRect(0, 1, 1, 1), BlendColors(clBtnShadow, m_color, 50));
    // Reads back the pixel just painted; the blend is skipped when no pixel can be read.
    if (const auto corner = readPixel(painter, 2, 2))
        fillSolid(painter, QRect(2, 2, 1, 1), BlendColors(*corner, clBtnShadow, 50));
    if (m_dividerPos > 0) {
        // The divider's gradient ends in the colour under the band's bottom edge, so the line
        // continues the band.
        const Color top = readPixel(painter, m_dividerPos, tBottom).value_or(m_color);
        FillGradient(painter, QRect(m_dividerPos, 2, 1, h - 2), m_color, top, 1);
    }
    painter.setFont(font());
    painter.setPen(toQColor(m_fontColor));
    // TextDontClip lets a caption that is wider than its cell run past it.
    painter.drawText(t, Qt::AlignCenter | Qt::TextSingleLine | Qt::TextDontClip | textFlags(),
        QString::fromStdString(m_caption));
    if (!m_subCaption.empty())
        painter.drawText(QRect(t.x() + t.width(), t.y(), w - (t.x() + t.width()), t.height()),
            Qt::AlignLeft | Qt::AlignVCenter | Qt::TextSingleLine | Qt::TextExpandTabs,
            QString::fromStdString(m_subCaption));
}

void TVelHeadPanel::paintLowColor(QImage& face, const Band& band) const
{
    QPainter painter(&face);
    const int w = width(), h = height();
    fillSolid(painter, QRect(0, 0, w, h), m_color);
    if (!band.hasText)
        return;
    const QRect& t = band.text;
    // The low-colour look uses a flat grey cell with white caption text instead of gradients.
    fillSolid(painter, m_fullWidth ? QRect(t.x(), t.y(), w - t.x(), t.height()) : t, clGray);
    fillSolid(painter, QRect(0, t.y() + 1, 2, h - t.y() - 1), clGray);
    if (m_dividerPos > 0)
        fillSolid(painter, QRect(m_dividerPos, t.y(), 1, h - t.y()), clGray);
    painter.setFont(font());
    painter.setPen(Qt::white);
    painter.drawText(
        t, Qt::AlignCenter | Qt::TextSingleLine | textFlags(), QString::fromStdString(m_caption));
    if (!m_subCaption.empty()) {
        painter.setPen(toQColor(clBtnText));
        const int left = t.x() + t.width() + 4;
        painter.drawText(QRect(left, t.y(), w - left, t.height()),
            Qt::AlignLeft | Qt::AlignVCenter | Qt::TextSingleLine | Qt::TextExpandTabs,
            QString::fromStdString(m_subCaption));
    }
}

QImage TVelHeadPanel::renderFace() const
{
    QImage face = detail::newFace(*this);
    const Band band = measureBand();
    // The look is chosen on every paint, so a change of display flags takes effect at the next
    // repaint.
    if (IsHiColorDisplay)
        paintHiColor(face, band);
    else
        paintLowColor(face, band);
    return face;
}

void TVelHeadPanel::paintEvent(QPaintEvent*)
{
    QPainter(this).drawImage(0, 0, renderFace());
}

void TVelHeadPanel::resizeEvent(QResizeEvent* event)
{
    QWidget::resizeEvent(event);
    placeGlyph();
}

void TVelHeadPanel::changeEvent(QEvent* event)
{
    QWidget::changeEvent(event);
    if (event->type() == QEvent::FontChange)
        textChanged();
    else if (event->type() == QEvent::PaletteChange) {
        // HeadPanelColor is shared by all head panels; the others pick up the new value when they
        // next repaint.
        UpdateHeadPanelColor();
        update();
    }
}

// ---- TVelGradientPanel ----

TVelGradientPanel::TVelGradientPanel(QWidget* parent)
    : QWidget(parent)
{
    setAttribute(Qt::WA_OpaquePaintEvent);
}

void TVelGradientPanel::setColor(Color color)
{
    if (color == m_color)
        return;
    m_color = color;
    update();
}

void TVelGradientPanel::setColor2(Color color)
{
    if (color == m_color2)
        return;
    m_color2 = color;
    update();
}

void TVelGradientPanel::setGradientDir(TGradDir dir)
{
    if (dir == m_dir)
        return;
    m_dir = dir;
    update();
}

QImage TVelGradientPanel::renderFace() const
{
    QImage face = detail::newFace(*this);
    QPainter painter(&face);
    const QRect all(0, 0, width(), height());
    if (IsHiColorDisplay)
        FillGradient(painter, all, m_color2, m_color, m_dir == tgTopBottom ? 1 : 0);
    else
        fillSolid(painter, all, m_color);
    return face;
}

void TVelGradientPanel::paintEvent(QPaintEvent*)
{
    QPainter(this).drawImage(0, 0, renderFace());
}

} // namespace omx::gui
