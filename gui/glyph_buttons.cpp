/*
 * Implements glyph buttons: a bitmap strip of state cells is cut per state, masked into a shared
 * glyph list and drawn with the caption, while TVelGlyphButton tracks mouse, group and hover
 * state. Each button owns a TVelButtonGlyph bound to a GlyphCacheSlot. The glyph takes a list of
 * its cell size from the slot's cache, fills it lazily through CreateImage and hands the entries
 * back in Invalidate; the cache is dropped when a glyph's destructor finds it empty. Buttons with
 * the same group index under one parent release each other through broadcastPressed and
 * buttonPressed.
 */
#include "gui/glyph_buttons.h"

#include "gui/canvas.h"
#include "gui/tessary_palette.h"
#include "gui/theme_utils.h"
#include "gui/vel_utils.h"

#include <QCursor>
#include <QEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QShortcut>

#include <algorithm>

namespace omx::gui
{

bool VisualStylesEnabled = true;

namespace
{

Color pixelAt(const QImage& image, int x, int y)
{
    return fromQRgb(image.pixel(x, y));
}

// The bottom-left pixel: the class library's default mask colour.
Color bottomLeft(const QImage& image)
{
    return pixelAt(image, 0, image.height() - 1);
}

// The size of the caption laid out with its own line breaks within `width`.
QSize captionSize(QPainter& painter, const FontSpec& font, const std::string& caption, int width)
{
    // An empty caption measures 0 x 0, so the layout gives it no room and drops the spacing.
    if (caption.empty())
        return { 0, 0 };
    Canvas canvas(painter);
    canvas.setFont(CanvasFont { font, 0 });
    CanvasRect r { 0, 0, width, 0 };
    canvas.DrawText(caption, r, DT_CENTER | DT_CALCRECT);
    return { r.width(), r.height() };
}

} // namespace

Color TGlyphBitmap::TransparentColor() const
{
    // A fixed transparent colour, or an empty bitmap, gives FixedColor; otherwise the bottom-left
    // pixel of the whole strip, which is the first cell's corner, is the transparent colour.
    if (FixedTransparent || Empty())
        return FixedColor;
    return bottomLeft(Image);
}

// ---- glyph list and cache --------------------------------------------------

TVelGlyphList::TVelGlyphList(int width, int height)
    : m_width(width)
    , m_height(height)
{
}

int TVelGlyphList::allocate()
{
    // Freed slots are reused first, lowest index first, so the indexes other glyphs hold stay
    // valid. Only when no slot is free does the list grow by one transparent image of its cell
    // size.
    for (std::size_t i = 0; i < m_used.size(); ++i)
        if (!m_used[i]) {
            m_used[i] = true;
            return int(i);
        }
    m_images.emplace_back(m_width, m_height, QImage::Format_ARGB32);
    m_images.back().fill(Qt::transparent);
    m_used.push_back(true);
    return int(m_used.size() - 1);
}

int TVelGlyphList::AddMasked(const QImage& image, Color maskColor)
{
    const int index = allocate();
    QImage masked = image.convertToFormat(QImage::Format_ARGB32);
    // Alpha is left out of the comparison: any pixel whose RGB equals the mask becomes fully
    // transparent (0).
    const QRgb mask = toQRgb(maskColor) & RGB_MASK;
    for (int y = 0; y < masked.height(); ++y) {
        auto* line = reinterpret_cast<QRgb*>(masked.scanLine(y));
        for (int x = 0; x < masked.width(); ++x)
            if ((line[x] & RGB_MASK) == mask)
                line[x] = 0;
    }
    m_images[std::size_t(index)] = masked;
    ++m_count;
    return index;
}

void TVelGlyphList::Delete(int index)
{
    // Indexes that are out of range or already free are ignored, so a double delete does not lower
    // the count twice. The image stays in place until its slot is reused.
    if (index < 0 || std::size_t(index) >= m_used.size() || !m_used[std::size_t(index)])
        return;
    --m_count;
    m_used[std::size_t(index)] = false;
}

TVelGlyphList* TVelGlyphCache::GetList(int width, int height)
{
    // The search runs newest first; a list is shared by every glyph with the same cell size.
    for (auto it = m_lists.rbegin(); it != m_lists.rend(); ++it)
        if ((*it)->Width() == width && (*it)->Height() == height)
            return it->get();
    m_lists.push_back(std::make_unique<TVelGlyphList>(width, height));
    return m_lists.back().get();
}

void TVelGlyphCache::ReturnList(TVelGlyphList* list)
{
    // Only an empty list is removed; a list still holding another glyph's images stays.
    if (!list || list->Count() != 0)
        return;
    std::erase_if(m_lists, [list](const auto& l) { return l.get() == list; });
}

// ---- button glyph ----------------------------------------------------------

TVelButtonGlyph::TVelButtonGlyph(GlyphCacheSlot& slot)
    : m_slot(slot)
{
    // The first glyph of a slot creates its cache, and the destructor releases the cache once it
    // is empty.
    if (!m_slot.Cache)
        m_slot.Cache = std::make_unique<TVelGlyphCache>();
}

TVelButtonGlyph::~TVelButtonGlyph()
{
    Invalidate();
    if (m_slot.Cache && m_slot.Cache->Empty())
        m_slot.Cache.reset();
}

void TVelButtonGlyph::SetGlyph(const TGlyphBitmap& bitmap)
{
    Invalidate();
    m_bitmap = bitmap;
    if (!m_bitmap.Image.isNull())
        m_bitmap.Image = m_bitmap.Image.convertToFormat(QImage::Format_RGB32);
    if (!m_bitmap.Empty()) {
        m_transparentColor = m_bitmap.TransparentColor();
        const int w = m_bitmap.Image.width(), h = m_bitmap.Image.height();
        // The cell count is derived only when the width is a whole multiple of the height. For
        // example, 64 x 16 gives 4 cells, 80 x 16 would give 5 and falls back to 1, and 20 x 16
        // keeps the previous count.
        if (w % h == 0) {
            m_numGlyphs = w / h;
            if (m_numGlyphs >= 5)
                m_numGlyphs = 1;
        }
    }
    if (OnChange)
        OnChange();
}

void TVelButtonGlyph::SetNumGlyphs(int n)
{
    // Zero is ignored because CellSize divides the width by this count.
    if (n == 0 || n == m_numGlyphs)
        return;
    Invalidate();
    m_numGlyphs = n;
    m_transparentColor = m_bitmap.TransparentColor();
    if (OnChange)
        OnChange();
}

void TVelButtonGlyph::Invalidate()
{
    // Gives back each cached state image and then the list, so the next CreateImage rebuilds from
    // the current bitmap and colours.
    for (int& index : m_indexes) {
        if (index != -1 && m_list)
            m_list->Delete(index);
        index = -1;
    }
    if (m_list && m_slot.Cache)
        m_slot.Cache->ReturnList(m_list);
    m_list = nullptr;
}

QSize TVelButtonGlyph::CellSize() const
{
    if (m_bitmap.Empty())
        return {};
    return { m_bitmap.Image.width() / m_numGlyphs, m_bitmap.Image.height() };
}

QImage TVelButtonGlyph::makeDisabled(const QImage& cell, Color& mask) const
{
    QImage work = cell;
    const QRgb face = toQRgb(clBtnFace);
    // On a high-colour display the disabled image is the cell with every pixel that differs from
    // its bottom-left mask blended with the button face through BlendColors(c, clBtnFace, 20).
    if (IsHiColorDisplay) {
        mask = bottomLeft(work);
        for (int y = 0; y < work.height(); ++y)
            for (int x = 0; x < work.width(); ++x) {
                const Color c = pixelAt(work, x, y);
                if (c != mask)
                    work.setPixel(x, y, toQRgb(BlendColors(c, clBtnFace, 20)));
            }
        return work;
    }
    // A strip with more than one cell maps pure white to highlight, pure grey to shadow and the
    // transparent colour to face; alpha is forced opaque so only the colour is compared.
    if (m_numGlyphs >= 2) {
        const QRgb white = qRgb(255, 255, 255), grey = qRgb(128, 128, 128);
        const QRgb transparent = toQRgb(m_transparentColor);
        for (int y = 0; y < work.height(); ++y)
            for (int x = 0; x < work.width(); ++x) {
                const QRgb p = cell.pixel(x, y) | 0xFF000000;
                if (p == white)
                    work.setPixel(x, y, toQRgb(clBtnHighlight));
                else if (p == grey)
                    work.setPixel(x, y, toQRgb(clBtnShadow));
                else if (p == transparent)
                    work.setPixel(x, y, face);
            }
    } else {
        // An embossed silhouette: the glyph's shape in highlight at (1, 1)
        // under the same shape in shadow.
        const Color background = m_transparentColor;
        work.fill(face);
        // Pass 0 draws highlight shifted by one pixel and pass 1 draws shadow in place on top of
        // it, so only the lower-right rim of the highlight stays visible.
        for (int pass = 0; pass < 2; ++pass) {
            const int d = pass == 0 ? 1 : 0;
            const QRgb colour = toQRgb(pass == 0 ? clBtnHighlight : clBtnShadow);
            for (int y = 0; y < cell.height(); ++y)
                for (int x = 0; x < cell.width(); ++x)
                    if (pixelAt(cell, x, y) != background && x + d < work.width()
                        && y + d < work.height())
                        work.setPixel(x + d, y + d, colour);
        }
    }
    // The mask is read back after the rewrite, so it is whatever colour ended up in the
    // bottom-left corner.
    mask = bottomLeft(work);
    return work;
}

int TVelButtonGlyph::CreateImage(TButtonState state)
{
    const int n = m_numGlyphs;
    // States fall back to cells the strip has: exclusive needs 3 cells, else it becomes down, and
    // down needs 2, else it becomes up. With 2 cells, exclusive draws the down cell.
    if (state == bsExclusive && n < 3)
        state = bsDown;
    if (state == bsDown && n < 2)
        state = bsUp;
    if (m_indexes[state] != -1)
        return m_indexes[state];
    if (m_bitmap.Empty())
        return -1;
    const QSize cellSize = CellSize();
    if (!m_slot.Cache)
        m_slot.Cache = std::make_unique<TVelGlyphCache>();
    if (!m_list)
        m_list = m_slot.Cache->GetList(cellSize.width(), cellSize.height());
    // A state index at or beyond the cell count uses cell 0.
    const int cellIndex = state >= n ? 0 : state;
    const QImage cell
        = m_bitmap.Image.copy(cellIndex * cellSize.width(), 0, cellSize.width(), cellSize.height());
    // Images other than the disabled one are masked by the fixed colour when one is set, otherwise
    // by the cell's own bottom-left pixel.
    Color mask = 0;
    QImage image;
    if (state == bsDisabled) {
        image = makeDisabled(cell, mask);
    } else {
        image = cell;
        mask = m_bitmap.FixedTransparent ? m_transparentColor : bottomLeft(cell);
    }
    m_indexes[state] = m_list->AddMasked(image, mask);
    return m_indexes[state];
}

QImage TVelButtonGlyph::StateImage(TButtonState state)
{
    const int index = CreateImage(state);
    return index < 0 ? QImage() : m_list->Image(index);
}

void TVelButtonGlyph::DrawGlyph(QPainter& painter, QPoint pos, TButtonState state, bool transparent)
{
    const QImage image = StateImage(state);
    if (image.isNull())
        return;
    // An opaque glyph gets a face-coloured box first; exclusive skips it so the checker shows
    // through the glyph's transparent pixels.
    if (!(transparent || state == bsExclusive))
        fillSolid(painter, QRect(pos, image.size()), clBtnFace);
    painter.drawImage(pos, image);
}

void TVelButtonGlyph::DrawText(QPainter& painter, const FontSpec& font, const std::string& caption,
    TButtonState state, const QRect& bounds, bool rightToLeft)
{
    if (caption.empty())
        return;
    Canvas canvas(painter);
    canvas.brush().style = BrushStyle::Clear;
    unsigned flags = DT_CENTER | DT_VCENTER;
    if (rightToLeft)
        flags |= DT_RIGHT;
    auto draw = [&](Color colour, int dx) {
        FontSpec spec = font;
        spec.color = colour;
        canvas.setFont(CanvasFont { spec, 0 });
        // QRect's right and bottom are inclusive, so + 1 gives the edge just past them.
        CanvasRect r { bounds.left() + dx, bounds.top() + dx, bounds.right() + 1 + dx,
            bounds.bottom() + 1 + dx };
        canvas.DrawText(caption, r, flags);
    };
    // Disabled text is embossed: highlight one pixel down and right, then shadow in place.
    if (state == bsDisabled) {
        draw(clBtnHighlight, 1);
        draw(clBtnShadow, 0);
    } else {
        draw(font.color, 0);
    }
}

GlyphButtonLayout CalcButtonLayout(const QRect& client, QPoint offset, QSize glyphSize,
    QSize textSize, TButtonLayout layout, int margin, int spacing, bool rightToLeft)
{
    // Right-to-left swaps only the left and right layouts; top and bottom stay as they are.
    if (rightToLeft) {
        if (layout == TButtonLayout::blGlyphLeft)
            layout = TButtonLayout::blGlyphRight;
        else if (layout == TButtonLayout::blGlyphRight)
            layout = TButtonLayout::blGlyphLeft;
    }
    const int w = client.width(), h = client.height();
    // An empty (or invalid) size is no glyph or no caption.
    const int gw = std::max(0, glyphSize.width()), gh = std::max(0, glyphSize.height());
    const int tw = std::max(0, textSize.width()), th = std::max(0, textSize.height());
    const bool horizontal
        = layout == TButtonLayout::blGlyphLeft || layout == TButtonLayout::blGlyphRight;
    QPoint glyph, text;
    if (horizontal) {
        glyph.setY((h - gh + 1) / 2);
        text.setY((h - th + 1) / 2);
    } else {
        glyph.setX((w - gw + 1) / 2);
        text.setX((w - tw + 1) / 2);
    }
    // With no glyph or no caption there is nothing to space, so spacing becomes 0.
    if (tw == 0 || gw == 0)
        spacing = 0;
    const int length = horizontal ? w : h;
    const int glyphLength = horizontal ? gw : gh;
    const int textLength = horizontal ? tw : th;
    // Margin -1 with spacing -1 gives each a third of the free space. Margin -1 alone centres the
    // glyph, spacing and text together, and spacing -1 alone centres the text in what the margin
    // and glyph leave. For example, width 75, glyph 16, text 30, both -1: margin = spacing = 29 /
    // 3 = 9.
    if (margin == -1) {
        if (spacing == -1) {
            margin = spacing = (length - glyphLength - textLength) / 3;
        } else {
            margin = (length - (glyphLength + spacing + textLength) + 1) / 2;
        }
    } else if (spacing == -1) {
        spacing = (length - (margin + glyphLength) - textLength) / 2;
    }
    switch (layout) {
    case TButtonLayout::blGlyphLeft:
        glyph.setX(margin);
        text.setX(glyph.x() + gw + spacing);
        break;
    case TButtonLayout::blGlyphRight:
        glyph.setX(w - margin - gw);
        text.setX(glyph.x() - spacing - tw);
        break;
    case TButtonLayout::blGlyphTop:
        glyph.setY(margin);
        text.setY(glyph.y() + gh + spacing);
        break;
    case TButtonLayout::blGlyphBottom:
        glyph.setY(h - margin - gh);
        text.setY(glyph.y() - spacing - th);
        break;
    }
    const QPoint shift = client.topLeft() + offset;
    return { glyph + shift, QRect(text + shift, QSize(tw, th)) };
}

GlyphButtonLayout TVelButtonGlyph::Draw(QPainter& painter, const QRect& client, QPoint offset,
    const std::string& caption, TButtonLayout layout, int margin, int spacing, TButtonState state,
    bool transparent, const FontSpec& font, bool rightToLeft)
{
    // The caption is measured within the client width before the layout places it.
    const QSize text = captionSize(painter, font, caption, client.width());
    const GlyphButtonLayout places
        = CalcButtonLayout(client, offset, CellSize(), text, layout, margin, spacing, rightToLeft);
    DrawGlyph(painter, places.GlyphPos, state, transparent);
    DrawText(painter, font, caption, state, places.TextBounds, rightToLeft);
    return places;
}

// ---- shared button behaviour -------------------------------------------------

std::function<QImage(const std::string&)> TVelGlyphButton::LoResLoader
    = [](const std::string& name) {
          // The low-colour loader reads a PNG named after the resource from the Qt resource path
          // :/glyphs/.
          return QImage(QString::fromStdString(":/glyphs/" + name + ".png"));
      };

TVelGlyphButton::TVelGlyphButton(GlyphCacheSlot& slot, QWidget* parent)
    : QWidget(parent)
    , m_glyph(std::make_unique<TVelButtonGlyph>(slot))
{
    m_font.name = "Tahoma";
    m_font.color = clBtnText;
    m_glyph->OnChange = [this] { update(); };
    // Mouse tracking lets mouseMoveEvent see hover while no mouse button is held.
    resize(24, 24);
    setMouseTracking(true);
}

TVelGlyphButton::~TVelGlyphButton() = default;

namespace
{

// Stores the value; false when it was the value already.
template <typename T> bool assign(T& member, const T& value)
{
    if (member == value)
        return false;
    member = value;
    return true;
}

} // namespace

void TVelGlyphButton::SetAllowAllUp(bool value)
{
    if (m_allowAllUp == value)
        return;
    m_allowAllUp = value;
    // A change of group or of the all-up rule is passed to the siblings, which copy AllowAllUp and
    // release themselves if both are down.
    broadcastPressed();
}

void TVelGlyphButton::SetGroupIndex(int value)
{
    if (m_groupIndex == value)
        return;
    m_groupIndex = value;
    broadcastPressed();
}

void TVelGlyphButton::SetDown(bool value)
{
    // Outside a group the button never latches. Once down, it can be released only when AllowAllUp
    // allows it.
    if (m_groupIndex == 0)
        value = false;
    if (value == m_down || (m_down && !m_allowAllUp))
        return;
    m_down = value;
    if (value) {
        // Only a change from up needs a repaint here; the siblings are then told, so a down
        // sibling releases itself.
        if (m_state == bsUp)
            update();
        m_state = bsExclusive;
        broadcastPressed();
    } else {
        m_state = bsUp;
        repaintNow();
    }
}

void TVelGlyphButton::SetFlat(bool value)
{
    if (assign(m_flat, value))
        update();
}

void TVelGlyphButton::SetCaption(const std::string& caption)
{
    if (!assign(m_caption, caption))
        return;
    // The caption's accelerator ("&P") clicks the button from anywhere in
    // its window.
    const QKeySequence accelerator = QKeySequence::mnemonic(QString::fromStdString(caption));
    if (accelerator.isEmpty()) {
        delete m_accelerator;
        m_accelerator = nullptr;
    } else if (!m_accelerator) {
        m_accelerator = new QShortcut(accelerator, this);
        QObject::connect(m_accelerator, &QShortcut::activated, this, [this] {
            // The accelerator does nothing unless the button is enabled and visible and its parent
            // is visible.
            if (isEnabled() && isVisible() && parentWidget() && parentWidget()->isVisible())
                Click();
        });
    } else {
        m_accelerator->setKey(accelerator);
    }
    update();
}

void TVelGlyphButton::SetLayout(TButtonLayout value)
{
    if (assign(m_layout, value))
        update();
}

void TVelGlyphButton::SetMargin(int value)
{
    if (value < -1)
        return;
    if (assign(m_margin, value))
        update();
}

void TVelGlyphButton::SetSpacing(int value)
{
    if (assign(m_spacing, value))
        update();
}

void TVelGlyphButton::SetTransparent(bool value)
{
    if (m_transparent == value)
        return;
    m_transparent = value;
    // An opaque button paints its whole rectangle, which lets Qt skip erasing the background
    // beneath it.
    setAttribute(Qt::WA_OpaquePaintEvent, !value);
    update();
}

void TVelGlyphButton::SetGlyph(const TGlyphBitmap& bitmap)
{
    m_glyph->SetGlyph(bitmap);
    update();
}

void TVelGlyphButton::SetNumGlyphs(int value)
{
    m_glyph->SetNumGlyphs(std::min(value, 4));
    update();
}

void TVelGlyphButton::SetFont(const FontSpec& font)
{
    if (assign(m_font, font))
        update();
}

void TVelGlyphButton::SetButtonColor(Color color)
{
    if (assign(m_color, color))
        update();
}

void TVelGlyphButton::Loaded()
{
    // At run time on a display that is not high-colour, a button naming a low-resolution resource
    // swaps in that image but keeps its cell count. The up or disabled image is then built ahead
    // of painting.
    if (!DesignTime && !LoResResource.empty() && !IsHiColorDisplay) {
        const int n = NumGlyphs();
        m_glyph->SetGlyph(TGlyphBitmap { LoResLoader ? LoResLoader(LoResResource) : QImage() });
        m_glyph->SetNumGlyphs(n);
    }
    m_glyph->CreateImage(isEnabled() ? bsUp : bsDisabled);
}

void TVelGlyphButton::Click()
{
    if (OnClick)
        OnClick();
}

void TVelGlyphButton::broadcastPressed()
{
    // The siblings are every TVelGlyphButton child of the same parent, this button included;
    // buttonPressed skips the sender.
    if (m_groupIndex == 0 || !parentWidget())
        return;
    for (QObject* child : parentWidget()->children())
        if (auto* button = dynamic_cast<TVelGlyphButton*>(child))
            button->buttonPressed(m_groupIndex, this);
}

void TVelGlyphButton::buttonPressed(int groupIndex, TVelGlyphButton* sender)
{
    if (groupIndex != m_groupIndex || sender == this)
        return;
    // A down sibling releases this button, and every sibling in the group adopts the sender's
    // AllowAllUp.
    if (sender->Down() && m_down) {
        m_down = false;
        m_state = bsUp;
        update();
    }
    m_allowAllUp = sender->AllowAllUp();
}

bool TVelGlyphButton::inside(QPoint pos) const
{
    return pos.x() >= 0 && pos.x() < width() && pos.y() >= 0 && pos.y() < height();
}

void TVelGlyphButton::repaintNow()
{
    // A visible button repaints at once, so state changes show during mouse handling; a hidden one
    // only schedules an update.
    if (isVisible())
        repaint();
    else
        update();
}

void TVelGlyphButton::mouseEnter()
{
    // Hover is ignored when the button is disabled, at design time, when the mouse is already
    // inside or when the look has no hover.
    if (!isEnabled() || DesignTime || m_mouseIn || !reactsToHover())
        return;
    m_mouseIn = true;
    repaintNow();
}

void TVelGlyphButton::mouseLeave()
{
    // While the mouse is held (tracking), leaving does not clear hover; the release reads it
    // again.
    if (!m_mouseIn || !isEnabled() || m_tracking || DesignTime)
        return;
    m_mouseIn = false;
    repaintNow();
}

void TVelGlyphButton::readHover()
{
    if (!isEnabled())
        return;
    const bool now = inside(mapFromGlobal(QCursor::pos()));
    if (now != m_mouseIn)
        now ? mouseEnter() : mouseLeave();
}

void TVelGlyphButton::paintEvent(QPaintEvent*)
{
    const QImage face = PaintFace();
    QPainter painter(this);
    painter.drawImage(0, 0, face);
}

void TVelGlyphButton::mousePressEvent(QMouseEvent* event)
{
    if (event->button() != Qt::LeftButton || !isEnabled())
        return;
    // A latched button keeps its exclusive state while pressed; tracking starts either way.
    if (!m_down) {
        m_state = bsDown;
        repaintNow();
    }
    m_tracking = true;
}

void TVelGlyphButton::mouseMoveEvent(QMouseEvent* event)
{
    const QPoint pos = event->position().toPoint();
    if (!m_tracking) {
        if (!m_mouseIn && inside(pos))
            mouseEnter();
        return;
    }
    // While the mouse is held the state is down inside and up outside, and a latched button stays
    // exclusive wherever the pointer is.
    const TButtonState now
        = inside(pos) ? (m_down ? bsExclusive : bsDown) : (m_down ? bsExclusive : bsUp);
    if (now != m_state) {
        m_state = now;
        repaintNow();
    }
}

void TVelGlyphButton::mouseReleaseEvent(QMouseEvent* event)
{
    if (!m_tracking)
        return;
    m_tracking = false;
    const QPoint pos = event->position().toPoint();
    const bool doClick = inside(pos);
    // An ungrouped button returns to up and clears hover, which is read again below. A grouped
    // click toggles Down, and a release outside restores exclusive on a latched button.
    if (m_groupIndex == 0) {
        m_state = bsUp;
        m_mouseIn = false;
        if (doClick)
            repaintNow();
    } else if (doClick) {
        SetDown(!m_down);
        if (m_down)
            repaintNow();
    } else {
        if (m_down)
            m_state = bsExclusive;
        repaintNow();
    }
    if (doClick)
        Click();
    // The hover state after the release comes from where the pointer is.
    if (isEnabled() && inside(pos) != m_mouseIn)
        inside(pos) ? mouseEnter() : mouseLeave();
}

void TVelGlyphButton::mouseDoubleClickEvent(QMouseEvent* event)
{
    mousePressEvent(event);
    // A double click counts as another press, and OnDblClick fires only when the button is latched
    // down.
    if (m_down && OnDblClick)
        OnDblClick();
}

void TVelGlyphButton::enterEvent(QEnterEvent*)
{
    mouseEnter();
}

void TVelGlyphButton::leaveEvent(QEvent*)
{
    mouseLeave();
}

void TVelGlyphButton::changeEvent(QEvent* event)
{
    switch (event->type()) {
    case QEvent::EnabledChange:
        // Enabling or disabling prebuilds the matching image and reads hover from the cursor,
        // since no enter or leave event may arrive meanwhile.
        m_glyph->CreateImage(isEnabled() ? bsUp : bsDisabled);
        if (!isEnabled())
            m_mouseIn = false;
        readHover();
        update();
        break;
    case QEvent::PaletteChange:
        // A palette change drops every cached image, because the disabled images are built from
        // system colours, and then rebuilds the current state.
        m_glyph->Invalidate();
        m_glyph->CreateImage(m_state);
        update();
        break;
    default:
        break;
    }
    QWidget::changeEvent(event);
}

} // namespace omx::gui
