/*
 * Builds the designer's colour controls on one painted-box base whose optional callbacks receive
 * its paint and mouse events. On that base sit a swatch, a swatch-plus-arrow button and a popup
 * palette. TPopUpPalette::Popup shows a window that does not take the keyboard and runs a local
 * event loop. While the loop runs, it filters input to the program's other windows through
 * PopupFilterInput, which decides whether each input closes the popup, is re-sent to it or passes
 * on. close keeps only the first result, and Popup cleans up and returns it. TColorPalette adds a
 * precomputed hue/lightness picture, RGB sliders that refresh keeps in step, and the system colour
 * dialog.
 */
#include "designer/widgets/color_controls.h"

#include "base/settings_store.h"
#include "designer/widgets/slider.h"
#include "gui/glyph_buttons.h"
#include "gui/guard.h"
#include "gui/qt_color.h"

#include <QApplication>
#include <QColorDialog>
#include <QEventLoop>
#include <QGuiApplication>
#include <QKeyEvent>
#include <QLabel>
#include <QMouseEvent>
#include <QPainter>
#include <QScreen>
#include <QTimer>
#include <QWindow>

#include <algorithm>

namespace omx::designer
{

namespace
{

// The registry section of the colour dialog's custom colours.
const char* const kCustomColorsKey = "Software\\Varnel\\Tessary\\CustomColors";

} // namespace

// ---- paint box --------------------------------------------------------------

TTessaryPaintBox::TTessaryPaintBox(QWidget* parent)
    : QWidget(parent)
{
    resize(105, 105);
    // Qt erases no background first, so the paint handler must cover the whole area.
    setAttribute(Qt::WA_OpaquePaintEvent);
}

void TTessaryPaintBox::paintEvent(QPaintEvent*)
{
    // Each callback is optional and runs inside gui::guarded.
    gui::guarded([&] {
        QPainter p(this);
        if (OnPaint)
            OnPaint(p);
    });
}

void TTessaryPaintBox::mousePressEvent(QMouseEvent* event)
{
    gui::guarded([&] {
        if (OnMouseDown)
            OnMouseDown(event);
    });
}

void TTessaryPaintBox::mouseMoveEvent(QMouseEvent* event)
{
    gui::guarded([&] {
        if (OnMouseMove)
            OnMouseMove(event);
    });
}

void TTessaryPaintBox::mouseReleaseEvent(QMouseEvent* event)
{
    gui::guarded([&] {
        if (OnMouseUp)
            OnMouseUp(event);
    });
}

void TTessaryPaintBox::mouseDoubleClickEvent(QMouseEvent* event)
{
    gui::guarded([&] {
        if (OnDblClick)
            OnDblClick(event);
    });
}

// ---- colour box -------------------------------------------------------------

TTessaryColorBox::TTessaryColorBox(QWidget* parent)
    : TTessaryPaintBox(parent)
{
}

void TTessaryColorBox::setColor(Color color)
{
    // Equal colours skip the repaint; otherwise repaint() draws at once rather than queueing an
    // update.
    if (color == m_color)
        return;
    m_color = color;
    repaint();
}

void TTessaryColorBox::paintEvent(QPaintEvent*)
{
    gui::guarded([&] {
        QPainter p(this);
        // None and Default have no colour to show, so their name is drawn on the window colour,
        // greyed when the box is disabled.
        if (m_color == ColorNone || m_color == ColorDefault) {
            p.fillRect(rect(), gui::toQColor(clWindow));
            QFont f(QStringLiteral("Arial"));
            f.setPixelSize(11);
            p.setFont(f);
            p.setPen(gui::toQColor(isEnabled() ? clWindowText : clGrayText));
            p.drawText(rect(), Qt::AlignCenter | Qt::TextSingleLine,
                m_color == ColorNone ? QStringLiteral("None") : QStringLiteral("Default"));
        } else if (Pattern == 0) {
            p.fillRect(rect(), gui::toQColor(m_color));
        } else if (Pattern >= 2) {
            // PatternPicture gives eight row bytes with the high bit leftmost, so a row of 0x80
            // sets only x = 0. Set bits take the colour and clear bits take white, and the 8×8
            // tile repeats as a brush; an unknown number fills nothing.
            if (const auto rows = PatternPicture(Pattern)) {
                QImage tile(8, 8, QImage::Format_RGB32);
                for (int y = 0; y < 8; ++y)
                    for (int x = 0; x < 8; ++x)
                        tile.setPixelColor(x, y,
                            ((*rows)[y] & (0x80 >> x)) ? gui::toQColor(m_color)
                                                       : QColor(Qt::white));
                p.fillRect(rect(), QBrush(tile));
            }
        }
        // OnPaint runs last, so whatever it draws lies over the colour.
        if (OnPaint)
            OnPaint(p);
    });
}

// ---- colour button ----------------------------------------------------------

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
    // Row y is black from x = y to 6 − y, giving rows 7, 5, 3 and 1 wide: a downward triangle.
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
    // Grey top and left edges with white bottom and right edges make the frame look sunken.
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
        // The swatch greys its None/Default caption from its own enabled state, so it follows the
        // button's.
        m_box->setEnabled(isEnabled());
        m_button->setEnabled(isEnabled());
    }
    QWidget::changeEvent(event);
}

