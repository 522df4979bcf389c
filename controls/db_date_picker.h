#pragma once

// A date or time picker bound to one field of a dataset: it shows the
// field's value, puts the dataset in edit mode as soon as the user starts
// changing it, writes every change straight into the field (a cleared date
// or a time of exactly midnight as null) and posts the record when it loses
// the focus. The grid places one over a date or time cell being edited.
//
// The picker has no link of its own to the dataset's notifications: its
// owner calls DataChange when the record or the field changed (the grid
// does so before it shows the picker over a cell).

#include "base/date_time.h"

#include <QDateTimeEdit>

#include <array>
#include <string>
#include <vector>

namespace omx::db
{
class Dataset;
class Field;
} // namespace omx::db

namespace omx::controls
{

enum class TDateTimeKind { dtkDate, dtkTime };

class TVelDBDateTimePicker : public QDateTimeEdit
{
public:
    explicit TVelDBDateTimePicker(QWidget* parent = nullptr);

    // ---- published properties -------------------------------------------------------
    // The dataset (not owned; null unbinds) and the name of the field shown.
    void setDataSource(db::Dataset* dataset);
    db::Dataset* DataSource() const { return m_dataset; }
    void setDataField(const std::string& name);
    const std::string& DataField() const { return m_dataField; }
    bool ReadOnly = false;
    bool BeepOnError = true;
    // Whether losing the focus posts the record (off while a grid that
    // drops the picker's editing takes it away).
    bool PostOnExit = true;
    // Without it the whole value of a date-time field is kept; with it
    // (and always for other types) only the part the kind shows.
    bool TrimValue = true;
    void setKind(TDateTimeKind kind);
    TDateTimeKind Kind() const { return m_kind; }
    // The display format while a value is shown (Qt's date-time format
    // letters); empty: the locale's short date with a four-digit year (as
    // the grid shows dates) or its long time.
    void setFormat(const std::string& format);
    // The value the picker holds (days since 30 December 1899).
    DateTime dateTimeValue() const { return m_value; }
    // The picker shows an empty box (a null or zero date, or a zero time).
    bool showsEmpty() const { return m_empty; }

    // ---- typing a date --------------------------------------------------------------
    // Digits and separators typed into a numeric date build it part by part
    // (a part is full at its last digit, or at a digit no further one could
    // follow, and the typing moves on to the next; a separator typed after
    // a full part is that move already made). The date is taken when its
    // last part fills, or when the typing ends: only when it is on the
    // calendar (a year of one or two digits in the century of the typed
    // dates' rule), else it is refused with a beep and the typing stays.
    // A typing started over the shown date keeps the parts not typed; one
    // started by TypeOver (or in an empty box) needs every part typed.
    void TypeOver();
    // Digits typed and not yet taken.
    bool typing() const { return m_typing; }
    // Takes the typed date (nothing to do when nothing is typed): false,
    // after a beep when BeepOnError, when it is incomplete, not on the
    // calendar or typed with a character the date refused.
    // A date taken as its last part filled is complete: a further
    // character refuses the whole typed text (the field gets back its value
    // from before the typing, and the typing is refused until Backspace or
    // Escape); Left, Right and Backspace go back into it.
    bool FinishTyping();
    // A pasted text read whole as one date, in the order of the shown
    // format or as year-month-day with dashes (the form databases store);
    // the field takes it. False, with the picker and the field unchanged,
    // when the whole text is not one date on the calendar.
    bool PasteText(const QString& text);

    // ---- data link ------------------------------------------------------------------
    // The bound field, null when there is none (no dataset, unknown name).
    db::Field* field() const;
    // Shows the field's value of the current record.
    void DataChange();
    // Writes the picker's value into the field while the dataset edits.
    void UpdateData();
    // The link may change the field: bound, not read-only, dataset and
    // field modifiable.
    bool canModify() const;

protected:
    QString textFromDateTime(const QDateTime& dateTime) const override;
    void keyPressEvent(QKeyEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void focusOutEvent(QFocusEvent* event) override;

private:
    bool wholeValue() const;
    // The part of `value` the picker works with.
    DateTime partOf(DateTime value) const;
    // Puts the dataset in edit mode (when it may); false when it cannot.
    bool linkEdit();
    void onDateTimeChanged(const QDateTime& dateTime);
    void showValue(DateTime value, bool empty);
    void reject(QKeyEvent* event);

    db::Dataset* m_dataset = nullptr;
    std::string m_dataField;
    TDateTimeKind m_kind = TDateTimeKind::dtkDate;
    std::string m_format;
    DateTime m_value = 0;
    bool m_empty = true;
    bool m_showing = false; // the value is being shown, not changed by the user
    bool m_movedOn = false; // the last digit typed filled a section and moved on

    // The numeric parts of the date format and the text between them.
    struct Part {
        char kind = 0; // 'd', 'M' or 'y'; 0 for literal text
        int letters = 0;
        QString text; // the literal text
    };
    std::vector<Part> m_parts; // empty: the format is not typed part by part
    void parseParts();
    int partCount() const;
    // The text of part `i` (of the parts with a kind) as it shows now.
    QString partText(int i) const;
    void showTyped();
    // Digits, separators, Backspace, Left and Right while typing a date;
    // true when the key was taken.
    bool typeDateKey(QKeyEvent* event);
    bool m_typing = false;
    bool m_overType = false; // every part must be typed
    int m_part = 0; // the part typed into
    bool m_fresh = true; // the part was just entered: a digit starts it anew
    std::array<QString, 3> m_digits; // typed digits per part; empty: not typed
    // The typed date was taken as its last part filled.
    bool m_complete = false;
    // A character of the typed text was refused: the text is not taken.
    bool m_spoiled = false;
    int m_rejects = 0; // characters refused so far
    // What the picker held when the typing began.
    DateTime m_beforeValue = 0;
    bool m_beforeEmpty = true;
    // The typing begins: what the picker holds is noted.
    void beginTyping(bool overType, int part);
    // Shows and writes `value` (the typed text refused or a paste taken).
    void putValue(DateTime value, bool empty);
};

// The Qt date-time of a value and back (local time, no time zone).
QDateTime ToQDateTime(DateTime value);
DateTime FromQDateTime(const QDateTime& dateTime);

} // namespace omx::controls
