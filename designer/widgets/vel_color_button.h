/*
 * A swatch (TTessaryColorBox) and an arrow button (TTessarySpeedButton) held as child widgets that
 * the widget itself lays out and paints around. The fill colour is read from and written to the
 * swatch.
 */
#pragma once

#include "base/color.h"

#include <QWidget>

#include <functional>

namespace omx::gui
{
class TTessarySpeedButton;
} // namespace omx::gui

namespace omx::designer
{

class TTessaryColorBox;

// A swatch with a drop-down button at its right (76 x 24).
class TVelColorButton : public QWidget
{
public:
    explicit TVelColorButton(QWidget* parent = nullptr);
    Color FillColor() const;
    void SetFillColor(Color color);
    // Run from the arrow button's OnClick when set; left empty, a click does nothing.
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

} // namespace omx::designer
