/*
 * Custom item drawing for the combo box and the list box. Both install ItemDelegate, whose
 * callback reads the owner's settings into an ItemLook at each paint and size query, so a setter
 * only stores its value and repaints. The delegate fills the item's background and then either
 * calls the owner's OnDrawItem, with the painter already holding the item's colours, or draws the
 * display text itself. It adds a dotted focus outline on request. The list also erases the area
 * below its last item before the base paint, derives its item height from its font, and reports
 * the mouse entering and leaving.
 */
#include "gui/list_controls.h"

#include "gui/control_face_p.h"
#include "gui/theme_utils.h"

#include <QAbstractItemView>
#include <QEvent>
#include <QPainter>
#include <QScrollBar>
#include <QStyledItemDelegate>

#include <algorithm>
#include <cmath>
#include <cstdlib>

namespace omx::gui
{

namespace
{

// What the item drawing asks of its control.
struct ItemLook {
    bool showSelection = true;
    bool focusRect = false;
    int itemHeight = 0; // 0: the style's height
    Color color = clWindow;
    // Points at the owner's OnDrawItem member, so a handler assigned after construction is still
    // seen; an empty function falls back to plain text.
    const TDrawItemEvent* drawItem = nullptr;
};

class ItemDelegate : public QStyledItemDelegate
{
public:
    ItemDelegate(std::function<ItemLook()> look, QObject* parent)
        : QStyledItemDelegate(parent)
        , m_look(std::move(look))
    {
    }

    void paint(QPainter* painter, const QStyleOptionViewItem& option,
        const QModelIndex& index) const override
    {
        // Asked anew for each item, so setter changes take effect at the next repaint without a
        // new delegate.
        const ItemLook look = m_look();
        const bool selected = option.state & QStyle::State_Selected;
        // With ShowSelection off, a selected item is drawn like any other but still reaches
        // OnDrawItem with selected true.
        const bool highlight = selected && look.showSelection;
        const QRect r = option.rect;
        painter->save();
        fillSolid(*painter, r, highlight ? clHighlight : look.color);
        // Pen and brush are set before the callback so a handler that only draws text or shapes
        // uses the item's colours.
        painter->setPen(toQColor(highlight ? clHighlightText : clWindowText));
        painter->setBrush(toQColor(highlight ? clHighlight : look.color));
        painter->setFont(option.font);
        if (look.drawItem && *look.drawItem)
            (*look.drawItem)(*painter, index.row(), r, selected);
        else
            painter->drawText(r.adjusted(2, 0, 0, 0),
                Qt::AlignLeft | Qt::AlignTop | Qt::TextSingleLine,
                index.data(Qt::DisplayRole).toString());
        if (look.focusRect && (option.state & QStyle::State_HasFocus))
            drawFocusRect(*painter, r);
        painter->restore();
    }

    QSize sizeHint(const QStyleOptionViewItem& option, const QModelIndex& index) const override
    {
        QSize size = QStyledItemDelegate::sizeHint(option, index);
        // An itemHeight of 0 keeps the style's height; the combo's look never sets one.
        if (const int h = m_look().itemHeight; h > 0)
            size.setHeight(h);
        return size;
    }

private:
    // A dotted outline: every other pixel, as the system's focus rectangle.
    static void drawFocusRect(QPainter& painter, const QRect& r)
    {
        // right and bottom are the last pixels inside r. Example: x 0, width 10 gives right 9,
        // with dots at 0, 2, 4, 6, 8 on the top row and the column at 9 drawn by the second loop.
        const int right = r.x() + r.width() - 1, bottom = r.y() + r.height() - 1;
        for (int x = r.x(); x <= right; x += 2) {
            fillSolid(painter, QRect(x, r.y(), 1, 1), clBlack);
            fillSolid(painter, QRect(x, bottom, 1, 1), clBlack);
        }
        for (int y = r.y(); y <= bottom; y += 2) {
            fillSolid(painter, QRect(r.x(), y, 1, 1), clBlack);
            fillSolid(painter, QRect(right, y, 1, 1), clBlack);
        }
    }

