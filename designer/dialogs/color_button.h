#pragma once

// A button that shows a colour and lets the author choose another (the
// colour dialog of the platform); the colour "none" shows as a white face
// crossed out.

#include "base/color.h"

#include <QToolButton>

#include <functional>

namespace omx::designer
{

class DialogColorButton : public QToolButton
{
public:
    explicit DialogColorButton(QWidget* parent = nullptr);

    Color color() const { return m_color; }
    void setColor(Color color);
    // Fired when the author chose a colour.
    std::function<void()> OnChange;

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    void choose();
    Color m_color = clBlack;
};

} // namespace omx::designer
