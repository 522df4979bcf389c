/*
 * Paints check box and radio button faces and lays out a group of radio buttons. CheckControlCore
 * builds each face as an image: it fills the widget in the back colour, draws a 13-pixel glyph
 * centred on the widget's height, and writes the caption from x 16. TVelCheckBox and
 * TVelRadioButton paint that image in paintEvent, set the mouse-inside flag on enter and leave for
 * the hot colours, and resize on caption or font changes when auto size is on. TVelRadioGroup
 * keeps one button per item string, and its item index alone decides which button is checked; the
 * updating flag makes buttonClicked ignore clicks while checks are being set.
 */
#include "gui/check_controls.h"

#include "gui/control_face_p.h"
#include "gui/theme_utils.h"

#include <QEvent>
#include <QPainter>
#include <QPainterPath>

#include <algorithm>

namespace omx::gui
{

namespace
{

// Side of the glyph square. The face places it at h / 2 - 6, so it centres on the height: for h =
// 17 it covers rows 2 to 14, with row 8 in the middle.
constexpr int kGlyphSize = 13;
// The caption starts three pixels past the glyph's right edge.
constexpr int kCaptionLeft = 16;
constexpr int kTextFlags = Qt::TextShowMnemonic | Qt::TextExpandTabs;

// Colours of the styled glyph: frame and mark by state.
struct GlyphColors {
    Color frame;
    Color fill;
    Color mark;
};

// Disabled is tested before hot, so a disabled control never shows hot colours. The fill is white
// in every state.
GlyphColors glyphColors(const CheckFaceState& state)
{
    if (!state.enabled)
        return { rgbColor(204, 204, 204), rgbColor(255, 255, 255), rgbColor(204, 204, 204) };
    if (state.hot)
        return { rgbColor(0, 120, 215), rgbColor(255, 255, 255), rgbColor(0, 120, 215) };
    return { rgbColor(51, 51, 51), rgbColor(255, 255, 255), rgbColor(0, 0, 0) };
}

void drawCheckGlyph(QPainter& painter, const QRect& box, const CheckFaceState& state)
{
    const GlyphColors c = glyphColors(state);
    fillSolid(painter, box, c.fill);
    rectangleOutline(painter, box, c.frame);
    const int x = box.x(), y = box.y();
    // The grayed (partly checked) mark is a solid 7x7 square inset three pixels from each side.
    if (state.mark == CheckFaceState::Grayed) {
        fillSolid(painter, QRect(x + 3, y + 3, 7, 7), c.mark);
    } else if (state.mark == CheckFaceState::Checked) {
        // A tick two pixels thick: down from (3, 5) to (5, 7), up to (9, 3).
        for (int i = 0; i <= 2; ++i)
            fillSolid(painter, QRect(x + 3 + i, y + 5 + i, 1, 2), c.mark);
        // The rising arm starts at column 6 so that column 5, the tick's lowest column, is drawn
        // only once; i = 4 reaches column 9 at row 3.
        for (int i = 1; i <= 4; ++i)
            fillSolid(painter, QRect(x + 5 + i, y + 7 - i, 1, 2), c.mark);
    }
}

// The outline is inset half a pixel so the antialiased one-pixel line falls inside the box. The
// 3.5 inset leaves a dot about six pixels across, drawn for the grayed mark as well as the checked
// one. save and restore keep the pen, brush and hint from carrying over to the caption.
void drawRadioGlyph(QPainter& painter, const QRect& box, const CheckFaceState& state)
{
    const GlyphColors c = glyphColors(state);
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing, true);
    painter.setPen(QPen(toQColor(c.frame), 1));
    painter.setBrush(toQColor(c.fill));
    painter.drawEllipse(QRectF(box).adjusted(0.5, 0.5, -0.5, -0.5));
    if (state.mark != CheckFaceState::Unchecked) {
        painter.setPen(Qt::NoPen);
        painter.setBrush(toQColor(c.mark));
        painter.drawEllipse(QRectF(box).adjusted(3.5, 3.5, -3.5, -3.5));
    }
    painter.restore();
}

// Any state other than checked or partly checked shows as unchecked.
CheckFaceState::Mark markOf(Qt::CheckState state)
{
    switch (state) {
    case Qt::Checked:
        return CheckFaceState::Checked;
    case Qt::PartiallyChecked:
        return CheckFaceState::Grayed;
    default:
        return CheckFaceState::Unchecked;
    }
}

} // namespace

