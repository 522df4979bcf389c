#include "controls/db_date_picker.h"

#include "base/data_text.h"
#include "base/date_format.h"
#include "base/format_settings.h"
#include "db/dataset.h"
#include "db/field.h"
#include "db/value.h"
#include "gui/guard.h"

#include <QApplication>
#include <QKeyEvent>
#include <QLineEdit>
#include <QRegularExpression>
#include <QSignalBlocker>

#include <algorithm>
#include <cmath>

using namespace omx::gui;

namespace omx::controls
{

namespace
{

// The epoch of DateTime values.
const QDate kEpoch(1899, 12, 30);

// A class-library date or time format as Qt's display format: "m" is the
// month in dates, "n" the minutes, "AMPM" and "am/pm" the day half.
QString qtFormat(const std::string& format, bool time)
{
    QString out;
    for (std::size_t i = 0; i < format.size(); ++i) {
        const char c = format[i];
        const std::string rest = format.substr(i);
        const auto starts = [&](const char* word) {
            return QString::fromStdString(rest).startsWith(
                QLatin1String(word), Qt::CaseInsensitive);
        };
        if (starts("ampm")) {
            out += "AP";
            i += 3;
        } else if (starts("am/pm")) {
            out += "ap";
            i += 4;
        } else if (c == 'm' || c == 'M') {
            out += time ? 'm' : 'M';
        } else if (c == 'n' || c == 'N') {
            out += 'm';
        } else if (c == '"' || c == '\'') {
            out += '\'';
        } else {
            out += QChar(c);
        }
    }
    return out;
}

} // namespace

QDateTime ToQDateTime(DateTime value)
{
    // The time of day counts away from zero before the epoch.
    const double days = std::trunc(value);
    const qint64 ms = std::llround(std::fabs(value - days) * 86400000.0);
    return QDateTime(kEpoch.addDays(static_cast<qint64>(days)), QTime(0, 0)).addMSecs(ms);
}

DateTime FromQDateTime(const QDateTime& dateTime)
{
    const double days = static_cast<double>(kEpoch.daysTo(dateTime.date()));
    const double time = dateTime.time().msecsSinceStartOfDay() / 86400000.0;
    return CombineDateTime(days, time);
}

TVelDBDateTimePicker::TVelDBDateTimePicker(QWidget* parent)
    : QDateTimeEdit(parent)
{
    setCalendarPopup(true);
    setMinimumDateTime(QDateTime(QDate(100, 1, 1), QTime(0, 0)));
    setKind(TDateTimeKind::dtkDate);
    connect(this, &QDateTimeEdit::dateTimeChanged, this,
        [this](const QDateTime& dt) { guarded([&] { onDateTimeChanged(dt); }); });
}

void TVelDBDateTimePicker::setDataSource(db::Dataset* dataset)
{
    m_dataset = dataset;
}

void TVelDBDateTimePicker::setDataField(const std::string& name)
{
    m_dataField = name;
}

void TVelDBDateTimePicker::setKind(TDateTimeKind kind)
{
    m_kind = kind;
    setCalendarPopup(kind == TDateTimeKind::dtkDate);
    setFormat(m_format);
}

void TVelDBDateTimePicker::setFormat(const std::string& format)
{
    m_format = format;
    const FormatSettings& fs = DefaultFormatSettings();
    const bool time = m_kind == TDateTimeKind::dtkTime;
    std::string f = format;
    if (f.empty()) {
        // A date shows its year in four digits, as the grid's cells do, so
        // that a year is typed and stored as it is read.
        f = time ? fs.LongTimeFormat : DataDateFormat(fs);
        // The separators of the settings.
        for (char& c : f) {
            if (!time && c == '/')
                c = fs.DateSeparator;
            else if (time && c == ':')
                c = fs.TimeSeparator;
        }
    }
    m_showing = true;
    setDisplayFormat(qtFormat(f, time));
    m_showing = false;
    parseParts();
    showValue(m_value, m_empty);
}

void TVelDBDateTimePicker::parseParts()
{
    m_parts.clear();
    if (m_kind != TDateTimeKind::dtkDate)
        return;
    const QString f = displayFormat();
    std::vector<Part> parts;
    int kinds = 0;
    const auto literal = [&](const QString& text) {
        if (parts.empty() || parts.back().kind != 0)
            parts.push_back({});
        parts.back().text += text;
    };
    for (int i = 0; i < f.size();) {
        const QChar c = f[i];
        if (c == QLatin1Char('\'')) {
            const int close = f.indexOf(QLatin1Char('\''), i + 1);
            const int end = close < 0 ? static_cast<int>(f.size()) : close;
            literal(f.mid(i + 1, end - i - 1));
            i = end + 1;
            continue;
        }
        if (!c.isLetter()) {
            literal(QString(c));
            ++i;
            continue;
        }
        int n = 1;
        while (i + n < f.size() && f[i + n] == c)
            ++n;
        // Names of days and months, and anything but a day, a month and a
        // year, are typed as the base editor types them.
        const char kind = c == QLatin1Char('d') ? 'd'
            : c == QLatin1Char('M')             ? 'M'
            : c == QLatin1Char('y')             ? 'y'
                                                : 0;
        if (kind == 0 || (kind != 'y' && n > 2) || (kind == 'y' && n != 2 && n != 4))
            return;
        parts.push_back({ kind, n, {} });
        ++kinds;
        i += n;
    }
    if (kinds == 3)
        m_parts = std::move(parts);
}

int TVelDBDateTimePicker::partCount() const
{
    return static_cast<int>(
        std::count_if(m_parts.begin(), m_parts.end(), [](const Part& p) { return p.kind != 0; }));
}

QString TVelDBDateTimePicker::partText(int i) const
{
    const auto& digits = m_digits[static_cast<std::size_t>(i)];
    if (m_typing && (!digits.isEmpty() || m_overType))
        return digits;
    int k = 0;
    for (const Part& p : m_parts) {
        if (p.kind == 0)
            continue;
        if (k++ != i)
            continue;
        const QDate d = ToQDateTime(m_value).date();
        const int v = p.kind == 'd' ? d.day() : p.kind == 'M' ? d.month() : d.year();
        const int width = p.kind == 'y' ? p.letters : p.letters == 2 ? 2 : 1;
        return QStringLiteral("%1").arg(
            p.kind == 'y' && width == 2 ? v % 100 : v, width, 10, QLatin1Char('0'));
    }
    return {};
}

void TVelDBDateTimePicker::showTyped()
{
    QString text;
    int caret = 0;
    int k = 0;
    for (const Part& p : m_parts) {
        if (p.kind == 0) {
            text += p.text;
            continue;
        }
        text += partText(k);
        if (k++ == m_part)
            caret = static_cast<int>(text.size());
    }
    // The base editor would read the text back as a date of its own (and
    // its validator would make one of it): what is typed only shows, as
    // typed, until it is taken.
    QLineEdit* line = lineEdit();
    const QSignalBlocker quiet(line);
    const QValidator* validator = line->validator();
    line->setValidator(nullptr);
    line->setText(text);
    line->setValidator(validator);
    line->setCursorPosition(caret);
}

void TVelDBDateTimePicker::TypeOver()
{
    if (m_parts.empty()) {
        // The first part is typed over.
        setSelectedSection(sectionAt(0));
        return;
    }
    beginTyping(true, 0);
    showTyped();
}

void TVelDBDateTimePicker::beginTyping(bool overType, int part)
{
    if (!m_typing) {
        m_beforeValue = m_value;
        m_beforeEmpty = m_empty;
    }
    m_typing = true;
    m_overType = overType;
    m_digits = {};
    m_part = part;
    m_fresh = true;
    m_movedOn = false;
    m_complete = false;
    m_spoiled = false;
}

void TVelDBDateTimePicker::putValue(DateTime value, bool empty)
{
    if (!linkEdit()) {
        showValue(m_value, m_empty);
        return;
    }
    m_value = value;
    m_empty = empty;
    UpdateData();
    showValue(m_value, m_empty);
}

bool TVelDBDateTimePicker::PasteText(const QString& text)
{
    if (m_parts.empty()) {
        // A time or a date with names: typed as its keys.
        for (const QChar c : text) {
            QKeyEvent typed(QEvent::KeyPress, Qt::Key_unknown, Qt::NoModifier, QString(c));
            keyPressEvent(&typed);
        }
        return true;
    }
    const DateTime value = m_value;
    const bool empty = m_empty;
    const QRegularExpression iso(QStringLiteral("^(\\d{4})-(\\d{1,2})-(\\d{1,2})$"));
    if (const QRegularExpressionMatch m = iso.match(text); m.hasMatch()) {
        const QDate d(m.captured(1).toInt(), m.captured(2).toInt(), m.captured(3).toInt());
        if (!d.isValid() || d < minimumDate() || d > maximumDate())
            return false;
        const DateTime date = FromQDateTime(QDateTime(d, QTime(0, 0)));
        putValue(wholeValue() ? CombineDateTime(date, TimeOf(m_value)) : date, false);
        return true;
    }
    // Otherwise the text is typed over the date, every part and separator
    // of it taken, and nothing left over once the date is complete.
    const bool beep = BeepOnError;
    BeepOnError = false;
    const int rejectsBefore = m_rejects;
    m_typing = false;
    beginTyping(true, 0);
    bool whole = true;
    for (const QChar c : text) {
        QKeyEvent typed(QEvent::KeyPress, Qt::Key_unknown, Qt::NoModifier, QString(c));
        if (m_complete || !typeDateKey(&typed) || m_rejects != rejectsBefore) {
            whole = false;
            break;
        }
    }
    whole = whole && FinishTyping();
    BeepOnError = beep;
    if (!whole) {
        m_typing = false;
        m_complete = false;
        // A date taken on the way is taken back.
        if (m_value != value || m_empty != empty)
            putValue(value, empty);
        else
            showValue(value, empty);
        return false;
    }
    m_complete = false;
    return true;
}

bool TVelDBDateTimePicker::typeDateKey(QKeyEvent* event)
{
    const QString typed = event->text();
    const int key = event->key();
    const int count = partCount();
    const auto start = [&] {
        if (m_typing)
            return;
        // An empty box is typed from its first part.
        beginTyping(m_empty, m_empty ? 0 : std::clamp(currentSectionIndex(), 0, count - 1));
    };
    const bool printable = !typed.isEmpty() && typed[0].unicode() >= 32
        && !(event->modifiers() & (Qt::ControlModifier | Qt::AltModifier));
    if (printable && m_complete) {
        // The date was complete: the whole typed text is refused, and the
        // field gets back what it held before the typing.
        const std::array<QString, 3> digits = m_digits;
        putValue(m_beforeValue, m_beforeEmpty);
        m_typing = true;
        m_overType = true;
        m_digits = digits;
        m_spoiled = true;
        m_complete = false;
        reject(event);
        showTyped();
        return true;
    }
    // Any other key but a modifier goes back into the date.
    if (!printable && key != Qt::Key_Shift && key != Qt::Key_Control && key != Qt::Key_Alt
        && key != Qt::Key_Meta && key != Qt::Key_AltGr)
        m_complete = false;
    const auto partAt = [&](int i) -> const Part& {
        int k = 0;
        for (const Part& p : m_parts)
            if (p.kind != 0 && k++ == i)
                return p;
        return m_parts.front();
    };
    const bool digit
        = typed.size() == 1 && typed[0] >= QLatin1Char('0') && typed[0] <= QLatin1Char('9');
    if (digit) {
        start();
        QString& d = m_digits[static_cast<std::size_t>(m_part)];
        if (m_fresh) {
            d.clear();
            m_fresh = false;
        }
        const Part& p = partAt(m_part);
        const int most = p.kind == 'y' ? p.letters : 2;
        if (d.size() >= most) {
            reject(event); // the last part is full
            return true;
        }
        d += typed[0];
        m_movedOn = false;
        const int first = d[0].digitValue();
        // Full at its last digit, or at a first digit no second one could
        // follow (a month from 2, a day from 4).
        const bool full = d.size() >= most
            || (d.size() == 1 && ((p.kind == 'M' && first > 1) || (p.kind == 'd' && first > 3)));
        linkEdit();
        if (full && m_part < count - 1) {
            ++m_part;
            m_fresh = true;
            m_movedOn = true;
        }
        showTyped();
        if (full && m_part == count - 1 && !m_fresh && FinishTyping())
            m_complete = true;
        return true;
    }
    const bool separator = typed.size() == 1 && !typed[0].isLetterOrNumber()
        && typed[0] != QLatin1Char(' ') && displayFormat().contains(typed[0]);
    if (separator) {
        // After a part that filled, the move to the next one is made.
        if (m_movedOn) {
            m_movedOn = false;
            return true;
        }
        start();
        if (m_part < count - 1) {
            ++m_part;
            m_fresh = true;
        }
        showTyped();
        return true;
    }
    if (!m_typing)
        return false;
    if (key == Qt::Key_Backspace) {
        m_spoiled = false;
        QString& d = m_digits[static_cast<std::size_t>(m_part)];
        if (!m_fresh && !d.isEmpty()) {
            d.chop(1);
        } else if (m_part > 0) {
            --m_part;
            m_digits[static_cast<std::size_t>(m_part)].chop(1);
        }
        m_fresh = false;
        m_movedOn = false;
        showTyped();
        return true;
    }
    if (key == Qt::Key_Left || key == Qt::Key_Right) {
        m_part = std::clamp(m_part + (key == Qt::Key_Left ? -1 : 1), 0, count - 1);
        m_fresh = true;
        m_movedOn = false;
        showTyped();
        return true;
    }
    return false;
}

bool TVelDBDateTimePicker::FinishTyping()
{
    if (!m_typing)
        return true;
    const auto refuse = [&] {
        if (BeepOnError)
            QApplication::beep();
        return false;
    };
    if (m_spoiled)
        return refuse();
    // Nothing typed (Backspace alone, say) changes nothing.
    if (std::all_of(
            m_digits.begin(), m_digits.end(), [](const QString& d) { return d.isEmpty(); })) {
        showValue(m_value, m_empty);
        return true;
    }
    // The parts as typed; the ones not typed as they show, with the whole
    // year.
    QString month, day, year;
    const QDate shown = ToQDateTime(m_value).date();
    int k = 0;
    for (const Part& p : m_parts) {
        if (p.kind == 0)
            continue;
        QString v = m_digits[static_cast<std::size_t>(k++)];
        if (v.isEmpty()) {
            if (m_overType)
                return refuse();
            v = QString::number(p.kind == 'd' ? shown.day()
                    : p.kind == 'M'           ? shown.month()
                                              : shown.year());
        }
        (p.kind == 'd' ? day : p.kind == 'M' ? month : year) = v;
    }
    // Read by the rule of typed dates: on the calendar, a short year in the
    // settings' century window.
    FormatSettings fs = DefaultFormatSettings();
    fs.ShortDateFormat = "m/d/yyyy";
    fs.DateSeparator = '/';
    DateTime date = 0;
    if (!TryStrToDate((month + '/' + day + '/' + year).toStdString(), date, fs)
        || date < FromQDateTime(minimumDateTime()) || date > FromQDateTime(maximumDateTime()))
        return refuse();
    if (!linkEdit()) {
        showValue(m_value, m_empty);
        return true;
    }
    m_value = wholeValue() ? CombineDateTime(DateOf(date), TimeOf(m_value)) : DateOf(date);
    m_empty = false;
    UpdateData();
    showValue(m_value, false);
    return true;
}

db::Field* TVelDBDateTimePicker::field() const
{
    return m_dataset && m_dataset->active() ? m_dataset->findField(m_dataField) : nullptr;
}

bool TVelDBDateTimePicker::canModify() const
{
    const db::Field* f = field();
    return f && !ReadOnly && m_dataset->canModify() && !f->readOnly();
}

bool TVelDBDateTimePicker::wholeValue() const
{
    const db::Field* f = field();
    return f && !TrimValue
        && (f->type() == db::FieldType::DateTime || f->type() == db::FieldType::TimeStamp);
}

DateTime TVelDBDateTimePicker::partOf(DateTime value) const
{
    if (wholeValue())
        return value;
    return m_kind == TDateTimeKind::dtkTime ? TimeOf(value) : DateOf(value);
}

bool TVelDBDateTimePicker::linkEdit()
{
    if (!canModify())
        return false;
    if (m_dataset->state() == db::DatasetState::Browse)
        m_dataset->edit();
    return true;
}

void TVelDBDateTimePicker::showValue(DateTime value, bool empty)
{
    m_value = value;
    m_empty = empty;
    m_movedOn = false;
    m_typing = false;
    m_complete = false;
    m_spoiled = false;
    m_showing = true;
    // An empty date box opens its calendar at today.
    setDateTime(ToQDateTime(empty ? Today() : value));
    m_showing = false;
    update();
}

QString TVelDBDateTimePicker::textFromDateTime(const QDateTime& dateTime) const
{
    return m_empty ? QString() : QDateTimeEdit::textFromDateTime(dateTime);
}

void TVelDBDateTimePicker::DataChange()
{
    const db::Field* f = field();
    if (!f)
        return;
    const DateTime v = f->asDateTime();
    if (m_kind == TDateTimeKind::dtkTime) {
        showValue(partOf(v), false);
        return;
    }
    const DateTime shown = partOf(v);
    if (DateOf(shown) != 0)
        showValue(shown, false);
    else
        showValue(wholeValue() ? Now() : Today(), true);
}

void TVelDBDateTimePicker::UpdateData()
{
    db::Field* f = field();
    if (!f || !m_dataset)
        return;
    const auto state = m_dataset->state();
    if (state != db::DatasetState::Edit && state != db::DatasetState::Insert)
        return;
    // A zero time of day and a zero date count as empty.
    const bool time = m_kind == TDateTimeKind::dtkTime;
    const bool empty = m_empty || (time ? TimeOf(m_value) == 0 : DateOf(m_value) == 0);
    if (empty)
        f->setValue(db::Value());
    else
        f->setValue(db::Value::dateTime(partOf(m_value)));
}

void TVelDBDateTimePicker::onDateTimeChanged(const QDateTime& dateTime)
{
    if (m_showing)
        return;
    if (!linkEdit()) {
        DataChange();
        return;
    }
    // The part the picker shows changes; the other part of a whole value
    // stays.
    const DateTime picked = FromQDateTime(dateTime);
    if (m_kind == TDateTimeKind::dtkTime)
        m_value = wholeValue() ? CombineDateTime(DateOf(m_value), TimeOf(picked)) : TimeOf(picked);
    else
        m_value = wholeValue() ? CombineDateTime(DateOf(picked), TimeOf(m_value)) : DateOf(picked);
    m_empty = false;
    UpdateData();
}

void TVelDBDateTimePicker::reject(QKeyEvent* event)
{
    ++m_rejects;
    // A character refused while a date is typed spoils the typed text.
    if (m_typing)
        m_spoiled = true;
    if (BeepOnError)
        QApplication::beep();
    event->accept();
}

void TVelDBDateTimePicker::keyPressEvent(QKeyEvent* event)
{
    guarded([&] {
        const int key = event->key();
        const Qt::KeyboardModifiers mods
            = event->modifiers() & (Qt::ShiftModifier | Qt::AltModifier | Qt::ControlModifier);
        const bool editing = m_dataset
            && (m_dataset->state() == db::DatasetState::Edit
                || m_dataset->state() == db::DatasetState::Insert);
        if (!editing && !canModify()) {
            if (key == Qt::Key_Left || key == Qt::Key_Right)
                QDateTimeEdit::keyPressEvent(event);
            else
                reject(event);
            return;
        }
        if (key == Qt::Key_Escape) {
            // The field's value is shown again; the key goes on to the
            // parent, so that a grid ends the cell's editing.
            DataChange();
            setFocus();
            event->ignore();
            return;
        }
        if (key == Qt::Key_Delete && mods == Qt::NoModifier) {
            if (linkEdit()) {
                showValue(0, m_kind == TDateTimeKind::dtkDate);
                UpdateData();
            }
            event->accept();
            return;
        }
        const QString typed = event->text();
        if (!m_parts.empty()) {
            if (typeDateKey(event)) {
                event->accept();
                return;
            }
            const bool modifierOnly = key == Qt::Key_Shift || key == Qt::Key_Control
                || key == Qt::Key_Alt || key == Qt::Key_Meta || key == Qt::Key_AltGr;
            if (!modifierOnly && !typed.isEmpty() && typed[0].unicode() >= 32) {
                reject(event); // a date takes digits and its separators
                return;
            }
            // Any other key (an arrow up, say) takes the typed date first.
            if (!modifierOnly && m_typing && !FinishTyping()) {
                event->accept();
                return;
            }
        }
        // A separator typed after digits that filled a section (and so
        // moved on to the next one) is the move already made: it must not
        // skip the section the date goes on in.
        const bool separator = typed.size() == 1 && !typed[0].isLetterOrNumber()
            && typed[0] != QLatin1Char(' ') && displayFormat().contains(typed[0]);
        if (separator && m_movedOn) {
            m_movedOn = false;
            event->accept();
            return;
        }
        // Typing into an empty box starts from the date it opens at.
        if (m_empty && !typed.isEmpty() && typed[0].unicode() >= 32)
            showValue(FromQDateTime(QDateTimeEdit::dateTime()), false);
        const Section before = currentSection();
        QDateTimeEdit::keyPressEvent(event);
        m_movedOn = typed.size() == 1 && typed[0].isDigit() && currentSection() != before;
        if (key == Qt::Key_Delete)
            return;
        if (key == Qt::Key_Insert && mods != Qt::ShiftModifier)
            return;
        linkEdit();
    });
}

void TVelDBDateTimePicker::mousePressEvent(QMouseEvent* event)
{
    const bool editing = m_dataset
        && (m_dataset->state() == db::DatasetState::Edit
            || m_dataset->state() == db::DatasetState::Insert);
    if (event->button() == Qt::LeftButton && !editing && !canModify()) {
        // No calendar opens on a field that cannot change.
        setFocus();
        event->accept();
        return;
    }
    QDateTimeEdit::mousePressEvent(event);
}

void TVelDBDateTimePicker::focusOutEvent(QFocusEvent* event)
{
    bool refused = false;
    guarded([&] {
        // A typed date that cannot be taken keeps the focus, as a failed
        // post does.
        if (!FinishTyping()) {
            refused = true;
            setFocus();
            return;
        }
        if (m_dataset && PostOnExit
            && (m_dataset->state() == db::DatasetState::Edit
                || m_dataset->state() == db::DatasetState::Insert)) {
            try {
                UpdateData();
                m_dataset->post();
            } catch (...) {
                // The record stays being edited and the picker keeps the
                // focus; the failure is not shown here.
                setFocus();
            }
        }
    });
    QDateTimeEdit::focusOutEvent(event);
    if (refused)
        showTyped();
}

} // namespace omx::controls
