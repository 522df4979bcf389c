#pragma once

// The popup form base of the designer's popups.

#include <QRect>
#include <QWidget>

#include <functional>

class QEventLoop;
class QTimer;

namespace omx::designer
{

// What a popup does with one input meant for a window outside it.
enum class PopupInputKind {
    MouseMove,
    LeftButtonDown,
    RightButtonDown,
    NonClientButtonDown,
    KeyDown,
    Other
};
struct PopupInputAnswer {
    bool handled = false; // taken by the popup (unless passed on)
    int result = 0; // 0 none, else the popup's result (OK 1, Cancel 2)
    bool passOn = false; // handed on to its window after all
    bool sendKeyToPopup = false;
    bool mouseMoveOutside = false; // the mouse-move-outside event runs
};
// `mouseBox` is the 2 x 2 box around the last mouse position (known once a
// move was seen); a move updates it.
PopupInputAnswer PopupFilterInput(PopupInputKind kind, int key, QPoint globalPos,
    bool closeOnAnyInput, QRect& mouseBox, bool& mouseBoxKnown);

// A borderless stay-on-top popup with a modal loop of its own. While it
// runs, input meant for the program's other windows goes through
// PopupFilterInput: a click outside cancels and never reaches the window
// below, Escape cancels, Enter accepts, other keys go to the popup; with
// CloseOnAnyInput every key, click or move outside cancels and is passed on.
class TPopUpPalette : public QWidget
{
public:
    enum Result { None = 0, OK = 1, Cancel = 2 };
    explicit TPopUpPalette(QWidget* parent = nullptr);
    ~TPopUpPalette() override;
    // Shows the popup at (x, y) pulled into the work area and waits for a
    // result; called while shown, cancels the running popup instead.
    int Popup(int x, int y);
    void close(int result);
    int result() const { return m_result; }
    std::function<void()> OnPopup;
    std::function<void(QPoint globalPos)> OnMouseMoveOutside;
    // Milliseconds until the popup cancels itself (0: no limit); -1 shows
    // it, lets it paint and answers OK without waiting.
    int DisplayTime = 0;
    bool CloseOnAnyInput = false;
    // Shown activated (it takes the keyboard) instead of beside the active
    // window.
    bool ActivateOnShow = false;
    bool EraseBackground = true;
    QTimer* displayTimer() const { return m_timer; }

protected:
    // Set while a dialog of the popup hides it for a while (its input is
    // not filtered meanwhile).
    bool keepOpen = false;
    QEventLoop* m_loop = nullptr;
    void keyPressEvent(QKeyEvent* event) override;
    void hideEvent(QHideEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    bool insidePopup(QObject* object) const;
    int m_result = None;
    QTimer* m_timer;
    QRect m_mouseBox;
    bool m_mouseBoxKnown = false;
};

} // namespace omx::designer