namespace detail
{

// An empty caption or a lone "&" is measured as a space, so the height still follows the font. An
// empty caption adds no width; any other caption adds its width plus 3.
QSize CheckControlCore::autoSizeFor(const QWidget& widget, const QString& caption)
{
    const QString measured = caption.isEmpty() || caption == "&" ? QStringLiteral(" ") : caption;
    const QSize text = captionSize(widget.fontMetrics(), measured);
    const int textWidth = caption.isEmpty() ? 0 : text.width() + 3;
    return QSize(MenuCheckMarkWidth + textWidth, text.height() + 2);
}

QImage CheckControlCore::paintFace(
    const QWidget& widget, const QString& caption, bool radio, CheckFaceState::Mark mark) const
{
    QImage face = newFace(widget);
    QPainter painter(&face);
    const int h = widget.height();
    fillSolid(painter, QRect(0, 0, widget.width(), h), m_color);

    CheckFaceState state;
    state.mark = mark;
    state.enabled = widget.isEnabled();
    state.hot = state.enabled && m_mouseInside;
    // Top of the glyph, centred vertically as worked out for kGlyphSize.
    const QRect box(0, h / 2 - 6, kGlyphSize, kGlyphSize);
    if (radio)
        drawRadioGlyph(painter, box, state);
    else
        drawCheckGlyph(painter, box, state);

    if (!caption.isEmpty()) {
        painter.setFont(widget.font());
        painter.setPen(toQColor(state.enabled ? m_fontColor : clGrayText));
        const int textHeight = widget.fontMetrics().height();
        // The text box is one font height tall, centred on the widget, and never negative in
        // width. TextDontClip lets a long caption run past it.
        const QRect textRect(kCaptionLeft, h / 2 - textHeight / 2,
            std::max(0, widget.width() - kCaptionLeft), textHeight);
        painter.drawText(textRect,
            kTextFlags | Qt::TextSingleLine | Qt::AlignLeft | Qt::AlignTop | Qt::TextDontClip,
            caption);
    }
    return face;
}

} // namespace detail

// ---- TVelCheckBox ----

TVelCheckBox::TVelCheckBox(QWidget* parent)
    : QCheckBox(parent)
{
    // The face image covers the whole widget, background included, so Qt need not clear the widget
    // before painting.
    setAttribute(Qt::WA_OpaquePaintEvent);
    adjustSize();
}

void TVelCheckBox::setCaption(const std::string& caption)
{
    setText(QString::fromStdString(caption));
    adjustSize();
    update();
}

void TVelCheckBox::setAutoSize(bool on)
{
    m_autoSize = on;
    adjustSize();
}

void TVelCheckBox::setColor(Color color)
{
    m_color = color;
    update();
}

void TVelCheckBox::setFontColor(Color color)
{
    m_fontColor = color;
    update();
}

// Resizes only when auto size is on; otherwise the size set from outside stays.
void TVelCheckBox::adjustSize()
{
    if (m_autoSize)
        resize(autoSizeFor(*this, text()));
}

CheckFaceState TVelCheckBox::faceState() const
{
    // The tristate check state maps through markOf, so a partly checked box shows the grayed
    // square.
    return { markOf(checkState()), isEnabled(), isEnabled() && m_mouseInside };
}

QImage TVelCheckBox::renderFace() const
{
    return paintFace(*this, text(), false, markOf(checkState()));
}

void TVelCheckBox::paintEvent(QPaintEvent*)
{
    QPainter(this).drawImage(0, 0, renderFace());
}

void TVelCheckBox::enterEvent(QEnterEvent* event)
{
    QCheckBox::enterEvent(event);
    m_mouseInside = true;
    update();
}