// ---- pattern pictures ---------------------------------------------------------

std::optional<std::array<uint8_t, 8>> PatternPicture(int number)
{
    // "P2" to "P9": horizontal and vertical lines, the two diagonals, both
    // crosses, the half-tone and sparse dots.
    static const std::array<uint8_t, 8> pictures[] = {
        { 0xFF, 0x00, 0x00, 0x00, 0xFF, 0x00, 0x00, 0x00 },
        { 0x88, 0x88, 0x88, 0x88, 0x88, 0x88, 0x88, 0x88 },
        { 0x80, 0x40, 0x20, 0x10, 0x08, 0x04, 0x02, 0x01 },
        { 0x01, 0x02, 0x04, 0x08, 0x10, 0x20, 0x40, 0x80 },
        { 0xFF, 0x88, 0x88, 0x88, 0xFF, 0x88, 0x88, 0x88 },
        { 0x81, 0x42, 0x24, 0x18, 0x18, 0x24, 0x42, 0x81 },
        { 0xAA, 0x55, 0xAA, 0x55, 0xAA, 0x55, 0xAA, 0x55 },
        { 0x88, 0x00, 0x22, 0x00, 0x88, 0x00, 0x22, 0x00 },
    };
    // Number 2 gives the first row set and 9 the last; anything outside 2–9 gives nullopt.
    if (number < 2 || number >= 2 + int(std::size(pictures)))
        return std::nullopt;
    return pictures[number - 2];
}

// ---- popup base -------------------------------------------------------------

PopupInputAnswer PopupFilterInput(PopupInputKind kind, int key, QPoint globalPos,
    bool closeOnAnyInput, QRect& mouseBox, bool& mouseBoxKnown)
{
    PopupInputAnswer a;
    switch (kind) {
    case PopupInputKind::MouseMove:
        a.handled = true;
        a.mouseMoveOutside = true;
        // Movement closes the popup only with CloseOnAnyInput, and only once a previous position
        // is known. The box covers that point and the pixel up and left of it, so from (100, 100)
        // a move to (99, 99) stays, while a move to (101, 100) cancels and is passed on.
        if (closeOnAnyInput && mouseBoxKnown && !mouseBox.contains(globalPos)) {
            a.result = TPopUpPalette::Cancel;
            a.passOn = true;
        }
        // Each move is measured from the one before, not from where the popup opened.
        mouseBox = QRect(globalPos.x() - 1, globalPos.y() - 1, 2, 2);
        mouseBoxKnown = true;
        break;
    case PopupInputKind::LeftButtonDown:
    case PopupInputKind::RightButtonDown:
    case PopupInputKind::NonClientButtonDown:
        // Any left, right or title-bar press cancels the popup. The press reaches its target only
        // with CloseOnAnyInput; otherwise it is spent on closing.
        a.handled = true;
        a.result = TPopUpPalette::Cancel;
        a.passOn = closeOnAnyInput;
        break;
    case PopupInputKind::KeyDown:
        a.handled = true;
        // Without CloseOnAnyInput, Escape and Return/Enter decide the result and Pause keeps its
        // normal target. Every other key is re-sent to the popup.
        if (closeOnAnyInput) {
            a.result = TPopUpPalette::Cancel;
            a.passOn = true;
        } else if (key == Qt::Key_Escape) {
            a.result = TPopUpPalette::Cancel;
        } else if (key == Qt::Key_Return || key == Qt::Key_Enter) {
            a.result = TPopUpPalette::OK;
        } else if (key == Qt::Key_Pause) {
            a.passOn = true;
        } else {
            a.sendKeyToPopup = true;
        }
        break;
    case PopupInputKind::Other:
        break;
    }
    return a;
}

