#include "controls/db_date_picker.h"

#include "base/data_text.h"
#include "base/format_settings.h"
#include "db/dataset.h"
#include "db/field.h"
#include "db/value.h"
#include "gui/guard.h"

#include <QApplication>
#include <QKeyEvent>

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
    showValue(m_value, m_empty);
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
        // A separator typed after digits that filled a section (and so
        // moved on to the next one) is the move already made: it must not
        // skip the section the date goes on in.
        const QString typed = event->text();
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
    guarded([&] {
        if (m_dataset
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
}

} // namespace omx::controls