void TVelCheckBox::leaveEvent(QEvent* event)
{
    QCheckBox::leaveEvent(event);
    m_mouseInside = false;
    update();
}

void TVelCheckBox::changeEvent(QEvent* event)
{
    QCheckBox::changeEvent(event);
    if (event->type() == QEvent::FontChange)
        adjustSize();
}

// The whole widget takes clicks, caption and gaps included.
bool TVelCheckBox::hitButton(const QPoint& pos) const
{
    return rect().contains(pos);
}

// ---- TVelRadioButton ----

TVelRadioButton::TVelRadioButton(QWidget* parent)
    : QRadioButton(parent)
{
    setAttribute(Qt::WA_OpaquePaintEvent);
    adjustSize();
}

void TVelRadioButton::setCaption(const std::string& caption)
{
    setText(QString::fromStdString(caption));
    adjustSize();
    update();
}

void TVelRadioButton::setAutoSize(bool on)
{
    m_autoSize = on;
    adjustSize();
}

void TVelRadioButton::setColor(Color color)
{
    m_color = color;
    update();
}

void TVelRadioButton::setFontColor(Color color)
{
    m_fontColor = color;
    update();
}

void TVelRadioButton::adjustSize()
{
    if (m_autoSize)
        resize(autoSizeFor(*this, text()));
}

CheckFaceState TVelRadioButton::faceState() const
{
    // A radio button has two states only, so it never shows the grayed mark.
    return { isChecked() ? CheckFaceState::Checked : CheckFaceState::Unchecked, isEnabled(),
        isEnabled() && m_mouseInside };
}

QImage TVelRadioButton::renderFace() const
{
    return paintFace(*this, text(), true, faceState().mark);
}

void TVelRadioButton::paintEvent(QPaintEvent*)
{
    QPainter(this).drawImage(0, 0, renderFace());
}

void TVelRadioButton::enterEvent(QEnterEvent* event)
{
    QRadioButton::enterEvent(event);
    m_mouseInside = true;
    update();
}

void TVelRadioButton::leaveEvent(QEvent* event)
{
    QRadioButton::leaveEvent(event);
    m_mouseInside = false;
    update();
}

void TVelRadioButton::changeEvent(QEvent* event)
{
    QRadioButton::changeEvent(event);
    if (event->type() == QEvent::FontChange)
        adjustSize();
}

bool TVelRadioButton::hitButton(const QPoint& pos) const
{
    return rect().contains(pos);
}

// ---- TVelRadioGroup ----

TVelRadioGroup::TVelRadioGroup(QWidget* parent)
    : QWidget(parent)
{
    setAttribute(Qt::WA_OpaquePaintEvent);
}

TVelRadioGroup::~TVelRadioGroup() = default;

void TVelRadioGroup::setColumns(int columns)
{
    // Out-of-range counts are clamped to 1..16; an unchanged count skips the relayout.
    columns = std::clamp(columns, 1, 16);
    if (columns == m_columns)
        return;
    m_columns = columns;
    arrangeButtons();
    update();
}

void TVelRadioGroup::setItemIndex(int index)
{
    // -1 means no item is checked; larger indices are clamped to the last button.
    index = std::clamp(index, -1, buttonCount() - 1);
    if (index == m_itemIndex)
        return;
    // The previous flag is restored rather than cleared, so a call made while the flag is already
    // raised leaves it raised.
    const bool wasUpdating = m_updating;
    m_updating = true;
    if (m_itemIndex >= 0)
        m_buttons[size_t(m_itemIndex)]->setChecked(false);
    m_itemIndex = index;
    if (index >= 0)
        m_buttons[size_t(index)]->setChecked(true);
    m_updating = wasUpdating;
}

void TVelRadioGroup::setItems(const std::vector<std::string>& items)
{
    m_items = items;
    itemsChanged();
}

void TVelRadioGroup::addItem(const std::string& item)
{
    m_items.push_back(item);
    itemsChanged();
}

