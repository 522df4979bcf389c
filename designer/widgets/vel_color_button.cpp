#include "designer/widgets/vel_color_button.h"

#include "designer/widgets/tessary_color_box.h"
#include "gui/glyph_buttons.h"
#include "gui/guard.h"

#include <QEvent>
#include <QImage>
#include <QPainter>
#include <QResizeEvent>

namespace omx::designer
{

TVelColorButton::TVelColorButton(QWidget* parent)
    : QWidget(parent)
    , m_box(new TTessaryColorBox(this))
    , m_button(new gui::TTessarySpeedButton(this))
{
    resize(76, 24);
    m_button->SetKind(gui::TTessaryButtonKinds::tqkCustom);
    m_button->SetFlat(false);
    m_button->RoundCorners = false;
    // The glyph's transparent colour is its bottom-left pixel: the arrow
    // is drawn in black on magenta.
    QImage arrow(7, 4, QImage::Format_RGB32);
    arrow.fill(qRgb(255, 0, 255));
    for (int y = 0; y < 4; ++y)
        for (int x = y; x < 7 - y; ++x)
            arrow.setPixel(x, y, qRgb(0, 0, 0));
    m_button->SetGlyph(arrow);
    m_button->OnClick = [this] {
        if (OnButtonClick)
            OnButtonClick();
    };
}

void TVelColorButton::paintEvent(QPaintEvent*)
{
    // The lowered outer bevel; the parts fill the rest.
    QPainter p(this);
    p.setPen(QColor(160, 160, 160));
    p.drawLine(0, 0, width() - 1, 0);
    p.drawLine(0, 0, 0, height() - 1);
    p.setPen(Qt::white);
    p.drawLine(width() - 1, 1, width() - 1, height() - 1);
    p.drawLine(1, height() - 1, width() - 1, height() - 1);
}

void TVelColorButton::resizeEvent(QResizeEvent* event)
{
    // The parts are placed before anything paints: the arrow 17 wide at
    // the right, the swatch filling the rest inside the bevel.
    m_button->setGeometry(width() - 1 - 17, 1, 17, height() - 2);
    m_box->setGeometry(1, 1, width() - 2 - 17, height() - 2);
    QWidget::resizeEvent(event);
}

Color TVelColorButton::FillColor() const
{
    return m_box->color();
}

void TVelColorButton::SetFillColor(Color color)
{
    m_box->setColor(color);
}

void TVelColorButton::changeEvent(QEvent* event)
{
    if (event->type() == QEvent::EnabledChange) {
        m_box->setEnabled(isEnabled());
        m_button->setEnabled(isEnabled());
    }
    QWidget::changeEvent(event);
}

} // namespace omx::designer