TPopUpPalette::TPopUpPalette(QWidget* parent)
    : QWidget(parent, Qt::Tool | Qt::FramelessWindowHint | Qt::WindowStaysOnTopHint)
    , m_timer(new QTimer(this))
{
    resize(155, 155);
    setMinimumSize(25, 25);
    m_timer->setSingleShot(true);
    // The timer serves only DisplayTime, and firing closes the popup with Cancel.
    connect(m_timer, &QTimer::timeout, this, [this] { close(Cancel); });
}

TPopUpPalette::~TPopUpPalette()
{
    // A popup destroyed mid-loop would otherwise leave its filter installed on the application.
    if (m_loop)
        qApp->removeEventFilter(this);
}

int TPopUpPalette::Popup(int x, int y)
{
    // A second call while the popup is shown acts as a toggle: it cancels the popup and returns
    // Cancel.
    if (isVisible()) {
        close(Cancel);
        return Cancel;
    }
    if (OnPopup)
        OnPopup();
    QScreen* screen = QGuiApplication::screenAt(QPoint(x, y));
    if (!screen)
        screen = QGuiApplication::primaryScreen();
    if (screen) {
        const QRect work = screen->availableGeometry();
        // The popup is pulled inside the work area. With the area 0–1919 and the popup 155 wide, x
        // = 1900 becomes 1765; the left edge wins when the popup is wider than the area.
        x = std::min(x, std::max(work.left(), work.right() + 1 - width()));
        y = std::min(y, std::max(work.top(), work.bottom() + 1 - height()));
        x = std::max(x, work.left());
        y = std::max(y, work.top());
    }
    // Not activated by showing or by a click unless asked to be: the window
    // the author works in keeps the keyboard, and keys reach the popup
    // through its filter.
    setAttribute(Qt::WA_ShowWithoutActivating, !ActivateOnShow);
    setWindowFlag(Qt::WindowDoesNotAcceptFocus, !ActivateOnShow);
    move(x, y);
    // close records a result only while it is None, so a result left from the last popup would
    // otherwise stick.
    m_result = None;
    setAutoFillBackground(EraseBackground);
    show();
    if (ActivateOnShow)
        activateWindow();
    // DisplayTime −1 shows the popup only while pending events run, then reports OK without a
    // loop.
    if (DisplayTime == -1) {
        QCoreApplication::processEvents();
        m_result = OK;
        hide();
        return m_result;
    }
    // The first mouse move of each session only records a position.
    m_mouseBoxKnown = false;
    qApp->installEventFilter(this);
    const auto stateWatch = connect(
        qApp, &QGuiApplication::applicationStateChanged, this, [this](Qt::ApplicationState state) {
            if (state != Qt::ApplicationActive && !keepOpen)
                close(Cancel);
        });
    const auto quitWatch
        = connect(qApp, &QCoreApplication::aboutToQuit, this, [this] { close(Cancel); });
    if (DisplayTime > 0)
        m_timer->start(DisplayTime);
    // The popup takes the mouse grab only when some widget already holds it, and releases it only
    // if it still has it.
    const bool grab = QWidget::mouseGrabber() != nullptr;
    if (grab)
        grabMouse();
    QEventLoop loop;
    m_loop = &loop;
    // Events processed while showing may already have closed the popup; in that case the loop is
    // skipped.
    if (m_result == None && isVisible())
        loop.exec();
    m_loop = nullptr;
    if (grab && QWidget::mouseGrabber() == this)
        releaseMouse();
    m_timer->stop();
    // Everything the session installed is undone, so the next Popup starts clean; a loop left
    // without a result counts as Cancel.
    disconnect(stateWatch);
    disconnect(quitWatch);
    qApp->removeEventFilter(this);
    if (m_result == None)
        m_result = Cancel;
    hide();
    return m_result;
}

