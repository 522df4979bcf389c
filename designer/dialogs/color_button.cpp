/*
 * Implements the colour button. A click runs the platform colour dialog, which starts from white
 * when the colour is none. A valid choice is stored as an RGB colour and then OnChange fires.
 * paintEvent draws the normal button face and then a framed swatch inset in it.
 */
#include "designer/dialogs/color_button.h"

#include "gui/canvas.h"
#include "gui/guard.h"

#include <QColorDialog>
#include <QPainter>
#include <QStyleOptionToolButton>

namespace omx::designer
{

DialogColorButton::DialogColorButton(QWidget* parent)
    : QToolButton(parent)
{
    setFixedSize(44, 24);
    connect(this, &QToolButton::clicked, this, [this] { gui::guarded([this] { choose(); }); });
}

void DialogColorButton::setColor(Color color)
{
    m_color = color;
    update();
}

void DialogColorButton::choose()
{
    const QColor start = m_color == ColorNone ? QColor(Qt::white) : gui::toQColor(m_color);
    const QColor chosen = QColorDialog::getColor(start, this);
    // A cancelled dialog gives an invalid colour, and then neither the colour changes nor OnChange
    // fires.
    if (!chosen.isValid())
        return;
    setColor(rgbColor(unsigned(chosen.red()), unsigned(chosen.green()), unsigned(chosen.blue())));
    if (OnChange)
        OnChange();
}

void DialogColorButton::paintEvent(QPaintEvent* event)
{
    QToolButton::paintEvent(event);
    QPainter p(this);
    // On the fixed 44 by 24 button the swatch runs from x 6 to 36 and y 5 to 17.
    const QRect swatch = rect().adjusted(6, 5, -7, -6);
    // The frame and the none cross are grey while the button is disabled.
    p.setPen(isEnabled() ? Qt::black : Qt::gray);
    if (m_color == ColorNone) {
        p.fillRect(swatch, Qt::white);
        p.drawLine(swatch.bottomLeft(), swatch.topRight());
    } else {
        p.fillRect(swatch, gui::toQColor(m_color));
    }
    p.drawRect(swatch);
}

} // namespace omx::designer
