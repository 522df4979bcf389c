#include "action_editor/editor_frame.h"

#include "action_editor/action_wizard_form.h"
#include "gui/glyph_buttons.h"
#include "gui/guard.h"
#include "gui/head_panel.h"

#include <QApplication>
#include <QComboBox>
#include <QPainter>
#include <QStyle>

namespace omx::editor
{

TEditorFrame::TEditorFrame(TActionWizardForm& form, const FrameSpec& spec, QWidget* parent)
    : QWidget(parent)
    , m_form(form)
    , m_spec(spec)
{
    QFont f(QStringLiteral("Arial"));
    f.setPixelSize(12);
    setFont(f);
}

void TEditorFrame::setDesignSize(int width, int height)
{
    m_designWidth = width;
    resize(width, height);
}

gui::TVelHeadPanel* TEditorFrame::makeHeader(
    const std::string& caption, const std::string& subCaption)
{
    m_header = MakeHeader(this, caption, subCaption);
    m_header->setGeometry(0, 0, width(), height() - 4);
    return m_header;
}

void TEditorFrame::resizeEvent(QResizeEvent* event)
{
    QWidget::resizeEvent(event);
    if (m_header)
        m_header->setGeometry(0, 0, width(), height() - 4);
    arrange();
}

gui::TVelHeadPanel* MakeHeader(
    QWidget* frame, const std::string& caption, const std::string& subCaption, int borderWidth)
{
    auto* header = new gui::TVelHeadPanel(frame);
    header->setCaption(caption);
    if (!subCaption.empty())
        header->setSubCaption("(" + subCaption + ")");
    header->setContentsMargins(borderWidth, borderWidth, borderWidth, borderWidth);
    return header;
}

namespace
{

QImage DrawnGlyph(ButtonGlyph glyph)
{
    QImage img(16, 16, QImage::Format_ARGB32_Premultiplied);
    img.fill(Qt::transparent);
    QPainter p(&img);
    p.setRenderHint(QPainter::Antialiasing);
    p.setRenderHint(QPainter::TextAntialiasing);
    switch (glyph) {
    case ButtonGlyph::Variable: {
        // a variable: an italic "x" in brackets
        p.setPen(QPen(QColor(64, 64, 64), 1));
        p.drawPolyline(QPolygonF(
            { QPointF(4.5, 2.5), QPointF(2.5, 2.5), QPointF(2.5, 13.5), QPointF(4.5, 13.5) }));
        p.drawPolyline(QPolygonF(
            { QPointF(11.5, 2.5), QPointF(13.5, 2.5), QPointF(13.5, 13.5), QPointF(11.5, 13.5) }));
        QFont f(QStringLiteral("Liberation Serif"));
        f.setPixelSize(13);
        f.setItalic(true);
        f.setBold(true);
        p.setFont(f);
        p.setPen(QColor(0, 0, 160));
        p.drawText(QRect(3, 0, 10, 15), Qt::AlignCenter, QStringLiteral("x"));
        break;
    }
    case ButtonGlyph::Field: {
        p.setPen(QColor(64, 64, 64));
        p.setBrush(QColor(255, 255, 255));
        p.drawRect(QRectF(1.5, 2.5, 13, 11));
        p.fillRect(QRectF(2, 3, 12, 3), QColor(58, 110, 165));
        p.setPen(QColor(128, 128, 128));
        p.drawLine(QPointF(3, 8.5), QPointF(13, 8.5));
        p.drawLine(QPointF(3, 11.5), QPointF(13, 11.5));
        break;
    }
    case ButtonGlyph::FileOptions: {
        p.setPen(Qt::NoPen);
        p.setBrush(QColor(40, 40, 40));
        for (int i = 0; i < 3; ++i)
            p.drawEllipse(QPointF(3.5 + 4.5 * i, 11.5), 1.3, 1.3);
        break;
    }
    case ButtonGlyph::Position: {
        p.setPen(QColor(64, 64, 64));
        p.setBrush(QColor(255, 255, 255));
        p.drawRect(QRectF(1.5, 1.5, 13, 13));
        p.setBrush(QColor(58, 110, 165));
        p.drawRect(QRectF(4.5, 4.5, 6, 5));
        break;
    }
    case ButtonGlyph::List: {
        p.setPen(QColor(64, 64, 64));
        p.setBrush(QColor(255, 255, 255));
        p.drawRect(QRectF(1.5, 1.5, 13, 13));
        p.setPen(QPen(QColor(58, 110, 165), 1.5));
        for (int y : { 5, 8, 11 })
            p.drawLine(QPointF(4, y), QPointF(12, y));
        break;
    }
    case ButtonGlyph::Refresh:
    case ButtonGlyph::Browse: {
        const auto icon
            = glyph == ButtonGlyph::Refresh ? QStyle::SP_BrowserReload : QStyle::SP_DirOpenIcon;
        p.drawPixmap(0, 0, QApplication::style()->standardIcon(icon).pixmap(16, 16));
        break;
    }
    }
    return img;
}

} // namespace

gui::TGlyphBitmap ButtonGlyphBitmap(const QImage& picture)
{
    // Partly transparent pixels are laid on the button face; the rest take
    // the transparent colour.
    const QImage argb = picture.convertToFormat(QImage::Format_ARGB32);
    QImage rgb(argb.size(), QImage::Format_RGB32);
    const QColor face(240, 240, 240);
    const QColor olive(128, 128, 0);
    for (int y = 0; y < argb.height(); ++y)
        for (int x = 0; x < argb.width(); ++x) {
            const QColor c = QColor::fromRgba(argb.pixel(x, y));
            if (c.alpha() < 64) {
                rgb.setPixel(x, y, olive.rgb());
                continue;
            }
            const double a = c.alphaF();
            rgb.setPixel(x, y,
                qRgb(int(c.red() * a + face.red() * (1 - a)),
                    int(c.green() * a + face.green() * (1 - a)),
                    int(c.blue() * a + face.blue() * (1 - a))));
        }
    gui::TGlyphBitmap bitmap;
    bitmap.Image = rgb;
    bitmap.FixedTransparent = true;
    bitmap.FixedColor = clOlive;
    return bitmap;
}

QWidget* MakeGlyphButton(
    QWidget* parent, ButtonGlyph glyph, const std::string& hint, std::function<void()> onClick)
{
    auto* b = new gui::TTessarySpeedButton(parent);
    b->SetFlat(true);
    b->SetGlyph(ButtonGlyphBitmap(DrawnGlyph(glyph)));
    b->setToolTip(QString::fromStdString(hint));
    b->resize(23, 22);
    b->OnClick = [onClick = std::move(onClick)] { gui::guarded([&] { onClick(); }); };
    return b;
}

void RefillCombo(QComboBox* box, const std::vector<std::string>& items)
{
    const QString text = box->currentText();
    const bool blocked = box->blockSignals(true);
    box->clear();
    for (const auto& item : items)
        box->addItem(QString::fromStdString(item));
    box->setCurrentIndex(-1);
    if (box->isEditable())
        box->setEditText(text);
    else
        box->setCurrentIndex(box->findText(text, Qt::MatchExactly));
    box->blockSignals(blocked);
}

bool ComboHasItem(const QComboBox* box, const QString& text)
{
    return box->findText(text, Qt::MatchExactly | Qt::MatchCaseSensitive) >= 0;
}

QPixmap WarningPixmap()
{
    return QApplication::style()->standardIcon(QStyle::SP_MessageBoxWarning).pixmap(16, 16);
}

} // namespace omx::editor