void TPopUpPalette::close(int result)
{
    // The first result wins, so a Cancel from the later hide or timer cannot override an OK.
    if (m_result == None)
        m_result = result;
    if (m_loop)
        m_loop->quit();
    hide();
}

bool TPopUpPalette::insidePopup(QObject* object) const
{
    if (object == windowHandle())
        return true;
    const auto* widget = qobject_cast<const QWidget*>(object);
    return widget && (widget == this || isAncestorOf(widget));
}

bool TPopUpPalette::eventFilter(QObject* watched, QEvent* event)
{
    // Input reaches the program through its windows first: the popup
    // decides there, once per input, for every window but its own.
    if (!m_loop || keepOpen || !qobject_cast<QWindow*>(watched) || insidePopup(watched))
        return QWidget::eventFilter(watched, event);
    // A middle-button press stays Other and is left to PopupFilterInput's default answer.
    PopupInputKind kind = PopupInputKind::Other;
    int key = 0;
    QPoint global;
    switch (event->type()) {
    case QEvent::MouseMove:
        kind = PopupInputKind::MouseMove;
        global = static_cast<QMouseEvent*>(event)->globalPosition().toPoint();
        break;
    case QEvent::MouseButtonPress: {
        const auto* mouse = static_cast<QMouseEvent*>(event);
        if (mouse->button() == Qt::LeftButton)
            kind = PopupInputKind::LeftButtonDown;
        else if (mouse->button() == Qt::RightButton)
            kind = PopupInputKind::RightButtonDown;
        break;
    }
    case QEvent::NonClientAreaMouseButtonPress:
        if (static_cast<QMouseEvent*>(event)->button() == Qt::LeftButton)
            kind = PopupInputKind::NonClientButtonDown;
        break;
    case QEvent::KeyPress:
        kind = PopupInputKind::KeyDown;
        key = static_cast<QKeyEvent*>(event)->key();
        break;
    default:
        break;
    }
    const PopupInputAnswer a
        = PopupFilterInput(kind, key, global, CloseOnAnyInput, m_mouseBox, m_mouseBoxKnown);
    if (a.mouseMoveOutside && OnMouseMoveOutside)
        gui::guarded([&] { OnMouseMoveOutside(global); });
    if (a.sendKeyToPopup) {
        const auto* k = static_cast<QKeyEvent*>(event);
        // The popup holds no keyboard focus, so a copy of the key is sent straight to it while the
        // original is swallowed.
        QKeyEvent copy(QEvent::KeyPress, k->key(), k->modifiers(), k->text());
        QCoreApplication::sendEvent(this, &copy);
    }
    if (a.result != None)
        close(a.result);
    return a.handled && !a.passOn;
}

void TPopUpPalette::keyPressEvent(QKeyEvent* event)
{
    // Keys arrive here when the popup was activated itself or when eventFilter re-sends them.
    switch (event->key()) {
    case Qt::Key_Escape:
        close(Cancel);
        break;
    case Qt::Key_Return:
    case Qt::Key_Enter:
        close(OK);
        break;
    default:
        QWidget::keyPressEvent(event);
    }
}

void TPopUpPalette::hideEvent(QHideEvent* event)
{
    // Hidden by a click outside (Qt closes popups itself): Cancel.
    if (m_result == None && !keepOpen)
        m_result = Cancel;
    if (m_loop && !keepOpen)
        m_loop->quit();
    QWidget::hideEvent(event);
}

