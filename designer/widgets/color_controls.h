#pragma once

#include "base/color.h"

#include <QImage>
#include <QWidget>

#include <functional>

class QLabel;
class QEventLoop;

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
    // 0 solid, 1 clear, n >= 2 a hatch brush.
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

// A borderless stay-on-top popup with a modal loop of its own: a click
// outside or Escape cancels, Enter accepts.
class TPopUpPalette : public QWidget
{
public:
    enum Result { None = 0, OK = 1, Cancel = 2 };
    explicit TPopUpPalette(QWidget* parent = nullptr);
    // Shows the popup at (x, y) pulled into the work area and waits for a
    // result; called while shown, cancels the running popup instead.
    int Popup(int x, int y);
    void close(int result);
    int result() const { return m_result; }
    std::function<void()> OnPopup;

protected:
    // Set while a dialog of the popup hides it for a while.
    bool keepOpen = false;
    QEventLoop* m_loop = nullptr;
    void keyPressEvent(QKeyEvent* event) override;
    void hideEvent(QHideEvent* event) override;

private:
    int m_result = None;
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
