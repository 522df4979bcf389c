#pragma once

#include "base/color.h"

#include <QImage>
#include <QRect>
#include <QWidget>

#include <array>
#include <cstdint>
#include <functional>
#include <optional>

class QLabel;
class QEventLoop;
class QTimer;

// The designer's colour controls: a palette-aware paint box, the colour
// swatch on it, the swatch with a drop-down button, the popup form base
// and the colour palette popup with its palette picture, sliders and
// custom-colour dialog.

namespace omx::gui
{
class TTessarySpeedButton;
class TTessaryButton;
} // namespace omx::gui

namespace omx::designer
{

class TTessarySlider;

class TTessaryPaintBox : public QWidget
{
public:
    explicit TTessaryPaintBox(QWidget* parent = nullptr);
    Color BoxColor = clBtnFace;
    std::function<void(QPainter&)> OnPaint;
    std::function<void(QMouseEvent*)> OnMouseDown, OnMouseMove, OnMouseUp, OnDblClick;

protected:
    void paintEvent(QPaintEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void mouseDoubleClickEvent(QMouseEvent* event) override;
};

// A colour swatch: the no-colour and default-colour values show "None" and
// "Default" on a window-coloured field (grey text when disabled).
class TTessaryColorBox : public TTessaryPaintBox
{
public:
    explicit TTessaryColorBox(QWidget* parent = nullptr);
    Color color() const { return m_color; }
    void setColor(Color color);
    // 0 solid, 1 clear, n >= 2 the pattern picture "P"n as brush (none:
    // nothing is painted).
    int Pattern = 0;
    bool TransParent = false;

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    Color m_color = clWhite;
};

// A swatch with a drop-down button at its right (76 x 24).
class TVelColorButton : public QWidget
{
public:
    explicit TVelColorButton(QWidget* parent = nullptr);
    Color FillColor() const;
    void SetFillColor(Color color);
    std::function<void()> OnButtonClick;
    TTessaryColorBox* box() const { return m_box; }
    gui::TTessarySpeedButton* button() const { return m_button; }

protected:
    void changeEvent(QEvent* event) override;
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

private:
    TTessaryColorBox* m_box;
    gui::TTessarySpeedButton* m_button;
};

// The pattern picture "P"n of a colour box: 8 rows of 8 bits (set bits in
// the box's colour, the others white); nullopt for a number without one.
std::optional<std::array<uint8_t, 8>> PatternPicture(int number);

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

class TColorPalette : public TPopUpPalette
{
public:
    explicit TColorPalette(QWidget* parent = nullptr);
    Color CurrentColor = clWhite;
    // The palette picture's colour at a point.
    static Color paletteColorAt(int x, int y, int width, int height);
    TTessaryColorBox* colorBox() const { return m_box; }
    TTessarySlider* slider(int channel) const { return m_sliders[channel]; }
    TTessaryPaintBox* paletteBox() const { return m_palette; }
    void refresh();
    // The custom colours of the colour dialog, kept in the settings store.
    static std::vector<Color> loadCustomColors();
    static void saveCustomColors(const std::vector<Color>& colors);

private:
    void pick(int x, int y);
    void custom();
    TTessaryPaintBox* m_palette;
    TTessaryColorBox* m_box;
    TTessarySlider* m_sliders[3];
    QLabel* m_labels[3];
    bool m_tracking = false;
    bool m_updating = false;
    QImage m_picture;
};

} // namespace omx::designer