// ---- colour palette ---------------------------------------------------------

Color TColorPalette::paletteColorAt(int x, int y, int width, int height)
{
    // Hues across; from white at the top through the full colour to black
    // at the bottom; the last rows a grey scale.
    const int greyRows = std::max(1, height / 10);
    // At height 150, the last 15 rows (y 135–149) are grey, running from white at x = 0 to black
    // at the last column.
    if (y >= height - greyRows) {
        const int v = width > 1 ? 255 - x * 255 / (width - 1) : 0;
        return rgbColor(
            static_cast<unsigned>(v), static_cast<unsigned>(v), static_cast<unsigned>(v));
    }
    const int rows = height - greyRows;
    // For 165 × 150, x = 82 gives hue 82·359/164 = 179 and y = 67 gives lightness 255 − 67·255/134
    // = 128, the fully saturated hue. The guards avoid division by zero.
    const int hue = width > 1 ? x * 359 / (width - 1) : 0;
    const int lightness = rows > 1 ? 255 - y * 255 / (rows - 1) : 128;
    return gui::fromQColor(QColor::fromHsl(hue, 255, std::clamp(lightness, 0, 255)));
}

TColorPalette::TColorPalette(QWidget* parent)
    : TPopUpPalette(parent)
    , m_palette(new TTessaryPaintBox(this))
    , m_box(new TTessaryColorBox(this))
{
    setWindowFlag(Qt::FramelessWindowHint, false);
    resize(169, 258);
    setAutoFillBackground(true);
    m_palette->setGeometry(2, 2, 165, 150);
    m_palette->setCursor(Qt::CrossCursor);
    // The picture is computed once at the paint box's size, so mouse coordinates index its pixels
    // directly.
    m_picture = QImage(165, 150, QImage::Format_RGB32);
    for (int y = 0; y < m_picture.height(); ++y)
        for (int x = 0; x < m_picture.width(); ++x)
            m_picture.setPixelColor(x, y, gui::toQColor(paletteColorAt(x, y, 165, 150)));
    m_palette->OnPaint = [this](QPainter& p) { p.drawImage(0, 0, m_picture); };
    m_palette->OnMouseDown = [this](QMouseEvent* e) {
        m_tracking = true;
        pick(static_cast<int>(e->position().x()), static_cast<int>(e->position().y()));
    };
    m_palette->OnMouseMove = [this](QMouseEvent* e) {
        if (m_tracking)
            pick(static_cast<int>(e->position().x()), static_cast<int>(e->position().y()));
    };
    m_palette->OnMouseUp = [this](QMouseEvent* e) {
        pick(static_cast<int>(e->position().x()), static_cast<int>(e->position().y()));
        // The sliders catch up with a drag only on release.
        refresh();
        m_tracking = false;
    };
    m_palette->OnDblClick = [this](QMouseEvent*) { close(OK); };
    m_box->setGeometry(2, 156, 40, 70);

    const char* const hints[3] = { "Red", "Green", "Blue" };
    const Color thumbs[3] = { rgbColor(255, 0, 0), rgbColor(0, 160, 0), rgbColor(0, 0, 255) };
    for (int i = 0; i < 3; ++i) {
        auto* slider = new TTessarySlider(this);
        slider->setGeometry(48, 158 + i * 24, 90, 18);
        slider->SetMaximum(255);
        slider->ThumbColor = thumbs[i];
        slider->setToolTip(QString::fromLatin1(hints[i]));
        auto* label = new QLabel(this);
        label->setGeometry(140, 158 + i * 24, 27, 18);
        slider->SetFeedbackPanel(label);
        // m_updating mutes this handler while refresh sets the sliders one by one. Without it, the
        // new red would combine with the old green and blue, and a None colour would be
        // overwritten.
        auto changed = [this] {
            if (m_updating)
                return;
            CurrentColor = rgbColor(static_cast<unsigned>(m_sliders[0]->Value()),
                static_cast<unsigned>(m_sliders[1]->Value()),
                static_cast<unsigned>(m_sliders[2]->Value()));
            m_box->setColor(CurrentColor);
        };
        slider->OnValueChange = changed;
        slider->OnValueChanging = changed;
        m_sliders[i] = slider;
        m_labels[i] = label;
    }
    auto* ok = new gui::TTessaryButton(this);
    ok->SetCaption("OK");
    ok->setGeometry(4, 230, 76, 24);
    ok->OnClick = [this] { close(OK); };
    auto* customButton = new gui::TTessaryButton(this);
    customButton->SetCaption("Custom...");
    customButton->setGeometry(88, 230, 76, 24);
    customButton->OnClick = [this] { custom(); };
    // Each popup starts from CurrentColor as the caller left it.
    OnPopup = [this] {
        m_tracking = false;
        refresh();
    };
}

