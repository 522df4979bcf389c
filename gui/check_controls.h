#pragma once

// The maker's check box and radio button, which paint their own face (the
// styled 13 x 13 glyph at the left, the caption from x = 16) off screen and
// size themselves to their caption, and TVelRadioGroup, a frameless grid of
// radio buttons without a caption of its own.
//
// Hover follows the enter and leave events; the mouse is never captured.
// Captions are set with setCaption, which keeps the automatic size.

#include "base/color.h"

#include <QCheckBox>
#include <QImage>
#include <QRadioButton>

#include <functional>
#include <string>
#include <vector>

namespace omx::gui
{

// The width of the system's menu check mark (the glyph column).
constexpr int MenuCheckMarkWidth = 13;

// What the face of a check box or radio button depends on.
struct CheckFaceState {
    enum Mark { Unchecked, Checked, Grayed };
    Mark mark = Unchecked;
    bool enabled = true;
    bool hot = false; // the mouse is inside the control
};

namespace detail
{

// Shared behaviour of TVelCheckBox and TVelRadioButton.
class CheckControlCore
{
public:
    bool AutoSize() const { return m_autoSize; }
    Color color() const { return m_color; }
    Color fontColor() const { return m_fontColor; }
    bool mouseInside() const { return m_mouseInside; }

protected:
    // The size the caption asks for: the check-mark width plus the caption
    // (and 3) wide, the caption's height plus 2 high.
    static QSize autoSizeFor(const QWidget& widget, const QString& caption);
    QImage paintFace(
        const QWidget& widget, const QString& caption, bool radio, CheckFaceState::Mark mark) const;

    bool m_autoSize = true;
    Color m_color = clBtnFace;
    Color m_fontColor = clWindowText;
    bool m_mouseInside = false;
};

} // namespace detail

class TVelCheckBox : public QCheckBox, public detail::CheckControlCore
{
public:
    explicit TVelCheckBox(QWidget* parent = nullptr);

    void setCaption(const std::string& caption);
    void setAutoSize(bool on);
    void setColor(Color color);
    void setFontColor(Color color);
    CheckFaceState faceState() const;
    // The face exactly as the control shows it.
    QImage renderFace() const;

protected:
    void paintEvent(QPaintEvent* event) override;
    void enterEvent(QEnterEvent* event) override;
    void leaveEvent(QEvent* event) override;
    void changeEvent(QEvent* event) override;
    bool hitButton(const QPoint& pos) const override;

private:
    void adjustSize();
};

class TVelRadioButton : public QRadioButton, public detail::CheckControlCore
{
public:
    explicit TVelRadioButton(QWidget* parent = nullptr);

    void setCaption(const std::string& caption);
    void setAutoSize(bool on);
    void setColor(Color color);
    void setFontColor(Color color);
    CheckFaceState faceState() const;
    QImage renderFace() const;

protected:
    void paintEvent(QPaintEvent* event) override;
    void enterEvent(QEnterEvent* event) override;
    void leaveEvent(QEvent* event) override;
    void changeEvent(QEvent* event) override;
    bool hitButton(const QPoint& pos) const override;

private:
    void adjustSize();
};

// A grid of radio buttons, one per item, filled column by column; exactly
// the button at ItemIndex is checked (none at -1).
class TVelRadioGroup : public QWidget
{
public:
    explicit TVelRadioGroup(QWidget* parent = nullptr);
    ~TVelRadioGroup() override;

    int Columns() const { return m_columns; }
    // Clamped to 1..16.
    void setColumns(int columns);
    int ItemIndex() const { return m_itemIndex; }
    // Clamped to -1 .. buttons - 1.
    void setItemIndex(int index);
    const std::vector<std::string>& Items() const { return m_items; }
    void setItems(const std::vector<std::string>& items);
    void addItem(const std::string& item);
    void deleteItem(int index);
    Color color() const { return m_color; }
    void setColor(Color color);

    // The button of item `index` (owned by the group).
    QRadioButton* button(int index) const;
    int buttonCount() const { return int(m_buttons.size()); }
    // Always true here; a group that cannot be modified ignores clicks.
    virtual bool CanModify() const { return true; }

    // Fired after a button click has changed ItemIndex.
    std::function<void()> OnClick;

protected:
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void changeEvent(QEvent* event) override;

private:
    void itemsChanged();
    void updateButtons();
    void arrangeButtons();
    void buttonClicked(QRadioButton* button);

    int m_columns = 1;
    int m_itemIndex = -1;
    std::vector<std::string> m_items;
    std::vector<QRadioButton*> m_buttons;
    Color m_color = clBtnFace;
    bool m_updating = false;
};

} // namespace omx::gui
