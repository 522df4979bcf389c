/*
 * Spin edits: a line edit with a two-arrow button at its right, for 32-bit integers or for reals.
 * TTimerSpeedButton steps on a press and, with tbAllowTimer, keeps stepping while it is held.
 * TSpinButton stacks two of them and passes their steps to OnUpClick and OnDownClick, which the
 * edit base routes to its virtual UpClick and DownClick. TSpinEditBase filters typed and pasted
 * characters through IsNumberChar and IsValidChar, and calls ExitCheck when it loses focus; there
 * each edit corrects its text and raises OnChange if the text changed.
 */
#include "gui/spin_edit.h"

#include "base/format_settings.h"
#include "base/number_format.h"
#include "gui/guard.h"
#include "gui/hyperlink_label.h"

#include <QApplication>
#include <QContextMenuEvent>
#include <QFocusEvent>
#include <QFontMetrics>
#include <QKeyEvent>
#include <QPainter>
#include <QStyle>
#include <QTimer>
#include <QValidator>

#include <algorithm>
#include <charconv>
#include <cmath>
#include <limits>

namespace omx::gui
{
namespace
{

// The default arrow size, then the repeat timing: first repeat after 400 ms, then every 100 ms.
constexpr int kButtonWidth = 15;
constexpr int kButtonHeight = 17;
constexpr int kFirstDelay = 400;
constexpr int kRepeatDelay = 100;

// A decimal integer within 32 bits: an optional sign and digits, nothing
// else (no blanks, no hexadecimal forms).
bool readDecimal(const QString& text, std::int32_t& value)
{
    const std::string t = text.toStdString();
    const char* first = t.data();
    const char* last = t.data() + t.size();
    // from_chars takes no leading '+', so it is skipped here. For example, "+12" reads 12; "12a"
    // fails (end is not last); "", "+" and "-" fail; an out-of-range value such as "99999999999"
    // fails.
    if (first != last && *first == '+')
        ++first;
    const auto [end, ec] = std::from_chars(first, last, value);
    return ec == std::errc() && end == last && first != last;
}

bool isControlChar(QChar c)
{
    // The ASCII control characters: those below space, and DEL.
    return c.unicode() < 0x20 || c.unicode() == 0x7F;
}

} // namespace

// Takes texts made of characters a number of the edit can hold (typed,
// pasted or dropped); texts the program sets are not checked.
class NumberCharValidator : public QValidator
{
public:
    explicit NumberCharValidator(TSpinEditBase* edit)
        : QValidator(edit)
        , m_edit(edit)
    {
    }
    // Every character must pass IsNumberChar, and an empty text is Acceptable. The result is never
    // Intermediate, so Qt refuses any edit that would bring in another character.
    State validate(QString& input, int&) const override
    {
        for (QChar c : input) {
            if (!m_edit->IsNumberChar(c))
                return Invalid;
        }
        return Acceptable;
    }

private:
    TSpinEditBase* m_edit;
};

// ------------------------------------------------------------ timer button

TTimerSpeedButton::TTimerSpeedButton(QWidget* parent)
    : TTessarySpeedButton(parent)
{
}

bool TTimerSpeedButton::Repeating() const
{
    // False before the first press, because the timer is only made then.
    return m_timer && m_timer->isActive();
}

int TTimerSpeedButton::RepeatInterval() const
{
    return m_timer ? m_timer->interval() : 0;
}

void TTimerSpeedButton::step()
{
    if (OnStep)
        OnStep();
}

void TTimerSpeedButton::mousePressEvent(QMouseEvent* event)
{
    TTessarySpeedButton::mousePressEvent(event);
    // Nothing happens unless the base class began tracking the press.
    if (!Tracking())
        return;
    if (TimeBtnState & tbAllowTimer) {
        // The timer is made and connected once, on the first press; each press restarts it at the
        // first delay.
        if (!m_timer) {
            m_timer = new QTimer(this);
            QObject::connect(
                m_timer, &QTimer::timeout, this, [this] { guarded([this] { timerExpired(); }); });
        }
        m_timer->start(kFirstDelay);
    }
    // The step comes at the press itself, so a short click steps exactly once.
    step();
}

void TTimerSpeedButton::mouseReleaseEvent(QMouseEvent* event)
{
    if (m_timer)
        m_timer->stop();
    // The press already stepped; the release only draws the button up.
    const auto saved = std::move(OnClick);
    OnClick = nullptr;
    TTessarySpeedButton::mouseReleaseEvent(event);
    OnClick = saved;
}

void TTimerSpeedButton::timerExpired()
{
    // After the first timeout the interval drops to the repeat delay: steps come at 0, 400, 500,
    // 600 ms and so on.
    m_timer->setInterval(kRepeatDelay);
    // Steps happen only while the button is still down and tracking.
    if (State() == bsDown && Tracking()) {
        try {
            step();
        } catch (...) {
            // Stopping before the rethrow keeps a failing step from running again every 100 ms.
            m_timer->stop();
            throw;
        }
    }
}

void TTimerSpeedButton::paintEvent(QPaintEvent* event)
{
    TTessarySpeedButton::paintEvent(event);
    if (!(TimeBtnState & tbFocusRect))
        return;
    QPainter p(this);
    // A dotted rectangle inset by 3, moved by one pixel when the button is down; the -1 keeps a
    // 1-pixel pen inside the inset rectangle.
    QRect r = rect().adjusted(3, 3, -3, -3);
    if (State() == bsDown)
        r.translate(1, 1);
    QPen pen(Qt::black, 1, Qt::DotLine);
    p.setPen(pen);
    p.drawRect(r.adjusted(0, 0, -1, -1));
}

// ------------------------------------------------------------- spin button

TSpinButton::TSpinButton(QWidget* parent)
    : QWidget(parent)
    , m_up(new TTimerSpeedButton(this))
    , m_down(new TTimerSpeedButton(this))
    , m_focused(m_up)
{
    m_up->SetKind(TTessaryButtonKinds::tqkSpinUp);
    m_down->SetKind(TTessaryButtonKinds::tqkSpinDown);
    // Both arrows repeat and never take focus, so keyboard focus stays on the spin button or its
    // focus control.
    for (TTimerSpeedButton* b : { m_up, m_down }) {
        b->TimeBtnState = TTimerSpeedButton::tbAllowTimer;
        b->setFocusPolicy(Qt::NoFocus);
    }
    m_up->OnStep = [this] {
        arrowPressed(m_up);
        if (OnUpClick)
            OnUpClick();
    };
    m_down->OnStep = [this] {
        arrowPressed(m_down);
        if (OnDownClick)
            OnDownClick();
    };
    setFocusPolicy(Qt::NoFocus);
    resize(kButtonWidth, kButtonHeight);
    layoutButtons();
}

// Only a tab-focusable spin button moves its focus marker. Focus then goes to the focus control
// when it is tab-focusable and enabled, or else to the spin button when that is tab-focusable; in
// a spin edit the control is the edit.
void TSpinButton::arrowPressed(TTimerSpeedButton* button)
{
    if (focusPolicy() & Qt::TabFocus)
        setFocusButton(button);
    QWidget* target = m_focusControl;
    if (target && (target->focusPolicy() & Qt::TabFocus) && target->isEnabled()) {
        if (!target->hasFocus())
            target->setFocus(Qt::MouseFocusReason);
    } else if (focusPolicy() & Qt::TabFocus) {
        setFocus(Qt::MouseFocusReason);
    }
}

void TSpinButton::setFocusButton(TTimerSpeedButton* button)
{
    if (button == m_focused)
        return;
    // The marker moves to the new arrow, which shows it only while the spin button has focus.
    m_focused->TimeBtnState &= ~TTimerSpeedButton::tbFocusRect;
    m_focused->update();
    m_focused = button;
    if (hasFocus()) {
        m_focused->TimeBtnState |= TTimerSpeedButton::tbFocusRect;
        m_focused->update();
    }
}

void TSpinButton::layoutButtons()
{
    const int w = std::max(width(), kButtonWidth);
    // The upper arrow gets half the height, rounded down, and the lower arrow the rest: 17 gives 8
    // and 9.
    const int upHeight = height() / 2;
    m_up->setGeometry(0, 0, w, upHeight);
    m_down->setGeometry(0, upHeight, w, height() - upHeight);
}

void TSpinButton::resizeEvent(QResizeEvent*)
{
    // Resizing inside the handler raises another resize event, which then lays the arrows out at
    // the corrected width.
    if (width() < kButtonWidth)
        resize(kButtonWidth, height());
    layoutButtons();
}

// Space presses the marked arrow; Up and Down move the marker and step. Keyboard steps skip
// arrowPressed and the repeat timer.
void TSpinButton::keyPressEvent(QKeyEvent* event)
{
    guarded([&] {
        switch (event->key()) {
        case Qt::Key_Space:
            if (const auto& click = m_focused == m_up ? OnUpClick : OnDownClick)
                click();
            break;
        case Qt::Key_Up:
            setFocusButton(m_up);
            if (OnUpClick)
                OnUpClick();
            break;
        case Qt::Key_Down:
            setFocusButton(m_down);
            if (OnDownClick)
                OnDownClick();
            break;
        default:
            QWidget::keyPressEvent(event);
        }
    });
}

void TSpinButton::focusInEvent(QFocusEvent* event)
{
    m_focused->TimeBtnState |= TTimerSpeedButton::tbFocusRect;
    m_focused->update();
    QWidget::focusInEvent(event);
}

void TSpinButton::focusOutEvent(QFocusEvent* event)
{
    m_focused->TimeBtnState &= ~TTimerSpeedButton::tbFocusRect;
    m_focused->update();
    QWidget::focusOutEvent(event);
}

void TSpinButton::changeEvent(QEvent* event)
{
    if (event->type() == QEvent::EnabledChange) {
        m_up->setEnabled(isEnabled());
        m_down->setEnabled(isEnabled());
    }
    QWidget::changeEvent(event);
}

// -------------------------------------------------------------- edit base

TSpinEditBase::TSpinEditBase(QWidget* parent)
    : QLineEdit(parent)
    , m_button(new TSpinButton(this))
{
    // The arrows focus the edit and call its virtual steps; the arrow cursor replaces the I-beam
    // the button would take from the line edit.
    m_button->SetFocusControl(this);
    m_button->OnUpClick = [this] { UpClick(); };
    m_button->OnDownClick = [this] { DownClick(); };
    m_button->setCursor(Qt::ArrowCursor);
    setValidator(new NumberCharValidator(this));
    setMinimumHeight(MinimumHeight());
    // Starts 121 wide and at least 21 high, or the minimum height if that is larger.
    resize(121, std::max(MinimumHeight(), 21));
    placeButton();
}

int TSpinEditBase::MinimumHeight() const
{
    // Four system borders, the character height and a quarter of the
    // smaller of the font and system font heights.
    constexpr int kBorder = 1;
    const int charHeight = QFontMetrics(font()).height();
    const int systemHeight = QFontMetrics(QApplication::font()).height();
    // For example, a character height of 16 and a system height of 16 give 4+16+4+2=26.
    return 4 * kBorder + charHeight + std::min(charHeight, systemHeight) / 4 + 2;
}

bool TSpinEditBase::IsValidText(const QString& text) const
{
    // An empty text is valid.
    return std::all_of(text.begin(), text.end(), [this](QChar c) { return IsValidChar(c); });
}

bool TSpinEditBase::IsValidChar(QChar key) const
{
    // Control characters pass, except carriage return, and backspace (8) while the editor is
    // disabled; printable characters need an enabled editor and a number character.
    if (isControlChar(key))
        return key.unicode() != '\r' && (m_editorEnabled || key.unicode() != 8);
    return m_editorEnabled && IsNumberChar(key);
}

void TSpinEditBase::Beep() const
{
    if (MessageBeepHook)
        MessageBeepHook();
}

void TSpinEditBase::placeButton()
{
    const int bw = m_button->width();
    // The button sits 2 pixels in from the top and right, and is never less than 2 high.
    m_button->setGeometry(width() - bw - 2, 2, bw, std::max(height() - 4, 2));
    // The text keeps clear of the arrows.
    setTextMargins(0, 0, bw + 3, 0);
}

void TSpinEditBase::keyPressEvent(QKeyEvent* event)
{
    guarded([&] {
        if (event->key() == Qt::Key_Up) {
            UpClick();
            event->accept();
            return;
        }
        if (event->key() == Qt::Key_Down) {
            DownClick();
            event->accept();
            return;
        }
        if (event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter) {
            // The line edit passes Enter on: the dialog presses its default
            // button.
            QLineEdit::keyPressEvent(event);
            return;
        }
        // Paste and cut are dealt with before the character check, and only on an editable edit;
        // any other edit drops them.
        if (event->matches(QKeySequence::Paste) || event->matches(QKeySequence::Cut)) {
            // Pasted text goes through the validator, which takes only
            // characters a number can hold.
            if (m_editorEnabled && !isReadOnly())
                QLineEdit::keyPressEvent(event);
            return;
        }
        const QString text = event->text();
        // Ctrl chords, such as undo, skip the character check; refused text beeps and is consumed.
        if (!text.isEmpty() && !(event->modifiers() & Qt::ControlModifier)) {
            if (!IsValidText(text)) {
                Beep();
                event->accept();
                return;
            }
        }
        // A Delete whose text passes the control-character rule still reaches here, and is refused
        // while the editor is disabled.
        if (!m_editorEnabled && (event->key() == Qt::Key_Delete)) {
            Beep();
            return;
        }
        QLineEdit::keyPressEvent(event);
    });
}

void TSpinEditBase::focusInEvent(QFocusEvent* event)
{
    QLineEdit::focusInEvent(event);
    // A click with the left button places the cursor instead; the selection is made after the
    // focus-in handling has finished.
    if (AutoSelect && !(QApplication::mouseButtons() & Qt::LeftButton))
        QTimer::singleShot(0, this, [this] { selectAll(); });
}

void TSpinEditBase::focusOutEvent(QFocusEvent* event)
{
    // The text is corrected before the base class handles the focus loss.
    guarded([&] { ExitCheck(); });
    QLineEdit::focusOutEvent(event);
}

void TSpinEditBase::resizeEvent(QResizeEvent* event)
{
    QLineEdit::resizeEvent(event);
    placeButton();
}

void TSpinEditBase::mousePressEvent(QMouseEvent* event)
{
    // Middle-click pastes the selection on X11: an edit that refuses typing
    // refuses that too.
    if (event->button() == Qt::MiddleButton && (!m_editorEnabled || isReadOnly()))
        return;
    QLineEdit::mousePressEvent(event);
}

void TSpinEditBase::mouseReleaseEvent(QMouseEvent* event)
{
    if (event->button() == Qt::MiddleButton && (!m_editorEnabled || isReadOnly()))
        return;
    QLineEdit::mouseReleaseEvent(event);
}

void TSpinEditBase::contextMenuEvent(QContextMenuEvent* event)
{
    // With the editor disabled, no menu opens, so its paste entry cannot be reached.
    if (!m_editorEnabled) {
        event->accept();
        return;
    }
    QLineEdit::contextMenuEvent(event);
}

void TSpinEditBase::changeEvent(QEvent* event)
{
    if (event->type() == QEvent::EnabledChange)
        m_button->setEnabled(isEnabled());
    // The minimum height depends on the font, so it is recomputed.
    if (event->type() == QEvent::FontChange)
        setMinimumHeight(MinimumHeight());
    QLineEdit::changeEvent(event);
}

// ------------------------------------------------------- integer spin edit

TTessarySpinEdit::TTessarySpinEdit(QWidget* parent)
    : TSpinEditBase(parent)
{
    setText(QStringLiteral("0"));
}

bool TTessarySpinEdit::IsNumberChar(QChar key) const
{
    // Only digits and '-' can be typed; '+' cannot, although readDecimal accepts it.
    return key == u'-' || (key >= u'0' && key <= u'9');
}

std::int32_t TTessarySpinEdit::Value() const
{
    std::int32_t v = 0;
    // An unreadable text, such as "" or "-", counts as MinValue.
    return readDecimal(text(), v) ? v : MinValue;
}

std::int32_t TTessarySpinEdit::ClampValue(std::int64_t v) const
{
    // The range holds only when MinValue and MaxValue differ; the negative rule comes after it, so
    // a range with a negative minimum still gives 0 when negatives are off. With Min 0 and Max 10,
    // 12 gives 10; the result then saturates to 32 bits.
    if (MinValue != MaxValue)
        v = std::clamp<std::int64_t>(v, MinValue, MaxValue);
    if (v < 0 && !AllowNegativeNumbers)
        v = 0;
    return static_cast<std::int32_t>(std::clamp<std::int64_t>(
        v, std::numeric_limits<std::int32_t>::min(), std::numeric_limits<std::int32_t>::max()));
}

void TTessarySpinEdit::SetValue(std::int64_t v)
{
    const std::int32_t n = ClampValue(v);
    // An empty text already reads as MinValue, so it stays empty.
    if (text().isEmpty() && n == MinValue)
        return;
    setText(QString::number(n));
}

void TTessarySpinEdit::UpClick()
{
    if (isReadOnly()) {
        Beep();
        return;
    }
    // The sum is taken in 64 bits, so stepping past the 32-bit limits saturates in ClampValue
    // instead of overflowing.
    SetValue(std::int64_t(Value()) + Increment);
    if (OnChange)
        OnChange();
}

void TTessarySpinEdit::DownClick()
{
    if (isReadOnly()) {
        Beep();
        return;
    }
    SetValue(std::int64_t(Value()) - Increment);
    if (OnChange)
        OnChange();
}

void TTessarySpinEdit::ExitCheck()
{
    // With Min 1 and Max 5: "" becomes "1", "-" becomes "1" and "9" becomes "5"; OnChange is
    // raised only when the final text differs from the text on entry.
    const QString before = text();
    if (text().isEmpty())
        setText(QString::number(MinValue));
    std::int32_t read = 0;
    // A text that does not read as a number shows what it counts as.
    if (!readDecimal(text(), read))
        setText(QString::number(Value()));
    // Value is read again here, after the earlier corrections.
    if (ClampValue(Value()) != Value())
        SetValue(Value());
    if (text() != before && OnChange)
        OnChange();
}

// ---------------------------------------------------------- real spin edit

TTessaryRealEdit::TTessaryRealEdit(QWidget* parent)
    : TSpinEditBase(parent)
{
    setText(QStringLiteral("0.0"));
}

bool TTessaryRealEdit::IsNumberChar(QChar key) const
{
    // '.' and the locale's decimal separator can both be typed, and so can '+'.
    return key == u'+' || key == u'-' || key == u'.'
        || key == QChar(DefaultFormatSettings().DecimalSeparator) || (key >= u'0' && key <= u'9');
}

double TTessaryRealEdit::Value() const
{
    double v = 0;
    // A text that does not parse, or that gives an infinity or NaN, counts as MinValue.
    if (!TryStrToFloat(text().toStdString(), v, DefaultFormatSettings()) || !std::isfinite(v))
        return MinValue;
    return v;
}

double TTessaryRealEdit::ClampValue(double x) const
{
    // Reals have no negative rule and no saturation; only the range applies, and only when
    // MinValue and MaxValue differ.
    if (MinValue != MaxValue)
        x = std::clamp(x, MinValue, MaxValue);
    return x;
}

void TTessaryRealEdit::SetValue(double x)
{
    // The text is written in fixed notation, with Decimals as the digit count.
    setText(QString::fromStdString(FloatToStrF(ClampValue(x), FloatFormat::Fixed, 18, Decimals)));
}

void TTessaryRealEdit::UpClick()
{
    if (isReadOnly()) {
        Beep();
        return;
    }
    SetValue(Value() + Increment);
    if (OnChange)
        OnChange();
}

void TTessaryRealEdit::DownClick()
{
    if (isReadOnly()) {
        Beep();
        return;
    }
    SetValue(Value() - Increment);
    if (OnChange)
        OnChange();
}

void TTessaryRealEdit::ExitCheck()
{
    const QString before = text();
    double read = 0;
    // A text that does not read as a number shows what it counts as.
    if (!TryStrToFloat(text().toStdString(), read, DefaultFormatSettings()) || !std::isfinite(read))
        SetValue(Value());
    else if (ClampValue(Value()) != Value())
        SetValue(Value());
    if (text() != before && OnChange)
        OnChange();
}

} // namespace omx::gui
