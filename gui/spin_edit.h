#pragma once

// Edit boxes with up and down arrows: TTessarySpinEdit for integers and
// TTessaryRealEdit for real numbers, with the arrow pair TSpinButton and its
// auto-repeating arrow TTimerSpeedButton. Used by the designer's dialogs and
// the action editor's field definition dialog.
//
// Keys: Up and Down step the value; characters the edit does not accept are
// dropped with a beep. Leaving the box puts a value outside the range back
// into it. A text that does not read as a number reads as MinValue, so
// callers that read Value() after ClampValue() never see anything else than
// a number within the range.

#include "gui/glyph_buttons.h"

#include <QLineEdit>
#include <QPointer>
#include <QWidget>

#include <cstdint>
#include <functional>

class QTimer;

namespace omx::gui
{

// An arrow that repeats while it is held: one step at the press, the next
// after 400 ms, then one every 100 ms until it is released.
class TTimerSpeedButton : public TTessarySpeedButton
{
public:
    enum : unsigned { tbFocusRect = 1, tbAllowTimer = 2 };

    explicit TTimerSpeedButton(QWidget* parent = nullptr);

    unsigned TimeBtnState = 0;
    // One step (the press and every repeat).
    std::function<void()> OnStep;
    // Whether the repeat timer runs (tests).
    bool Repeating() const;
    int RepeatInterval() const;

protected:
    void mousePressEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void paintEvent(QPaintEvent* event) override;

private:
    void timerExpired();
    void step();
    QTimer* m_timer = nullptr;
};

// The arrow pair.
class TSpinButton : public QWidget
{
public:
    explicit TSpinButton(QWidget* parent = nullptr);

    TTimerSpeedButton* UpButton() const { return m_up; }
    TTimerSpeedButton* DownButton() const { return m_down; }
    // The control that takes the focus when an arrow is pressed (not owned).
    QWidget* FocusControl() const { return m_focusControl; }
    void SetFocusControl(QWidget* control) { m_focusControl = control; }

    std::function<void()> OnUpClick;
    std::function<void()> OnDownClick;

protected:
    void resizeEvent(QResizeEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    void focusInEvent(QFocusEvent* event) override;
    void focusOutEvent(QFocusEvent* event) override;
    void changeEvent(QEvent* event) override;

private:
    void arrowPressed(TTimerSpeedButton* button);
    void setFocusButton(TTimerSpeedButton* button);
    void layoutButtons();

    TTimerSpeedButton* m_up;
    TTimerSpeedButton* m_down;
    TTimerSpeedButton* m_focused;
    QPointer<QWidget> m_focusControl;
};

// What both edits share: the embedded arrows, key filtering, editing
// rights, leaving the box and the layout. Subclasses say which characters
// are valid, how the value reads and steps.
class TSpinEditBase : public QLineEdit
{
public:
    TSpinButton* Button() const { return m_button; }
    // Typing, cutting and pasting allowed; off, only the arrows and the
    // Up and Down keys change the value.
    bool EditorEnabled() const { return m_editorEnabled; }
    void SetEditorEnabled(bool on) { m_editorEnabled = on; }
    bool AutoSelect = true;

    // Control characters other than Enter, and the characters a number
    // holds (IsNumberChar); with the editor off only control characters
    // other than Backspace.
    virtual bool IsValidChar(QChar key) const;
    // The printable characters a number of this edit may hold.
    virtual bool IsNumberChar(QChar key) const = 0;
    virtual void UpClick() = 0;
    virtual void DownClick() = 0;

    // The least height the font allows.
    int MinimumHeight() const;

    // Fired after the value changed by an arrow, a key or leaving the box.
    std::function<void()> OnChange;

protected:
    explicit TSpinEditBase(QWidget* parent);

    // Leaving the box: the text put back into the range.
    virtual void ExitCheck() = 0;
    // Whether every character of a pasted or inserted text is valid.
    bool IsValidText(const QString& text) const;
    void Beep() const;

    void keyPressEvent(QKeyEvent* event) override;
    void focusInEvent(QFocusEvent* event) override;
    void focusOutEvent(QFocusEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void contextMenuEvent(QContextMenuEvent* event) override;
    void changeEvent(QEvent* event) override;

private:
    void placeButton();
    TSpinButton* m_button;
    bool m_editorEnabled = true;
};

// Integer spin edit. Equal limits mean no range.
class TTessarySpinEdit : public TSpinEditBase
{
public:
    explicit TTessarySpinEdit(QWidget* parent = nullptr);

    std::int32_t MinValue = 0;
    std::int32_t MaxValue = 0;
    std::int32_t Increment = 1;
    bool AllowNegativeNumbers = true;

    // The text read as a decimal integer; MinValue when it does not read.
    std::int32_t Value() const;
    // Writes ClampValue(v); an empty text stays empty when that is MinValue.
    void SetValue(std::int64_t v);
    std::int32_t ClampValue(std::int64_t v) const;

    // "-" and the digits.
    bool IsNumberChar(QChar key) const override;
    void UpClick() override;
    void DownClick() override;

protected:
    void ExitCheck() override;
};

// Real-number spin edit (the locale's decimal separator). Equal limits mean
// no range.
class TTessaryRealEdit : public TSpinEditBase
{
public:
    explicit TTessaryRealEdit(QWidget* parent = nullptr);

    double MinValue = 0;
    double MaxValue = 0;
    double Increment = 0.01;
    int Decimals = 2;

    // The text read as a real; MinValue when it does not read.
    double Value() const;
    // Writes ClampValue(x) in fixed notation with Decimals decimals.
    void SetValue(double x);
    double ClampValue(double x) const;

    // "+", "-", ".", the decimal separator and the digits.
    bool IsNumberChar(QChar key) const override;
    void UpClick() override;
    void DownClick() override;

protected:
    void ExitCheck() override;
};

} // namespace omx::gui