void TColorPalette::pick(int x, int y)
{
    x = std::clamp(x, 0, m_picture.width() - 1);
    y = std::clamp(y, 0, m_picture.height() - 1);
    CurrentColor = gui::fromQColor(m_picture.pixelColor(x, y));
    m_box->setColor(CurrentColor);
}

void TColorPalette::refresh()
{
    m_updating = true;
    m_box->setColor(CurrentColor);
    // None has no RGB parts, so the sliders show white while the swatch still shows None.
    const Color rgb = ColorToRGB(CurrentColor == ColorNone ? clWhite : CurrentColor);
    const int values[3] = { static_cast<int>(redOf(rgb)), static_cast<int>(greenOf(rgb)),
        static_cast<int>(blueOf(rgb)) };
    for (int i = 0; i < 3; ++i) {
        m_sliders[i]->SetValue(values[i]);
        m_labels[i]->setText(QString::number(values[i]));
    }
    m_updating = false;
}

std::vector<Color> TColorPalette::loadCustomColors()
{
    std::vector<Color> colors;
    try {
        SettingsStore store;
        // Unreadable or unparsable values are skipped, and the order follows the store's order of
        // names.
        for (const auto& name : store.valueNames(kCustomColorsKey))
            if (auto text = store.readString(kCustomColorsKey, name))
                if (auto c = StringToColor(*text))
                    colors.push_back(*c);
    } catch (...) {
        // Custom colours are a convenience: failures are ignored.
    }
    return colors;
}

void TColorPalette::saveCustomColors(const std::vector<Color>& colors)
{
    try {
        SettingsStore store;
        store.update([&](SettingsData& data) {
            // The section is rewritten whole: colour i is stored under "Color" plus the letter 'A'
            // + i.
            data.deleteKey(kCustomColorsKey);
            for (std::size_t i = 0; i < colors.size(); ++i)
                data.writeString(kCustomColorsKey, "Color" + std::string(1, char('A' + i)),
                    ColorToString(colors[i]));
        });
    } catch (...) {
    }
}

void TColorPalette::custom()
{
    const auto saved = loadCustomColors();
    for (std::size_t i = 0; i < saved.size() && i < 16; ++i)
        QColorDialog::setCustomColor(static_cast<int>(i), gui::toQColor(saved[i]));
    // While the modal dialog runs, keepOpen stops the hide, a focus change and the input filter
    // from ending the popup.
    keepOpen = true;
    hide();
    const QColor chosen = QColorDialog::getColor(gui::toQColor(m_box->color()), parentWidget());
    keepOpen = false;
    // An invalid colour means the dialog was cancelled, and CurrentColor stays as it was.
    if (chosen.isValid()) {
        CurrentColor = gui::fromQColor(chosen);
        refresh();
    }
    std::vector<Color> colors;
    for (int i = 0; i < QColorDialog::customCount(); ++i)
        colors.push_back(gui::fromQColor(QColorDialog::customColor(i)));
    // Custom colours are saved whether or not a colour was chosen.
    saveCustomColors(colors);
    // The popup comes back to the front, its loop still running.
    if (m_loop) {
        show();
        raise();
    }
}

} // namespace omx::designer
