/*
 * Supplies the option grid's in-place editor and what it draws. Value-text hooks installed once
 * turn option texts into yes/no answers, colours and colour pairs, with white as the fallback.
 * TCustomInplaceEdit is a line edit on the grid's viewport: UpdateContents pulls the current
 * cell's edit style, mask, text, length limit and echo mode from the grid, and edits go back
 * through the grid's SetEditText or CommitEditor. Pick-list styles use a TPopupListbox that is
 * created on first use, loaded through FillPickList, and shown as a separate window below or above
 * the editor. While that list is open, an application-wide event filter closes it on any outside
 * press.
 */
#include "controls/option_grid_editor.h"

#include "base/edit_mask.h"
#include "base/string_table.h"
#include "controls/grid_draw_p.h"
#include "controls/masked_typing.h"
#include "controls/option_grid.h"
#include "gui/guard.h"
#include "gui/theme_utils.h"
#include "gui/vel_utils.h"

#include <QApplication>
#include <QDateTime>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QScreen>
#include <QStyledItemDelegate>

#include <algorithm>
#include <limits>

using namespace omx::gui;

namespace omx::controls
{

// ---- value texts ---------------------------------------------------------------

namespace
{
// A function-local static, so the hooks exist on first use; InstallOptionValueTexts replaces the
// whole set at once.
OptionValueTexts& valueTexts()
{
    static OptionValueTexts texts;
    return texts;
}

// The system metrics are the fixed Windows defaults: a vertical scroll bar
// is 17 pixels wide.
constexpr int kButtonWidth = 17;
// Width of the left strip that holds the check glyph or colour swatch; textArea moves the text
// past it and buttonArea gives it to esBoolean.
constexpr int kCheckAreaWidth = 18;
} // namespace

// Every hook is replaced, so a hook left empty here makes OptionIsYes answer false and the colour
// helpers answer white.
void InstallOptionValueTexts(OptionValueTexts texts)
{
    valueTexts() = std::move(texts);
}

const OptionValueTexts& optionValueTexts()
{
    return valueTexts();
}

// False both when no isYes hook is installed and when the hook rejects the text.
bool OptionIsYes(std::string_view text)
{
    return valueTexts().isYes && valueTexts().isYes(text);
}

// White unless a hook is installed, succeeds and yields a colour other than ColorNone.
Color OptionColor(std::string_view text)
{
    Color color = clWhite;
    if (!valueTexts().textToColor || !valueTexts().textToColor(text, color) || color == ColorNone)
        return clWhite;
    return color;
}

// Both outputs start white and any ColorNone is turned back into white, so callers always get
// drawable colours; the hook is also handed white as both defaults.
void OptionColorPair(std::string_view text, Color& color1, Color& color2)
{
    color1 = clWhite;
    color2 = clWhite;
    if (valueTexts().textToColorPair)
        valueTexts().textToColorPair(text, color1, color2, clWhite, clWhite);
    if (color1 == ColorNone)
        color1 = clWhite;
    if (color2 == ColorNone)
        color2 = clWhite;
}

// Any text not counted as yes becomes the yes text, so an empty or unknown text switches to yes.
std::string SwitchedYesNo(std::string_view text)
{
    return OptionIsYes(text) ? LoadStr(sidNo) : LoadStr(sidYes);
}

int OptionButtonWidth()
{
    // The same width that buttonArea and textArea give to each button.
    return kButtonWidth;
}

// ---- drawing -------------------------------------------------------------------

namespace
{
QRect glyphBox(const QRect& area)
{
    // A 13x13 box 3 pixels in from the left, vertically centred: for an area at top 0 with height
    // 18 the box starts at 0 + 9 - 6 = 3 and covers rows 3 to 15.
    return QRect(area.left() + 3, area.top() + area.height() / 2 - 6, 13, 13);
}
} // namespace

void DrawOptionCheckGlyph(QPainter& p, const QRect& area, bool checked)
{
    const QRect box = glyphBox(area);
    fillSolid(p, box, clWhite);
    rectangleOutline(p, box, ThemeFrameColor);
    if (!checked)
        return;
    // A check mark of three-pixel strokes: down-right, then up-right.
    const Color mark = rgbColor(33, 161, 33);
    const int x0 = box.left() + 3;
    const int y0 = box.top() + 5;
    for (int i = 0; i < 7; ++i) {
        // Each column gets a 1x3 segment: columns 0 to 2 step down from y0 to y0 + 2, and columns
        // 3 to 6 climb from y0 + 1 to y0 - 2.
        const int y = i < 3 ? y0 + i : y0 + 4 - i;
        fillSolid(p, QRect(x0 + i, y, 1, 3), mark);
    }
}

void DrawOptionSwatch(QPainter& p, const QRect& area, Color color1, Color color2)
{
    const QRect box = glyphBox(area);
    // Equal colours give a solid fill; different colours are drawn as a gradient between them.
    if (color1 == color2)
        fillSolid(p, box, color1);
    else
        FillGradient(p, box, color1, color2, 1);
    rectangleOutline(p, box, clBlack);
}

void DrawOptionDropButton(QPainter& p, const QRect& rect, bool enabled, bool pressed)
{
    // esSimple yields an empty button area, so nothing is drawn for it.
    if (rect.isEmpty())
        return;
    DrawThemeButtonFace(p, rect, enabled, pressed, false, false);
    const Color arrow = enabled ? clBlack : ColorToRGB(clGrayText);
    // A pressed face shifts the arrow one pixel right and down.
    const int cx = rect.left() + rect.width() / 2 + (pressed ? 1 : 0);
    const int cy = rect.top() + rect.height() / 2 - 1 + (pressed ? 1 : 0);
    // Four rows 7, 5, 3 and 1 pixels wide, each starting one pixel further right, form a downward
    // triangle centred on cx.
    for (int i = 0; i < 4; ++i)
        fillSolid(p, QRect(cx - 3 + i, cy - 1 + i, 7 - 2 * i, 1), arrow);
}

// ---- TPopupListbox -------------------------------------------------------------

namespace
{
// Draws an item's shown part 2 pixels from the left, vertically centred.
class PickItemDelegate : public QStyledItemDelegate
{
public:
    // The row height is fixed when the delegate is built, from the list's itemHeight, so every row
    // has the same height.
    PickItemDelegate(QObject* parent, int height)
        : QStyledItemDelegate(parent)
        , m_height(height)
    {
    }
    void paint(
        QPainter* p, const QStyleOptionViewItem& option, const QModelIndex& index) const override
    {
        const bool selected = option.state & QStyle::State_Selected;
        const QRect r = option.rect;
        // Fills with the highlight or window colour, then draws only the shown part of the full
        // item text kept under Qt::UserRole.
        p->fillRect(r, toQColor(selected ? clHighlight : clWindow));
        p->setPen(toQColor(selected ? clHighlightText : clWindowText));
        const std::string item = index.data(Qt::UserRole).toString().toStdString();
        const int flags = Qt::AlignVCenter | Qt::TextSingleLine
            | (option.direction == Qt::RightToLeft ? Qt::AlignRight : Qt::AlignLeft);
        p->drawText(r.adjusted(2, 0, -2, 0), flags, QString::fromStdString(PickShownPart(item)));
    }
    QSize sizeHint(const QStyleOptionViewItem& option, const QModelIndex& index) const override
    {
        const QString shown = QString::fromStdString(
            PickShownPart(index.data(Qt::UserRole).toString().toStdString()));
        // Shown-text width plus the 2 pixels of padding on each side that paint uses.
        return QSize(option.fontMetrics.horizontalAdvance(shown) + 4, m_height);
    }

private:
    int m_height;
};
} // namespace

TPopupListbox::TPopupListbox(TCustomInplaceEdit* editor)
    : QListWidget(editor)
    , m_editor(editor)
{
    // A frameless top-level tool window that never takes focus: keyboard focus stays in the
    // editor, which forwards keys to the list from its event().
    setWindowFlags(Qt::Tool | Qt::FramelessWindowHint | Qt::WindowStaysOnTopHint
        | Qt::WindowDoesNotAcceptFocus);
    setAttribute(Qt::WA_ShowWithoutActivating);
    setFocusPolicy(Qt::NoFocus);
    setFrameStyle(QFrame::Box | QFrame::Plain);
    setLineWidth(1);
    setContentsMargins(1, 1, 1, 1);
    setUniformItemSizes(true);
    setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    setFont(editor->font());
    setItemDelegate(new PickItemDelegate(this, itemHeight()));
    // Clock supplies the millisecond time given to the incremental search; it can be replaced.
    Clock = [] { return QDateTime::currentMSecsSinceEpoch(); };
}

int TPopupListbox::itemHeight() const
{
    // Used both for the delegate's row height and for DropDown's list height.
    return fontMetrics().height() + 1;
}

void TPopupListbox::setItemTexts(const std::vector<std::string>& items)
{
    clear();
    for (const auto& text : items) {
        // The shown part is the visible text and the full item goes under UserRole, so itemTexts
        // returns full texts at the same indexes as the rows.
        auto* item = new QListWidgetItem(QString::fromStdString(PickShownPart(text)), this);
        item->setData(Qt::UserRole, QString::fromStdString(text));
    }
}

std::vector<std::string> TPopupListbox::itemTexts() const
{
    std::vector<std::string> texts;
    for (int i = 0; i < count(); ++i)
        texts.push_back(item(i)->data(Qt::UserRole).toString().toStdString());
    return texts;
}

void TPopupListbox::keyPressEvent(QKeyEvent* event)
{
    guarded([&] {
        // Backspace and Escape only restart the typed search.
        if (event->key() == Qt::Key_Backspace || event->key() == Qt::Key_Escape) {
            m_search.Reset();
            return;
        }
        const QString text = event->text();
        if (!text.isEmpty() && text.at(0).unicode() >= 32) {
            // Printable characters feed the incremental search along with the time and the full
            // item texts; a negative result leaves the current row unchanged.
            const int found = m_search.Type(text.toStdString(), Clock(), itemTexts());
            if (found >= 0)
                setCurrentRow(found);
            return;
        }
        // Other keys, such as the arrows, get the list's default navigation.
        QListWidget::keyPressEvent(event);
    });
}

void TPopupListbox::mouseReleaseEvent(QMouseEvent* event)
{
    QListWidget::mouseReleaseEvent(event);
    // Runs after the base handler so the click has already set the current row; a release inside
    // the list accepts that row, one outside just closes.
    guarded([&] { m_editor->CloseUp(rect().contains(event->position().toPoint())); });
}

// ---- TCustomInplaceEdit --------------------------------------------------------

TCustomInplaceEdit::TCustomInplaceEdit(TTessaryPropertyGrid& grid)
    : QLineEdit(grid.viewport())
    , m_grid(grid)
{
    setFrame(false);
    // Mouse tracking lets mouseMoveEvent switch the cursor over the button area without a button
    // held.
    setMouseTracking(true);
    hide();
}

TCustomInplaceEdit::~TCustomInplaceEdit()
{
    // Removes the application filter in case the editor is destroyed while its list is open.
    qApp->removeEventFilter(this);
}

TPopupListbox& TCustomInplaceEdit::pickList()
{
    // Created on first pick-list use and owned by the editor for the rest of its life.
    if (!m_pickList)
        m_pickList = std::make_unique<TPopupListbox>(this);
    return *m_pickList;
}

void TCustomInplaceEdit::UpdateContents()
{
    // Any open list is closed without accepting, and the loaded flag is cleared so the next drop
    // asks for items again.
    CloseUp(false);
    m_activeList = nullptr;
    m_pickListLoaded = false;
    const int col = m_grid.Col();
    const int row = m_grid.Row();
    // The style is read first because buttonArea, textArea and the later applyTextArea all depend
    // on it.
    m_editStyle = m_grid.EditStyleFor(col, row);
    if (m_editStyle == esPickList)
        m_activeList = &pickList();
    m_editMask = m_grid.GetEditMask(col, row);
    std::string text = m_grid.GetEditText(col, row);
    const int limit = m_grid.GetEditLimit();
    // A limit of 0 or less means no length limit.
    setMaxLength(limit > 0 ? limit : std::numeric_limits<int>::max());
    setEchoMode(m_grid.EditSecret() ? QLineEdit::Password : QLineEdit::Normal);
    if (!m_editMask.empty())
        text = EditMask(m_editMask).FormatText(text);
    setText(QString::fromStdString(text));
    if (m_editStyle == esBoolean || m_editStyle == esColor || m_editStyle == esGradient)
        m_lastPaintedText = text;
    applyTextArea();
    update();
}

std::string TCustomInplaceEdit::valueText() const
{
    const std::string edited = text().toStdString();
    // With a mask, the mask's formatting is stripped to get the value; without one, the text is
    // returned as typed.
    return m_editMask.empty() ? edited : EditMask(m_editMask).ValueOf(edited);
}

void TCustomInplaceEdit::checkMask()
{
    // Unmasked editors skip the check.
    if (!m_editMask.empty())
        CheckMaskedText(EditMask(m_editMask), *this);
}

// Example: at width 120, esGradient gives QRect(86, 0, 34, h), two 17-pixel buttons at the right;
// esBoolean gives the 18-pixel left strip; esSimple gives an empty rectangle.
QRect TCustomInplaceEdit::buttonArea() const
{
    const int w = width();
    const int h = height();
    switch (m_editStyle) {
    case esEllipsis:
    case esPickList:
    case esColor:
    case esFont:
    case esCustom:
        return QRect(w - kButtonWidth, 0, kButtonWidth, h);
    case esGradient:
        return QRect(w - 2 * kButtonWidth, 0, 2 * kButtonWidth, h);
    case esBoolean:
        return QRect(0, 0, kCheckAreaWidth, h);
    case esSimple:
        break;
    }
    return {};
}

// Example: at width 120, esColor gives left 2 + 18 = 20 and right 120 - 2 - 17 = 101, so the area
// spans x 20 to 100; esGradient takes one more pixel from the right.
QRect TCustomInplaceEdit::textArea() const
{
    int left = 2;
    int right = width() - 2;
    switch (m_editStyle) {
    case esBoolean:
        left += kCheckAreaWidth;
        break;
    case esColor:
        left += kCheckAreaWidth;
        right -= kButtonWidth;
        break;
    case esEllipsis:
    case esPickList:
    case esFont:
    case esCustom:
        right -= kButtonWidth;
        break;
    case esGradient:
        left += kCheckAreaWidth;
        right -= 2 * kButtonWidth + 1;
        break;
    case esSimple:
        break;
    }
    return QRect(QPoint(left, 2), QPoint(right - 1, height() - 1));
}

void TCustomInplaceEdit::applyTextArea()
{
    // Qt's line edit keeps a margin of its own on either side of the text.
    constexpr int ownMargin = 2;
    const QRect area = textArea();
    // Turns the text area into margins net of Qt's own margin, clamped at 0: for width 120 and
    // esColor that is 20 - 2 = 18 on the left and 120 - 100 - 1 - 2 = 17 on the right.
    setTextMargins(std::max(0, area.left() - ownMargin), 0,
        std::max(0, width() - area.right() - 1 - ownMargin), 0);
}

bool TCustomInplaceEdit::hasEditButton() const
{
    // Styles whose button release or Ctrl+Enter raises OnEditButtonClick; esPickList's button
    // drops the list instead, and esBoolean toggles.
    return m_editStyle == esEllipsis || m_editStyle == esColor || m_editStyle == esFont
        || m_editStyle == esCustom || m_editStyle == esGradient;
}

void TCustomInplaceEdit::DoEditButtonClick()
{
    if (OnEditButtonClick)
        OnEditButtonClick();
}

bool TCustomInplaceEdit::DoDropDownKeys(int key, Qt::KeyboardModifiers modifiers)
{
    const bool alt = modifiers & Qt::AltModifier;
    // Return, Enter and Escape without Alt close an open list; only Escape closes it without
    // taking the selection.
    if ((key == Qt::Key_Return || key == Qt::Key_Enter || key == Qt::Key_Escape) && m_listVisible
        && !alt) {
        CloseUp(key != Qt::Key_Escape);
        return true;
    }
    // Alt+Up or Alt+Down toggles the list and is consumed even when there is no list to open.
    if ((key == Qt::Key_Up || key == Qt::Key_Down) && alt) {
        if (m_listVisible)
            CloseUp(true);
        else
            DropDown();
        return true;
    }
    return false;
}

void TCustomInplaceEdit::LoadPickList()
{
    // Loads once per UpdateContents; an empty result leaves the flag false, so the items are asked
    // for again on the next drop.
    if (m_pickListLoaded || !m_activeList)
        return;
    std::vector<std::string> items;
    if (FillPickList)
        FillPickList(m_grid.Col(), m_grid.Row(), items);
    m_activeList->setItemTexts(items);
    m_pickListLoaded = m_activeList->count() > 0;
}

void TCustomInplaceEdit::DropDown()
{
    if (m_listVisible || !m_activeList)
        return;
    TPopupListbox& list = *m_activeList;
    LoadPickList();
    list.setFont(font());
    const int count = list.count();
    // Example: 20 items with m_dropDownRows 8 show 8 rows, 8 * itemHeight + 4 pixels tall; 5 items
    // show all 5.
    const int rows = m_dropDownRows > 0 && count >= m_dropDownRows ? m_dropDownRows : count;
    const int listHeight = rows * list.itemHeight() + 4;
    const std::vector<std::string> items = list.itemTexts();
    // Selects the item matching the editor text; with no match the selection is cleared so CloseUp
    // will not accept anything.
    const int selected = FindPickItem(items, text().toStdString());
    list.setCurrentRow(selected);
    if (selected < 0)
        list.clearSelection();
    int widest = 0;
    for (const auto& item : items)
        widest
            = std::max(widest, list.fontMetrics().horizontalAdvance(QString::fromStdString(item)));
    // Room for a scroll bar is reserved only when some items are out of view; the list is never
    // narrower than the editor.
    const int scrollBar = count > rows ? kButtonWidth : 0;
    const int listWidth = std::max(width(), widest + 6 + scrollBar);
    QPoint at = mapToGlobal(QPoint(0, height()));
    const QScreen* screen = this->screen();
    // Opens above the editor when the list would run past the bottom of the screen.
    if (screen && at.y() + listHeight > screen->geometry().bottom() + 1)
        at.setY(mapToGlobal(QPoint(0, 0)).y() - listHeight);
    list.setGeometry(at.x(), at.y(), listWidth, listHeight);
    list.show();
    list.raise();
    m_listVisible = true;
    // The application filter lets eventFilter see presses in any window while the list is open.
    qApp->installEventFilter(this);
    update();
    // Focus stays on the editor, which forwards keys to the list.
    setFocus();
}

void TCustomInplaceEdit::CloseUp(bool accept)
{
    if (!m_listVisible || !m_activeList)
        return;
    TPopupListbox& list = *m_activeList;
    stopTracking();
    // The selection is read before hiding; a current row that is not selected counts as no choice.
    const int selected = list.currentRow();
    const bool hasSelection = selected >= 0 && list.item(selected)->isSelected();
    const std::string chosen = hasSelection ? list.itemTexts()[selected] : std::string();
    list.hide();
    m_listVisible = false;
    qApp->removeEventFilter(this);
    update();
    // Writes only when accepting and an item was actually selected.
    if (accept && hasSelection)
        writeShownItem(chosen);
}

void TCustomInplaceEdit::writeShownItem(const std::string& item)
{
    const std::string shown = PickShownPart(item);
    // Choosing the item already shown changes nothing and leaves the modified flag alone.
    if (shown == text().toStdString())
        return;
    setText(QString::fromStdString(shown));
    setModified(true);
    // The value, mask-stripped, goes to the grid at once instead of waiting for a commit.
    m_grid.SetEditText(m_grid.Col(), m_grid.Row(), valueText());
    selectAll();
}

void TCustomInplaceEdit::switchYesNo()
{
    setText(QString::fromStdString(SwitchedYesNo(text().toStdString())));
    setModified(true);
    // Like writeShownItem, the toggled value is written to the grid immediately.
    m_grid.SetEditText(m_grid.Col(), m_grid.Row(), valueText());
    selectAll();
    update();
}

void TCustomInplaceEdit::cycleDoubleClick()
{
    switch (m_editStyle) {
    case esPickList: {
        if (!m_activeList)
            return;
        LoadPickList();
        const int count = m_activeList->count();
        if (count == 0)
            return;
        const int current = m_activeList->currentRow();
        // Advances to the next item, wrapping to the first after the last or when none is current:
        // with 3 items, row 2 goes to 0.
        const int next = current < 0 || current >= count - 1 ? 0 : current + 1;
        m_activeList->setCurrentRow(next);
        writeShownItem(m_activeList->itemTexts()[next]);
        return;
    }
    case esEllipsis:
    case esColor:
    case esFont:
    case esCustom:
    case esGradient:
        DoEditButtonClick();
        return;
    case esBoolean:
        switchYesNo();
        return;
    case esSimple:
        return;
    }
}

void TCustomInplaceEdit::updatePressed(const QPoint& point)
{
    // While dragging, the button looks pressed only when the pointer is over it.
    m_pressed = buttonArea().contains(point);
    update();
}

void TCustomInplaceEdit::stopTracking()
{
    m_tracking = false;
    // Repaints only when the pressed look actually changes.
    if (m_pressed) {
        m_pressed = false;
        update();
    }
}

bool TCustomInplaceEdit::event(QEvent* event)
{
    // Keys of an open list go to the list; Tab must not leave the grid
    // while the list is open.
    if (event->type() == QEvent::KeyPress && m_editStyle == esPickList) {
        auto* key = static_cast<QKeyEvent*>(event);
        bool consumed = false;
        guarded([&] {
            if (DoDropDownKeys(key->key(), key->modifiers()))
                consumed = true;
            else if (m_listVisible && m_activeList) {
                // Only for esPickList; the same key event is handed to the list, which does its
                // own search and navigation.
                QApplication::sendEvent(m_activeList, key);
                consumed = true;
            }
        });
        if (consumed) {
            event->accept();
            return true;
        }
    }
    return QLineEdit::event(event);
}

void TCustomInplaceEdit::paintEvent(QPaintEvent* event)
{
    QLineEdit::paintEvent(event);
    QPainter p(this);
    const QRect area = buttonArea();
    const int h = height();
    const std::string current = text().toStdString();
    switch (m_editStyle) {
    case esEllipsis:
    case esPickList:
    case esColor:
    case esFont:
    case esCustom:
        // The drop button looks disabled only for a pick list that has no list attached.
        DrawOptionDropButton(p, area, !(m_editStyle == esPickList && !m_activeList), m_pressed);
        if (m_editStyle == esColor) {
            const Color color = OptionColor(current);
            DrawOptionSwatch(p, QRect(0, 0, kCheckAreaWidth, h), color, color);
        }
        break;
    case esBoolean:
        DrawOptionCheckGlyph(p, area, OptionIsYes(current));
        break;
    case esGradient: {
        // The left button is one pixel narrower than kButtonWidth, leaving a gap before the right
        // button.
        const QRect left(area.left(), 0, kButtonWidth - 1, h);
        const QRect right(area.left() + kButtonWidth, 0, area.width() - kButtonWidth, h);
        DrawOptionDropButton(p, left, true, m_pressed && !m_secondButton);
        DrawOptionDropButton(p, right, true, m_pressed && m_secondButton);
        Color color1;
        Color color2;
        OptionColorPair(current, color1, color2);
        // The left strip shows the colour pair, solid when both colours match.
        DrawOptionSwatch(p, QRect(0, 0, kCheckAreaWidth, h), color1, color2);
        break;
    }
    case esSimple:
        break;
    }
}

void TCustomInplaceEdit::resizeEvent(QResizeEvent* event)
{
    QLineEdit::resizeEvent(event);
    // The right margin depends on the width, so the margins are recomputed on every resize.
    applyTextArea();
}

void TCustomInplaceEdit::keyPressEvent(QKeyEvent* event)
{
    bool handled = false;
    guarded([&] {
        if (!m_editMask.empty() && !isReadOnly()) {
            const QString typed = event->text();
            const bool printable = !typed.isEmpty() && typed[0].unicode() >= 32
                && !(event->modifiers() & (Qt::ControlModifier | Qt::AltModifier));
            // Masked typing goes first; a Handled result marks the text modified, and any result
            // other than NotHandled is consumed without reaching the code below.
            const MaskedKey result = TypeMaskedKey(EditMask(m_editMask), *this, *event, printable);
            if (result != MaskedKey::NotHandled) {
                if (result == MaskedKey::Handled)
                    setModified(true);
                handled = true;
                return;
            }
        }
        const int key = event->key();
        const auto mods = event->modifiers();
        const bool enter = key == Qt::Key_Return || key == Qt::Key_Enter;
        if (enter && (mods & Qt::ControlModifier) && hasEditButton()) {
            // Qt sends no character message for Enter, so none is typed.
            DoEditButtonClick();
            handled = true;
        } else if (enter) {
            // Plain Enter commits the editor's text to its cell and keeps the text selected for
            // further typing.
            m_grid.CommitEditor();
            selectAll();
            handled = true;
        } else if ((key == Qt::Key_Left && cursorPosition() == 0 && !hasSelectedText())
            || (key == Qt::Key_Right && cursorPosition() == text().size() && !hasSelectedText())) {
            // Left or Right at the edge of the text with no selection leave the cell through the
            // grid's key handling.
            handled = m_grid.HandleGridKey(key, mods);
        } else if (key != Qt::Key_Left && key != Qt::Key_Right && key != Qt::Key_Home
            && key != Qt::Key_End && key != Qt::Key_Delete) {
            // Every key except caret movement and Delete is offered to the grid first; the line
            // edit gets it when the grid does not consume it.
            handled = m_grid.HandleGridKey(key, mods);
        } else if (key == Qt::Key_Delete && (mods & Qt::ControlModifier)) {
            // Ctrl+Delete is the only Delete the grid sees.
            handled = m_grid.HandleGridKey(key, mods);
        }
    });
    if (!handled)
        QLineEdit::keyPressEvent(event);
}

void TCustomInplaceEdit::keyReleaseEvent(QKeyEvent* event)
{
    QLineEdit::keyReleaseEvent(event);
    // Only these styles draw a picture that depends on the text.
    if (m_editStyle != esBoolean && m_editStyle != esColor && m_editStyle != esGradient)
        return;
    const std::string current = text().toStdString();
    if (current != m_lastPaintedText) {
        m_lastPaintedText = current;
        update();
    }
}

void TCustomInplaceEdit::mousePressEvent(QMouseEvent* event)
{
    guarded([&] {
        const QPoint point = event->position().toPoint();
        if (event->button() != Qt::LeftButton || m_editStyle == esSimple
            || !buttonArea().contains(point))
            return;
        if (m_editStyle == esBoolean) {
            switchYesNo();
        } else if (m_listVisible) {
            CloseUp(false);
        } else {
            m_tracking = true;
            if (m_editStyle == esGradient)
                m_secondButton = point.x() > buttonArea().left() + kButtonWidth - 1;
            updatePressed(point);
            // Drops the list on the press itself, so the pointer can be dragged straight into it.
            if (m_activeList)
                DropDown();
        }
    });
    QLineEdit::mousePressEvent(event);
}

void TCustomInplaceEdit::mouseMoveEvent(QMouseEvent* event)
{
    const QPoint point = event->position().toPoint();
    // Arrow cursor over the buttons and the check strip, I-beam over the text.
    setCursor(buttonArea().contains(point) ? Qt::ArrowCursor : Qt::IBeamCursor);
    // While tracking, the base handler is skipped, so a drag from the button does not select text.
    if (!m_tracking) {
        QLineEdit::mouseMoveEvent(event);
        return;
    }
    guarded([&] {
        updatePressed(point);
        if (m_listVisible && m_activeList) {
            const QPoint inList = m_activeList->mapFromGlobal(mapToGlobal(point));
            // Once the drag reaches the open list, tracking stops and the item under the pointer
            // becomes current.
            if (m_activeList->rect().contains(inList)) {
                stopTracking();
                const QModelIndex index = m_activeList->indexAt(
                    m_activeList->viewport()->mapFromGlobal(mapToGlobal(point)));
                if (index.isValid())
                    m_activeList->setCurrentRow(index.row());
            }
        }
    });
}

void TCustomInplaceEdit::mouseReleaseEvent(QMouseEvent* event)
{
    guarded([&] {
        const QPoint point = event->position().toPoint();
        // Read before stopTracking clears both flags.
        const bool wasPressed = m_tracking && m_pressed;
        stopTracking();
        if (m_listVisible && m_activeList) {
            // The pointer was dragged from the button into the list.
            const QPoint inList = m_activeList->mapFromGlobal(mapToGlobal(point));
            // A release inside the list and off the button accepts the current item.
            if (m_activeList->rect().contains(inList) && !buttonArea().contains(point)) {
                CloseUp(true);
                return;
            }
        }
        // A left release still on a pressed button of an edit-button style raises
        // OnEditButtonClick; for a pick list the release leaves the list open.
        if (event->button() == Qt::LeftButton && wasPressed && hasEditButton())
            DoEditButtonClick();
    });
    QLineEdit::mouseReleaseEvent(event);
}

void TCustomInplaceEdit::mouseDoubleClickEvent(QMouseEvent* event)
{
    // Double clicks on the button area are ignored, so the press handlers act alone there.
    if (event->button() == Qt::LeftButton && buttonArea().contains(event->position().toPoint()))
        return;
    // A grid double-click handler replaces cycling: the line edit does its default handling, then
    // the handler runs.
    if (m_editStyle == esSimple || m_grid.OnDblClick) {
        QLineEdit::mouseDoubleClickEvent(event);
        if (m_grid.OnDblClick)
            guarded([&] { m_grid.OnDblClick(); });
        return;
    }
    // Otherwise a double click on the text cycles the pick list, raises the edit button or toggles
    // yes/no.
    guarded([&] { cycleDoubleClick(); });
}

void TCustomInplaceEdit::focusOutEvent(QFocusEvent* event)
{
    // Losing focus closes the list without accepting.
    guarded([&] { CloseUp(false); });
    QLineEdit::focusOutEvent(event);
}

bool TCustomInplaceEdit::eventFilter(QObject* watched, QEvent* event)
{
    // A press anywhere but on the editor or its list closes the list.
    if (m_listVisible && event->type() == QEvent::MouseButtonPress && watched->isWidgetType()) {
        auto* widget = static_cast<QWidget*>(watched);
        // The editor, the list, its descendants and its direct children count as its own widgets.
        const bool own = widget == this
            || (m_activeList
                && (widget == m_activeList || m_activeList->isAncestorOf(widget)
                    || widget->parentWidget() == m_activeList));
        if (!own)
            guarded([&] { CloseUp(false); });
    }
    // The press is never consumed here, so it still reaches its target after the list closes.
    return QLineEdit::eventFilter(watched, event);
}

} // namespace omx::controls