    std::function<ItemLook()> m_look;
};

} // namespace

// ---- TTessaryCombo ----

TTessaryCombo::TTessaryCombo(QWidget* parent)
    : QComboBox(parent)
{
    setMaxVisibleItems(8);
}

void TTessaryCombo::showPopup()
{
    // Setting the delegate makes the list view and its popup window; a combo
    // box that is never opened (most of a dialog's) does without them.
    if (!m_itemDrawing) {
        m_itemDrawing = true;
        setItemDelegate(new ItemDelegate(
            [this] {
                ItemLook look;
                look.drawItem = &OnDrawItem;
                return look;
            },
            this));
    }
    QComboBox::showPopup();
}

void TTessaryCombo::setItems(const std::vector<std::string>& items)
{
    clear();
    for (const std::string& item : items)
        addItem(QString::fromStdString(item));
    // Adding to an empty QComboBox selects the first item; this undoes that so nothing is chosen.
    setCurrentIndex(-1);
}

std::vector<std::string> TTessaryCombo::Items() const
{
    std::vector<std::string> items;
    for (int i = 0; i < count(); ++i)
        items.push_back(itemText(i).toStdString());
    return items;
}

void TTessaryCombo::setItemIndex(int index)
{
    // With 3 items, 7 becomes 2 and -5 becomes -1. With none, both bounds are -1, so any index
    // gives -1.
    setCurrentIndex(std::clamp(index, -1, count() - 1));
}

// ---- TTessaryList ----

TTessaryList::TTessaryList(QWidget* parent)
    : QListWidget(parent)
{
    // Per-item scrolling makes the scroll bar's value an item index, which TopIndex returns
    // directly.
    setVerticalScrollMode(QAbstractItemView::ScrollPerItem);
    setUniformItemSizes(true);
    viewport()->setAutoFillBackground(false);
    // The viewport is not cleared by Qt; paintEvent erases the space below the items and the
    // delegate fills each item.
    viewport()->setAttribute(Qt::WA_OpaquePaintEvent);
    setItemDelegate(new ItemDelegate(
        [this] {
            ItemLook look;
            look.showSelection = m_showSelection;
            // The focus outline is left out while ExtendedDraw is on, whatever ShowFocusRect says.
            look.focusRect = m_showFocusRect && !m_extendedDraw;
            look.itemHeight = m_itemHeight;
            look.color = m_color;
            look.drawItem = &OnDrawItem;
            return look;
        },
        this));
    // Called during construction, so this class's AdjustItemHeight runs even in a derived list.
    AdjustItemHeight();
}

void TTessaryList::setShowSelection(bool on)
{
    m_showSelection = on;
    viewport()->update();
}

void TTessaryList::setShowFocusRect(bool on)
{
    m_showFocusRect = on;
    viewport()->update();
}

void TTessaryList::setExtendedDraw(bool on)
{
    m_extendedDraw = on;
    viewport()->update();
}

void TTessaryList::setColor(Color color)
{
    m_color = color;
    viewport()->update();
}

void TTessaryList::setItems(const std::vector<std::string>& items)
{
    clear();
    for (const std::string& item : items)
        addItem(QString::fromStdString(item));
}

std::vector<std::string> TTessaryList::Items() const
{
    std::vector<std::string> items;
    for (int i = 0; i < count(); ++i)
        items.push_back(item(i)->text().toStdString());
    return items;
}

void TTessaryList::setItemHeight(int height)
{
    // Zero, negative and unchanged heights are ignored, so a font change yielding the same height
    // costs no relayout.
    if (height <= 0 || height == m_itemHeight)
        return;
    m_itemHeight = height;
    // The views cache item sizes: have them asked again.
    doItemsLayout();
    viewport()->update();
}

int TTessaryList::TopIndex() const
{
    return verticalScrollBar()->value();
}

int TTessaryList::ItemHeightFor(int fontHeight, int pointSize)
{
    // Example: 13 pt at 17 px gives 2 x 17 - 13 = 21, rounded down to 20. 8 pt at 11 px gives 14,
    // raised to 18.
    const int h = std::max(18, 2 * std::abs(fontHeight) - std::abs(pointSize));
    return h & ~1;
}

void TTessaryList::AdjustItemHeight()
{
    // The class library's font height: minus the character height in pixels
    // at 96 pixels per inch.
    const QFont f = font();
    int pixels = f.pixelSize();
    int points = 0;
    // Both branches assume 96 pixels per inch whatever the screen: 16 px gives 12 pt, 12 pt gives
    // 16 px.
    if (pixels > 0) {
        points = int(std::lround(pixels * 72.0 / 96.0));
    } else {
        points = int(std::lround(f.pointSizeF()));
        pixels = int(std::lround(f.pointSizeF() * 96.0 / 72.0));
    }
    setItemHeight(ItemHeightFor(-pixels, points));
}

QRect TTessaryList::eraseArea() const
{
    const QRect client = viewport()->rect();
    // fromTop counts the items from the top one to the last. Example: a 100 px viewport with 18 px
    // items shows 5 whole rows. With 8 items from the top nothing is erased; with 3 items the area
    // starts at 54 and is 46 high.
    const int fromTop = count() - TopIndex();
    if (m_itemHeight > 0 && client.height() / m_itemHeight < fromTop)
        return {};
    const int top = client.top() + std::max(0, fromTop) * m_itemHeight;
    return QRect(client.left(), top, client.width(), client.bottom() + 1 - top);
}

void TTessaryList::paintEvent(QPaintEvent* event)
{
    const QRect area = eraseArea();
    if (!area.isEmpty()) {
        QPainter painter(viewport());
        // An owner's eraser replaces the fill in the list's colour for that area only.
        if (OnEraseBknd)
            OnEraseBknd(*this, painter, area);
        else
            fillSolid(painter, area, m_color);
    }
    // The items are painted after the erase, over the viewport.
    QListWidget::paintEvent(event);
}

void TTessaryList::enterEvent(QEnterEvent* event)
{
    QListWidget::enterEvent(event);
    // Not reported while disabled or while some widget holds the mouse grab; m_mouseInside records
    // a reported enter so that only such an enter gets a matching leave.
    if (isEnabled() && !QWidget::mouseGrabber()) {
        m_mouseInside = true;
        if (OnMouseEnter)
            OnMouseEnter();
    }
}

void TTessaryList::leaveEvent(QEvent* event)
{
    QListWidget::leaveEvent(event);
    if (m_mouseInside && isEnabled()) {
        m_mouseInside = false;
        if (OnMouseLeave)
            OnMouseLeave();
    }
}

void TTessaryList::changeEvent(QEvent* event)
{
    QListWidget::changeEvent(event);
    // Re-deriving the height goes through setItemHeight, which relays out only when the height
    // changes.
    if (event->type() == QEvent::FontChange)
        AdjustItemHeight();
}

} // namespace omx::gui
