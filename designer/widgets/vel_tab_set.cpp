/*
 * Draws a row of tabs with a two-arrow scroller and keeps the selection and the first shown tab in
 * step. m_tabs holds the captions, m_tabIndex the selected tab (-1 for none) and m_first the first
 * tab drawn. layoutTabs fills m_positions with the start and width of each tab that fits from
 * m_first, and arrange reruns it while deciding whether the TVelTabScroller shows. Every paint
 * calls arrange before drawing, and tabAt hit-tests against the positions it left. Selection
 * changes go through setTabIndex, which OnChange can veto, and caption changes rebuild the
 * mnemonic shortcuts in tabsChanged.
 */
#include "designer/widgets/vel_tab_set.h"

#include "designer/widgets/image_list.h"
#include "gui/guard.h"
#include "gui/qt_color.h"
#include "gui/tessary_palette.h"
#include "gui/theme_utils.h"

#include <QEvent>
#include <QHelpEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QShortcut>
#include <QTimer>
#include <QToolTip>

#include <stdexcept>

namespace omx::designer
{

using gui::BlendColors;

namespace
{

// Base line, selected and unselected tab faces, unselected frame, and the accent on the selected
// tab's far edge.
struct TabColours {
    Color base, selectedFace, face, frame, accent;
};

TabColours tabColours()
{
    // Two fixed colour sets, picked on every call by gui::IsHiColorDisplay.
    if (gui::IsHiColorDisplay)
        return { rgbColor(145, 155, 156), rgbColor(240, 240, 240), rgbColor(220, 220, 220),
            rgbColor(145, 167, 180), rgbColor(230, 139, 44) };
    return { rgbColor(128, 128, 128), rgbColor(255, 255, 255), rgbColor(192, 192, 192),
        rgbColor(128, 128, 128), rgbColor(0, 0, 255) };
}

// Fills the whole strip and any arrow cell that is not pressed.
const Color kBtnFace = rgbColor(240, 240, 240);

// Dark arrow triangles drawn in place of the scroller's bitmaps.
void arrow(QPainter& p, int x, bool left, bool pressed, bool enabled)
{
    // Each arrow cell is 12 x 13; drawn at x 0 and x 11, the two cells share column 11, which is
    // why the scroller is 23 wide.
    const QRect r(x, 0, 12, 13);
    p.fillRect(r, pressed ? QColor(200, 200, 200) : gui::toQColor(kBtnFace));
    // The frame is an outline: the brush of the other arrow's triangle must
    // not fill it.
    p.setPen(QColor(145, 155, 156));
    p.setBrush(Qt::NoBrush);
    p.drawRect(r.adjusted(0, 0, -1, -1));
    p.setPen(Qt::NoPen);
    p.setBrush(enabled ? QColor(0, 0, 0) : QColor(160, 160, 160));
    // A pressed arrow's triangle moves one pixel right and down.
    const int cx = x + 6 + (pressed ? 1 : 0), cy = 6 + (pressed ? 1 : 0);
    QPolygon t;
    if (left)
        t << QPoint(cx - 2, cy) << QPoint(cx + 1, cy - 3) << QPoint(cx + 1, cy + 3);
    else
        t << QPoint(cx + 2, cy) << QPoint(cx - 1, cy - 3) << QPoint(cx - 1, cy + 3);
    p.drawPolygon(t);
}

} // namespace

// ---- tab geometry -----------------------------------------------------------

int TabWidthFor(int captionWidth, int imageWidth)
{
    // Caption width plus padding: 10 without images, image width + 12 with them. A 40-pixel
    // caption gives 50, or 68 with 16-pixel images; tabWidth passes -1 when there is no image
    // list.
    return captionWidth + (imageWidth >= 0 ? imageWidth + 12 : 10);
}

// Unselected tabs that are not last reach one pixel further right so neighbouring frames overlap.
// The selected tab grows one pixel on each side and is 2 taller, but a last selected tab loses its
// extra right pixel. With start 5 and width 50, selected and not last: left 4, width 52.
// Orientation 0 hangs the rectangle from y 1; any other value stands it on the bottom edge.
QRect TabRectFor(int start, int width, bool selected, bool last, int tabHeight, int orientation,
    int clientHeight)
{
    int left = start, right = start + width;
    if (!selected && !last)
        right += 1;
    if (selected && last)
        right -= 1;
    const int h = selected ? tabHeight : tabHeight - 2;
    if (selected) {
        left -= 1;
        right += 1;
    }
    return orientation == 0 ? QRect(left, 1, right - left, h)
                            : QRect(left, clientHeight - 1 - h, right - left, h);
}

// Only the first single '&' in each caption counts, because the loop breaks after it; "&&" is
// skipped and a trailing '&' is ignored. The match ignores case, and the first matching tab wins,
// so two tabs sharing a letter always give the earlier one.
int TabOfAccelerator(const QStringList& tabs, QChar key)
{
    const QChar wanted = key.toUpper();
    for (int i = 0; i < tabs.size(); ++i) {
        const QString& caption = tabs[i];
        for (int k = 0; k + 1 < caption.size(); ++k) {
            if (caption[k] != QLatin1Char('&'))
                continue;
            if (caption[k + 1] == QLatin1Char('&')) {
                ++k; // "&&" is a plain "&"
                continue;
            }
            if (caption[k + 1].toUpper() == wanted)
                return i;
            break;
        }
    }
    return -1;
}

// Text that is not a number, a negative number and a tab past the list all give -1, meaning no
// image.
int TabImageIndex(const QStringList& indexes, int tab)
{
    if (tab < 0 || tab >= indexes.size())
        return -1;
    bool ok = false;
    const int index = indexes[tab].trimmed().toInt(&ok);
    return ok && index >= 0 ? index : -1;
}

// ---- scroller ---------------------------------------------------------------

TVelTabScroller::TVelTabScroller(QWidget* parent)
    : QWidget(parent)
{
    // Fixed at the size of the two overlapping arrow cells.
    setFixedSize(23, 13);
}

void TVelTabScroller::resizeEvent(QResizeEvent*)
{
    // Any resize from outside is undone.
    if (width() != 23 || height() != 13)
        resize(23, 13);
}

// A max below min is raised to min. The position is clamped here without calling OnClick.
void TVelTabScroller::setRange(int min, int max)
{
    m_min = min;
    m_max = std::max(min, max);
    m_position = std::clamp(m_position, m_min, m_max);
    update();
}

void TVelTabScroller::setPosition(int v)
{
    v = std::clamp(v, m_min, m_max);
    // Only a real change of position repaints and calls OnClick.
    if (v == m_position)
        return;
    m_position = v;
    update();
    if (OnClick)
        OnClick();
}

bool TVelTabScroller::canScroll(bool left) const
{
    return left ? m_position > m_min : m_position < m_max;
}

// Timer tick and first press both come here; the repeat stops once the button is up or the end of
// the range is reached.
void TVelTabScroller::step()
{
    if (!m_pressed || !canScroll(m_left)) {
        if (m_timer)
            m_timer->stop();
        return;
    }
    setPosition(m_position + (m_left ? -1 : 1));
}

void TVelTabScroller::mousePressEvent(QMouseEvent* event)
{
    gui::guarded([&] {
        // The left 12 pixels are the left arrow; a press on an arrow that cannot scroll is
        // ignored.
        const bool left = event->position().x() < 12;
        if (!canScroll(left))
            return;
        m_pressed = true;
        m_left = left;
        update();
        // One step happens at once; the timer waits 400 ms before repeating, and its first timeout
        // drops the interval to 100 ms. Each new press restarts it at 400.
        step();
        if (!m_timer) {
            m_timer = new QTimer(this);
            connect(m_timer, &QTimer::timeout, this, [this] {
                m_timer->setInterval(100);
                step();
            });
        }
        m_timer->start(400);
    });
}

void TVelTabScroller::mouseReleaseEvent(QMouseEvent*)
{
    m_pressed = false;
    if (m_timer)
        m_timer->stop();
    update();
}

void TVelTabScroller::paintEvent(QPaintEvent*)
{
    QPainter p(this);
    // Each arrow shows disabled once the position sits at its end of the range.
    arrow(p, 0, true, m_pressed && m_left, canScroll(true));
    arrow(p, 11, false, m_pressed && !m_left, canScroll(false));
}

// ---- tab set ----------------------------------------------------------------

TVelTabSet::TVelTabSet(QWidget* parent)
    : QWidget(parent)
    , m_scroller(new TVelTabScroller(this))
{
    resize(185, 21);
    // paintEvent fills the whole rectangle itself. Mouse tracking lets mouseMoveEvent update hints
    // with no button held.
    setAttribute(Qt::WA_OpaquePaintEvent);
    setMouseTracking(true);
    QFont f(QStringLiteral("Arial"));
    f.setPixelSize(12);
    setFont(f);
    m_scroller->hide();
    // Scroller steps move the first shown tab. With ScrollChangeTab they also select that tab,
    // which OnChange may refuse.
    m_scroller->OnClick = [this] {
        m_first = m_scroller->Position();
        if (ScrollChangeTab)
            setTabIndex(m_first);
        update();
        if (OnScrollClick)
            OnScrollClick();
    };
}

void TVelTabSet::setTabs(const QStringList& tabs)
{
    m_tabs = tabs;
    // Resetting to -1 first keeps setTabIndex(0) from returning early, so OnChange and OnClick
    // run. If OnChange vetoes, the set is left with no selection.
    m_tabIndex = -1;
    m_first = 0;
    if (!m_tabs.isEmpty())
        setTabIndex(0);
    tabsChanged();
}

void TVelTabSet::addTab(const QString& caption)
{
    m_tabs.append(caption);
    // The first tab added to an empty set is selected directly, without OnChange or OnClick.
    if (m_tabIndex == -1)
        m_tabIndex = 0;
    tabsChanged();
}

void TVelTabSet::insertTab(int index, const QString& caption)
{
    // Out-of-range positions are clamped to the ends. Inserting at or before the selection shifts
    // it so the same tab stays selected: selected 2, insert at 1, selected becomes 3.
    index = std::clamp(index, 0, count());
    m_tabs.insert(index, caption);
    if (m_tabIndex == -1)
        m_tabIndex = 0;
    else if (index <= m_tabIndex)
        ++m_tabIndex;
    tabsChanged();
}

void TVelTabSet::deleteTab(int index)
{
    if (index < 0 || index >= count())
        return;
    // Deleting at or before the selection moves it back one, never below 0. Deleting selected tab
    // 0 leaves the new tab 0 selected, and m_first is pulled back within the remaining tabs.
    m_tabs.removeAt(index);
    if (m_tabs.isEmpty())
        m_tabIndex = -1;
    else if (index <= m_tabIndex)
        m_tabIndex = std::max(0, m_tabIndex - 1);
    m_first = std::min(m_first, std::max(0, count() - 1));
    tabsChanged();
}

void TVelTabSet::setTabCaption(int index, const QString& caption)
{
    if (index >= 0 && index < count() && m_tabs[index] != caption) {
        m_tabs[index] = caption;
        tabsChanged();
    }
}

void TVelTabSet::clear()
{
    m_tabs.clear();
    m_tabIndex = -1;
    m_first = 0;
    tabsChanged();
}

void TVelTabSet::setTabIndex(int index)
{
    // Reselecting the current tab runs no callbacks.
    if (index == m_tabIndex)
        return;
    // -1 (no selection) is allowed; anything else outside the tabs throws std::out_of_range.
    if (index < -1 || index >= count())
        throw std::out_of_range("Tab index out of bounds");
    bool allow = true;
    // OnChange sees the new index and can set allow to false to keep the current tab.
    if (OnChange)
        OnChange(index, allow);
    if (!allow)
        return;
    m_tabIndex = index;
    scrollSelectedIntoView();
    update();
    if (OnClick)
        OnClick();
}

int TVelTabSet::tabWidth(int index) const
{
    // Measured with the widget's own font; -1 tells TabWidthFor there are no images.
    return TabWidthFor(
        QFontMetrics(font()).horizontalAdvance(m_tabs[index]), m_images ? m_images->Width() : -1);
}

void TVelTabSet::SetImages(TImageList* list)
{
    m_images = list;
    update();
}

void TVelTabSet::SetHotImages(TImageList* list)
{
    m_hotImages = list;
    update();
}

void TVelTabSet::tabsChanged()
{
    // The caption accelerators select their tabs.
    for (QShortcut* s : m_accelerators)
        delete s;
    m_accelerators.clear();
    for (const QString& caption : m_tabs) {
        const QKeySequence key = QKeySequence::mnemonic(caption);
        if (key.isEmpty())
            continue;
        auto* shortcut = new QShortcut(key, this);
        const int letter = key[0].key();
        connect(shortcut, &QShortcut::activated, this, [this, letter] {
            gui::guarded([&] {
                const int tab = TabOfAccelerator(m_tabs, QChar(letter));
                if (tab >= 0 && isEnabled() && isVisible())
                    setTabIndex(tab);
            });
        });
        m_accelerators.push_back(shortcut);
    }
    update();
}

void TVelTabSet::layoutTabs(int rightLimit)
{
    m_positions.clear();
    // Tabs are placed from x 5 and only whole tabs are kept. With widths 50, 60, 70 and limit 180,
    // ends fall at 55, 115 and then 185, so 2 tabs show.
    int x = 5;
    for (int i = m_first; i < count(); ++i) {
        const int w = tabWidth(i);
        if (x + w > rightLimit)
            break;
        m_positions.emplace_back(x, w);
        x += w;
    }
    m_visibleTabs = static_cast<int>(m_positions.size());
}

void TVelTabSet::arrange()
{
    // A first pass at full width shows whether the tabs overflow; the scroller's width is only
    // reserved once it is shown.
    layoutTabs(width() - 5);
    m_scroller->move(width() - m_scroller->width() - 2, (height() - m_scroller->height()) / 2);
    // ScrollChangeTab always shows the scroller, with one step per tab. AutoScroll shows it only
    // when tabs overflow or are already scrolled, with a range of count less the visible tabs.
    if (ScrollChangeTab) {
        layoutTabs(width() - 5 - m_scroller->width());
        m_scroller->setRange(0, std::max(0, count() - 1));
        m_scroller->show();
    } else if (AutoScroll && (m_visibleTabs < count() || m_first > 0)) {
        layoutTabs(width() - 5 - m_scroller->width());
        m_scroller->setRange(0, std::max(0, count() - m_visibleTabs));
        m_scroller->show();
    } else {
        m_scroller->hide();
    }
    // OnClick is detached while the scroller is set to m_first, so syncing does not feed back into
    // m_first, the selection or OnScrollClick.
    if (m_scroller->isVisible() && m_scroller->Position() != m_first) {
        auto click = std::move(m_scroller->OnClick);
        m_scroller->setPosition(m_first);
        m_scroller->OnClick = std::move(click);
    }
}

void TVelTabSet::scrollSelectedIntoView()
{
    if (m_tabIndex < 0)
        return;
    arrange();
    // A selection left of the view becomes the first tab. One right of it becomes the last tab,
    // with earlier tabs added while they fit in the width less both 5-pixel margins and the
    // scroller. m_positions catches up at the next arrange.
    if (m_tabIndex < m_first) {
        m_first = m_tabIndex;
    } else if (m_tabIndex >= m_first + m_visibleTabs) {
        const int limit = width() - 5 - m_scroller->width() - 5;
        int first = m_tabIndex;
        int used = tabWidth(first);
        while (first > 0 && used + tabWidth(first - 1) <= limit) {
            --first;
            used += tabWidth(first);
        }
        m_first = first;
    }
}

void TVelTabSet::resizeEvent(QResizeEvent*)
{
    // Counts how many tabs from the first fit without the scroller. If all fit, m_first becomes 0;
    // if more fit than now show, m_first moves back so the last n tabs show. With 5 tabs, n 3 and
    // 2 visible, m_first becomes 2.
    if (count() > 1) {
        int x = 5, n = 0;
        for (int i = 0; i < count(); ++i) {
            x += tabWidth(i);
            if (x > width() - 5)
                break;
            ++n;
        }
        if (n == count() || n > m_visibleTabs || m_tabIndex == count())
            m_first = count() - n;
    }
    scrollSelectedIntoView();
    update();
}

void TVelTabSet::paintEvent(QPaintEvent*)
{
    QPainter p(this);
    // Layout is redone on every paint so positions follow the current size and scroll state.
    arrange();
    const TabColours c = tabColours();
    const int tabHeight = height() - 2;
    p.fillRect(rect(), gui::toQColor(kBtnFace));
    // dir is the step away from the base line: +1 when tabs hang from the top, -1 when they stand
    // on the bottom.
    const bool top = Orientation == 0;
    const int baseY = top ? 0 : height() - 1;
    const int dir = top ? 1 : -1;
    p.setPen(gui::toQColor(c.base));
    p.drawLine(0, baseY, width(), baseY);
    // SoftTop adds two blended lines under the base line on hi-colour displays, or one grey line
    // otherwise.
    if (SoftTop) {
        p.setPen(gui::IsHiColorDisplay ? gui::toQColor(BlendColors(c.base, kBtnFace, 40))
                                       : QColor(192, 192, 192));
        p.drawLine(0, baseY + dir, width(), baseY + dir);
        if (gui::IsHiColorDisplay) {
            p.setPen(gui::toQColor(BlendColors(c.base, kBtnFace, 20)));
            p.drawLine(0, baseY + 2 * dir, width(), baseY + 2 * dir);
        }
    }
    // Unselected tabs first, the selected one over them.
    static const uint8_t topLeft[9] = { 30, 80, 200, 80, 200, 60, 200, 60, 0 };
    static const uint8_t topRight[9] = { 200, 80, 30, 60, 200, 80, 0, 60, 200 };
    static const uint8_t bottomLeft[9] = { 200, 60, 0, 80, 200, 60, 30, 80, 200 };
    static const uint8_t bottomRight[9] = { 0, 60, 200, 60, 200, 80, 200, 80, 30 };
    auto drawTab = [&](int i, bool selected) {
        // Only called for visible tabs, whose positions sit at their offset from m_first.
        const auto [start, w] = m_positions[static_cast<std::size_t>(i - m_first)];
        const QRect r
            = TabRectFor(start, w, selected, i == count() - 1, tabHeight, Orientation, height());
        const Color face = selected ? c.selectedFace : c.face;
        const Color frame = selected ? c.base : c.frame;
        // The selected tab covers the sides of its neighbours.
        const bool leftSide = selected || i != m_tabIndex + 1;
        const bool rightSide = selected || i != m_tabIndex - 1;
        const int l = r.x(), rr = r.x() + r.width() - 1;
        // nearY is the row at the base line; farY is the tab's outer edge.
        const int nearY = top ? r.y() : r.y() + r.height() - 1;
        const int farY = top ? r.y() + r.height() - 1 : r.y();
        // from and to may come in either order because bottom tabs run upward.
        auto column = [&](int x, int from, int to, Color colour) {
            gui::fillSolid(p, QRect(x, std::min(from, to), 1, std::abs(to - from) + 1), colour);
        };
        auto row = [&](int y, int from, int to, Color colour) {
            if (to >= from)
                gui::fillSolid(p, QRect(from, y, to - from + 1, 1), colour);
        };
        gui::fillSolid(p, r, face);
        if (gui::IsHiColorDisplay) {
            // Side columns stop 3 rows short of the far edge; the 3 x 3 alpha patterns fill the
            // corners, starting two rows in from farY for top tabs.
            const int sideEnd = farY - 3 * dir;
            if (leftSide) {
                column(l + 1, nearY, farY - dir, BlendColors(frame, face, 25));
                column(l + 2, nearY, farY - dir, BlendColors(frame, face, 15));
            }
            if (rightSide) {
                column(rr - 1, nearY, farY - dir, BlendColors(frame, face, 25));
                column(rr - 2, nearY, farY - dir, BlendColors(frame, face, 15));
            }
            if (selected) {
                // The side columns run from the accent at the far edge to
                // the frame at the base line.
                const Color far = BlendColors(c.accent, frame, 80);
                const QRect leftColumn(
                    l, std::min(nearY, sideEnd), 1, std::abs(sideEnd - nearY) + 1);
                const QRect rightColumn(rr, leftColumn.y(), 1, leftColumn.height());
                for (const QRect& col : { leftColumn, rightColumn })
                    gui::FillGradient(p, col, top ? far : frame, top ? frame : far, 1);
            } else {
                if (leftSide)
                    column(l, nearY, sideEnd, frame);
                if (rightSide)
                    column(rr, nearY, sideEnd, frame);
            }
            const Color edge = selected ? c.accent : frame;
            row(farY, l + 3, rr - 3, edge);
            if (leftSide)
                gui::DrawAlphaPattern(
                    p, l, top ? farY - 2 : farY, edge, top ? bottomLeft : topLeft);
            if (rightSide)
                gui::DrawAlphaPattern(
                    p, rr - 2, top ? farY - 2 : farY, edge, top ? bottomRight : topRight);
            // The selected tab gets two accent-tinted rows inside its far edge.
            if (selected) {
                row(farY - dir, l + 1, rr - 1, BlendColors(c.accent, face, 75));
                row(farY - 2 * dir, l + 2, rr - 2, BlendColors(c.accent, face, 40));
            }
        } else {
            // Without hi-colour, plain frame lines. A selected tab doubles its far edge in the
            // accent and sets its two far corner pixels to grey.
            if (leftSide)
                column(l, nearY, farY, frame);
            if (rightSide)
                column(rr, nearY, farY, frame);
            row(farY, l, rr, frame);
            if (selected) {
                row(farY, l, rr, c.accent);
                row(farY - dir, l + 1, rr - 1, c.accent);
                gui::fillSolid(p, QRect(l, farY, 1, 1), rgbColor(192, 192, 192));
                gui::fillSolid(p, QRect(rr, farY, 1, 1), rgbColor(192, 192, 192));
            }
        }
        // The image (hot images for the selected tab) and the caption,
        // single-line with "&" shown as it stands.
        p.setPen(Qt::black);
        const QFontMetrics fm(font());
        // Top tabs centre the text in tabHeight, and unselected top tabs move up one more; bottom
        // tabs centre it in their own rectangle.
        int ty
            = top ? tabHeight / 2 - fm.height() / 2 - 1 : r.top() + (r.height() - fm.height()) / 2;
        if (!selected && top)
            ty -= 1;
        // The hot list is used only for the selected tab, and only when one is set.
        const TImageList* list = selected && m_hotImages ? m_hotImages.data() : m_images.data();
        const int image = TabImageIndex(Indexes, i);
        const QRect textRow(r.left(), std::max(0, ty) + 1, r.width(), fm.height());
        // The image sits 5 pixels in and is centred vertically, with the caption left-aligned 2
        // pixels after it; without an image the caption is centred.
        if (list && image >= 0) {
            list->Draw(p, r.left() + 5, r.top() + (r.height() - list->Height()) / 2, image);
            const int x = r.left() + 5 + list->Width() + 2;
            p.drawText(QRect(x, textRow.y(), r.right() - x, textRow.height()),
                Qt::AlignLeft | Qt::TextSingleLine, m_tabs[i]);
        } else {
            p.drawText(textRow, Qt::AlignHCenter | Qt::TextSingleLine, m_tabs[i]);
        }
    };
    // The selected tab is drawn last so its wider rectangle covers its neighbours, and only when
    // it is in view.
    for (int i = m_first; i < m_first + m_visibleTabs; ++i)
        if (i != m_tabIndex)
            drawTab(i, false);
    if (m_tabIndex >= m_first && m_tabIndex < m_first + m_visibleTabs)
        drawTab(m_tabIndex, true);
}

int TVelTabSet::tabAt(int x, int y) const
{
    const int tabHeight = height() - 2;
    // Points outside the tab band are misses. Both ends of each span count, so the pixel two tabs
    // share goes to the earlier tab. The spans are those left by the last arrange.
    if (Orientation == 0 ? y > tabHeight : y < height() - tabHeight)
        return -1;
    for (std::size_t k = 0; k < m_positions.size(); ++k)
        if (x >= m_positions[k].first && x <= m_positions[k].first + m_positions[k].second)
            return m_first + static_cast<int>(k);
    return -1;
}

void TVelTabSet::mousePressEvent(QMouseEvent* event)
{
    gui::guarded([&] {
        // Only the left button selects, and through setTabIndex, so OnChange can still refuse.
        if (event->button() != Qt::LeftButton)
            return;
        const int tab = tabAt(
            static_cast<int>(event->position().x()), static_cast<int>(event->position().y()));
        if (tab >= 0)
            setTabIndex(tab);
    });
}

void TVelTabSet::mouseMoveEvent(QMouseEvent* event)
{
    const int tab
        = tabAt(static_cast<int>(event->position().x()), static_cast<int>(event->position().y()));
    // The tooltip changes only when the hovered tab changes; hiding the shown text keeps the old
    // hint from lingering.
    if (tab == m_hintTab)
        return;
    m_hintTab = tab;
    QToolTip::hideText();
    // Hints are matched to tabs by index and trimmed; tabs without a hint, or a miss, clear the
    // tooltip.
    setToolTip(tab >= 0 && tab < TabHints.size() ? TabHints[tab].trimmed() : QString());
}

void TVelTabSet::enterEvent(QEnterEvent* event)
{
    QWidget::enterEvent(event);
    // OnMouseEnter runs after the base class has handled the event.
    gui::guarded([&] {
        if (OnMouseEnter)
            OnMouseEnter();
    });
}

void TVelTabSet::leaveEvent(QEvent* event)
{
    QWidget::leaveEvent(event);
    // OnMouseLeave, likewise, runs after the base class.
    gui::guarded([&] {
        if (OnMouseLeave)
            OnMouseLeave();
    });
}

} // namespace omx::designer