void TVelRadioGroup::deleteItem(int index)
{
    if (index < 0 || index >= int(m_items.size()))
        return;
    m_items.erase(m_items.begin() + index);
    itemsChanged();
}

void TVelRadioGroup::setColor(Color color)
{
    m_color = color;
    update();
}

QRadioButton* TVelRadioGroup::button(int index) const
{
    return index >= 0 && index < buttonCount() ? m_buttons[size_t(index)] : nullptr;
}

void TVelRadioGroup::itemsChanged()
{
    // Keeps the index within the new list; an empty list leaves it at -1.
    if (m_itemIndex >= int(m_items.size()))
        m_itemIndex = int(m_items.size()) - 1;
    updateButtons();
}

void TVelRadioGroup::updateButtons()
{
    // New buttons stay hidden until arrangeButtons places them. They are not auto-exclusive, so
    // only the group decides which one is checked. Surplus buttons are deleted from the back, and
    // every check is reset from the item index.
    m_updating = true;
    while (m_buttons.size() < m_items.size()) {
        auto* button = new QRadioButton(this);
        button->hide();
        button->setAutoExclusive(false);
        button->setEnabled(isEnabled());
        connect(button, &QAbstractButton::clicked, this, [this, button] { buttonClicked(button); });
        m_buttons.push_back(button);
    }
    while (m_buttons.size() > m_items.size()) {
        delete m_buttons.back();
        m_buttons.pop_back();
    }
    for (size_t i = 0; i < m_buttons.size(); ++i) {
        m_buttons[i]->setText(QString::fromStdString(m_items[i]));
        m_buttons[i]->setChecked(int(i) == m_itemIndex);
    }
    m_updating = false;
    arrangeButtons();
    update();
}

void TVelRadioGroup::arrangeButtons()
{
    if (m_buttons.empty())
        return;
    const int count = buttonCount();
    // Buttons fill columns top to bottom. For 5 items in 2 columns, rows is 3 and item 4 sits in
    // column 1, row 1. Integer division can leave unused pixels at the right and bottom.
    const int rows = (count + m_columns - 1) / m_columns;
    const int columnWidth = width() / m_columns;
    const int rowHeight = height() / rows;
    for (int i = 0; i < count; ++i) {
        int x = (i / rows) * columnWidth;
        // Right to left mirrors each column's x within the group.
        if (layoutDirection() == Qt::RightToLeft)
            x = width() - x - columnWidth;
        m_buttons[size_t(i)]->setGeometry(x, (i % rows) * rowHeight, columnWidth, rowHeight);
        m_buttons[size_t(i)]->show();
    }
}

// Ignores clicks while checks are being set and clicks from buttons the group does not hold.
void TVelRadioGroup::buttonClicked(QRadioButton* button)
{
    if (m_updating)
        return;
    const auto it = std::find(m_buttons.begin(), m_buttons.end(), button);
    if (it == m_buttons.end())
        return;
    if (!CanModify()) {
        // Undo the button's own toggle: only the group decides.
        button->setChecked(int(it - m_buttons.begin()) == m_itemIndex);
        return;
    }
    setItemIndex(int(it - m_buttons.begin()));
    // A click on the checked button leaves it checked.
    button->setChecked(true);
    // OnClick runs only after CanModify allowed the change.
    if (OnClick)
        OnClick();
}

void TVelRadioGroup::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    // The group paints only its background; the buttons paint themselves.
    fillSolid(painter, rect(), m_color);
}

void TVelRadioGroup::resizeEvent(QResizeEvent* event)
{
    QWidget::resizeEvent(event);
    arrangeButtons();
}

void TVelRadioGroup::changeEvent(QEvent* event)
{
    QWidget::changeEvent(event);
    // A font change relays the buttons out; an enabled change is passed on to each button.
    if (event->type() == QEvent::FontChange)
        arrangeButtons();
    else if (event->type() == QEvent::EnabledChange)
        for (QRadioButton* button : m_buttons)
            button->setEnabled(isEnabled());
}

} // namespace omx::gui
