#pragma once

// The maker's combo box and list box. Both draw their items themselves:
// a selected item on clHighlight in clHighlightText, no focus rectangle
// unless the list asks for one. The list also reports the mouse entering and
// leaving it (enter and leave events, never a capture), lets its owner paint
// the empty area below the last item, and sizes its items by its font.

#include "base/color.h"

#include <QComboBox>
#include <QListWidget>

#include <functional>
#include <string>
#include <vector>

class QPainter;

namespace omx::gui
{

// Draws one item in place of the default drawing (text from the left edge
// + 2 on the item's background). The painter holds the item's colours.
using TDrawItemEvent
    = std::function<void(QPainter& painter, int index, const QRect& rect, bool selected)>;

class TTessaryCombo : public QComboBox
{
public:
    explicit TTessaryCombo(QWidget* parent = nullptr);

    // Replaces the items; ItemIndex becomes -1 (nothing chosen).
    void setItems(const std::vector<std::string>& items);
    std::vector<std::string> Items() const;
    int ItemIndex() const { return currentIndex(); }
    // Clamped to -1 .. count - 1.
    void setItemIndex(int index);
    // The drop-down list (made, with its item drawing, on first need).
    void showPopup() override;

    TDrawItemEvent OnDrawItem;

private:
    bool m_itemDrawing = false;
};

class TTessaryList : public QListWidget
{
public:
    explicit TTessaryList(QWidget* parent = nullptr);

    bool ShowSelection() const { return m_showSelection; }
    void setShowSelection(bool on);
    bool ShowFocusRect() const { return m_showFocusRect; }
    void setShowFocusRect(bool on);
    bool ExtendedDraw() const { return m_extendedDraw; }
    void setExtendedDraw(bool on);
    Color color() const { return m_color; }
    void setColor(Color color);

    void setItems(const std::vector<std::string>& items);
    std::vector<std::string> Items() const;
    int ItemHeight() const { return m_itemHeight; }
    void setItemHeight(int height);
    // The first item shown.
    int TopIndex() const;
    bool mouseInside() const { return m_mouseInside; }

    // Sets the item height from the font (on every font change).
    virtual void AdjustItemHeight();
    // max(18, 2 x |fontHeight| - |pointSize|), rounded down to even.
    static int ItemHeightFor(int fontHeight, int pointSize);

    // The area below the last item that the next paint erases; empty when
    // the items fill the visible height.
    QRect eraseArea() const;

    std::function<void()> OnMouseEnter;
    std::function<void()> OnMouseLeave;
    std::function<void()> OnContentsChanged;
    // Paints the empty area below the last item (else it gets the colour).
    std::function<void(TTessaryList& sender, QPainter& canvas, const QRect& rect)> OnEraseBknd;
    TDrawItemEvent OnDrawItem;

protected:
    void paintEvent(QPaintEvent* event) override;
    void enterEvent(QEnterEvent* event) override;
    void leaveEvent(QEvent* event) override;
    void changeEvent(QEvent* event) override;

private:
    bool m_showSelection = true;
    bool m_showFocusRect = false;
    bool m_extendedDraw = false;
    bool m_mouseInside = false;
    int m_itemHeight = 18;
    Color m_color = clWindow;
};

} // namespace omx::gui
