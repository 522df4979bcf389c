#include "action_editor/editor_frame.h"

#include "gui/glyph_buttons.h"
#include "gui/guard.h"
#include "gui/head_panel.h"

#include <QComboBox>
#include <QKeyEvent>
#include <QLineEdit>
#include <QPainter>
#include <QTimer>

#include <limits>

namespace omx::editor
{

TEditorFrame::TEditorFrame(FrameHost& host, const FrameSpec& spec, QWidget* parent)
    : QWidget(parent)
    , m_host(host)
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
        // The "x" is drawn as strokes, leaning as an italic letter: a font
        // of its own would be loaded for this one glyph.
        p.setPen(QPen(QColor(0, 0, 160), 1.7, Qt::SolidLine, Qt::RoundCap));
        p.drawLine(QPointF(5.6, 5.2), QPointF(9.6, 11.4));
        p.drawLine(QPointF(10.6, 5.2), QPointF(5.0, 11.4));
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
    // Refresh and Browse are drawn too: the style's icons would load Qt's
    // image plug-ins when the first dialog opens.
    case ButtonGlyph::Refresh: {
        // two arrows chasing each other round a circle
        const QColor green(30, 130, 50);
        p.setPen(QPen(green, 1.6, Qt::SolidLine, Qt::FlatCap));
        p.setBrush(Qt::NoBrush);
        const QRectF ring(3, 3, 10, 10);
        p.drawArc(ring, 20 * 16, 140 * 16);
        p.drawArc(ring, 200 * 16, 140 * 16);
        p.setPen(Qt::NoPen);
        p.setBrush(green);
        p.drawPolygon(QPolygonF({ QPointF(0.8, 6.2), QPointF(5.4, 6.2), QPointF(3.1, 9.4) }));
        p.drawPolygon(QPolygonF({ QPointF(15.2, 9.8), QPointF(10.6, 9.8), QPointF(12.9, 6.6) }));
        break;
    }
    case ButtonGlyph::Browse: {
        // an open folder
        p.setPen(QPen(QColor(150, 110, 20), 1));
        p.setBrush(QColor(240, 200, 90));
        p.drawPolygon(QPolygonF({ QPointF(1.5, 3.5), QPointF(6.5, 3.5), QPointF(7.5, 5.5),
            QPointF(13.5, 5.5), QPointF(13.5, 13.5), QPointF(1.5, 13.5) }));
        p.setBrush(QColor(252, 226, 140));
        p.drawPolygon(QPolygonF(
            { QPointF(3.5, 7.5), QPointF(15.5, 7.5), QPointF(13.5, 13.5), QPointF(1.5, 13.5) }));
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

void LiftLengthLimits(QWidget* root)
{
    constexpr int kQtDefaultLimit = 32767;
    for (QLineEdit* edit : root->findChildren<QLineEdit*>())
        if (edit->maxLength() == kQtDefaultLimit && edit->inputMask().isEmpty())
            edit->setMaxLength(std::numeric_limits<int>::max());
}

namespace
{

// Holds back the Return or Enter that reaches a box right after it took a
// choice: the key that chose in the open list. The list takes the key when
// it is offered as a shortcut and closes; the key press itself then goes to
// the box, now without its list, and on to the dialog's default button,
// which closed the dialog over the choice about one time in five on a real
// display. A choice marks the box until the events pending are handled; an
// Enter typed into the box itself arrives before its choice and passes.
class ListEnterGuard : public QObject
{
public:
    explicit ListEnterGuard(QComboBox* box)
        : QObject(box)
    {
        connect(box, &QComboBox::activated, this, [this] {
            m_justChosen = true;
            QTimer::singleShot(0, this, [this] { m_justChosen = false; });
        });
        box->installEventFilter(this);
    }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        if (m_justChosen && event->type() == QEvent::KeyPress) {
            const int key = static_cast<QKeyEvent*>(event)->key();
            if (key == Qt::Key_Return || key == Qt::Key_Enter) {
                m_justChosen = false;
                return true;
            }
        }
        return QObject::eventFilter(watched, event);
    }

private:
    bool m_justChosen = false;
};

} // namespace

void KeepTypedComboTexts(QWidget* root)
{
    for (QComboBox* box : root->findChildren<QComboBox*>()) {
        if (QLineEdit* line = box->lineEdit())
            QObject::disconnect(line, &QLineEdit::editingFinished, box, nullptr);
        new ListEnterGuard(box);
    }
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
    return box->findText(text, Qt::MatchFixedString) >= 0;
}

QPixmap WarningPixmap()
{
    // A yellow triangle with an exclamation mark, drawn (see DrawnGlyph).
    QImage img(16, 16, QImage::Format_ARGB32_Premultiplied);
    img.fill(Qt::transparent);
    QPainter p(&img);
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(QPen(QColor(150, 110, 0), 1));
    p.setBrush(QColor(255, 210, 40));
    p.drawPolygon(QPolygonF({ QPointF(8, 1.5), QPointF(14.8, 14.3), QPointF(1.2, 14.3) }));
    p.setPen(QPen(QColor(0, 0, 0), 1.8, Qt::SolidLine, Qt::FlatCap));
    p.drawLine(QPointF(8, 5.2), QPointF(8, 10));
    p.setPen(Qt::NoPen);
    p.setBrush(QColor(0, 0, 0));
    p.drawEllipse(QPointF(8, 12.1), 1.05, 1.05);
    p.end();
    return QPixmap::fromImage(img);
}

} // namespace omx::editor
