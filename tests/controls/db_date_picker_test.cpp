// The data-aware date/time picker offscreen over a temporary SQLite table:
// empty dates, Delete, midnight times, trimmed and whole values, fields
// that cannot change, and posting when the focus leaves.

#include "base/format_settings.h"
#include "base/temp_files.h"
#include "controls/db_date_picker.h"
#include "db/connection.h"
#include "db/dataset.h"
#include "db/field.h"
#include "db/value.h"
#include "tests/gui/widgets_application.h"

#include <QApplication>
#include <QFocusEvent>
#include <QKeyEvent>

#include <gtest/gtest.h>

using namespace omx::controls;

namespace omx
{
namespace
{

// Drives a TVelDBDateTimePicker offscreen against a fresh SQLite file for each test. SetUp creates
// table D with one filled row and one row whose date and time columns are NULL, opens it in a
// Dataset and attaches the picker. bind sets the kind before the field and then calls DataChange,
// so the picker reads the current record in its new mode; key presses and focus loss are sent
// through QApplication::sendEvent. The suite installs fixed format settings once, and the expected
// text "3/5/2024" relies on them. Each test checks the picker's display together with the
// dataset's state and field values after an action.
class DatePicker : public ::testing::Test
{
protected:
    static void SetUpTestSuite()
    {
        omx::test::ensureWidgetsApplication();
        SetDefaultFormatSettings(FormatSettings::fixed());
    }

    void SetUp() override
    {
        // m_dir is created with the fixture object, before SetUp runs, so each test gets its own
        // database file, which is removed along with the folder.
        const std::string path = (m_dir.path() / "t.sqlite").string();
        db::createDatabaseFile(path);
        m_conn = std::make_unique<db::Connection>(path);
        m_conn->executeScript(
            "CREATE TABLE D (id INTEGER PRIMARY KEY, d DATE, t TIME, dt DATETIME, n TEXT NOT NULL);"
            "INSERT INTO D VALUES (1, '2024-03-05', '14:30:00', '2024-03-05 14:30:00', 'a');"
            "INSERT INTO D VALUES (2, NULL, NULL, NULL, 'b');");
        m_ds = std::make_unique<db::Dataset>(*m_conn);
        m_ds->openTable("D");
        m_picker.setDataSource(m_ds.get());
    }

    void bind(const std::string& field, TDateTimeKind kind)
    {
        m_picker.setKind(kind);
        m_picker.setDataField(field);
        m_picker.DataChange();
    }

    void key(int k, Qt::KeyboardModifiers mods = Qt::NoModifier)
    {
        QKeyEvent e(QEvent::KeyPress, k, mods);
        QApplication::sendEvent(&m_picker, &e);
    }

    // Reads the current record's field as a day count with the time as the fraction; 14:30, for
    // example, is 870/1440 ≈ 0.604.
    double value(const char* field) const { return m_ds->fieldByName(field).asDateTime(); }

    // Members are destroyed in reverse order: the picker first, then the dataset, the connection
    // and finally the folder holding the file.
    TempDir m_dir = TempDir::create("picker");
    std::unique_ptr<db::Connection> m_conn;
    std::unique_ptr<db::Dataset> m_ds;
    TVelDBDateTimePicker m_picker;
};

TEST_F(DatePicker, NullDateShowsAnEmptyBoxWhoseCalendarStartsAtToday)
{
    // Row 2 holds the NULL dates, so the picker is bound while that row is current.
    m_ds->last();
    bind("d", TDateTimeKind::dtkDate);
    EXPECT_TRUE(m_picker.showsEmpty());
    EXPECT_TRUE(m_picker.text().isEmpty());
    EXPECT_EQ(m_picker.date(), QDate::currentDate());

    m_ds->first();
    m_picker.DataChange();
    EXPECT_FALSE(m_picker.showsEmpty());
    EXPECT_EQ(m_picker.text(), "3/5/2024");
}

TEST_F(DatePicker, DeleteClearsTheDateButNotWithCtrl)
{
    bind("d", TDateTimeKind::dtkDate);
    key(Qt::Key_Delete, Qt::ControlModifier);
    EXPECT_EQ(m_ds->state(), db::DatasetState::Browse);
    EXPECT_FALSE(m_ds->fieldByName("d").isNull());

    key(Qt::Key_Delete);
    EXPECT_EQ(m_ds->state(), db::DatasetState::Edit);
    EXPECT_TRUE(m_ds->fieldByName("d").isNull());
    EXPECT_TRUE(m_picker.showsEmpty());
}

TEST_F(DatePicker, MidnightIsAnEmptyTime)
{
    bind("t", TDateTimeKind::dtkTime);
    EXPECT_EQ(m_picker.time(), QTime(14, 30));
    m_picker.setTime(QTime(10, 15));
    EXPECT_EQ(m_ds->state(), db::DatasetState::Edit);
    // 10:15 is 615 minutes, and 615/1440 ≈ 0.427 of a day.
    EXPECT_NEAR(value("t"), (10 * 60 + 15) / 1440.0, 1e-9);
    // Midnight, a zero fraction, is written as Null rather than as 0.
    m_picker.setTime(QTime(0, 0));
    EXPECT_TRUE(m_ds->fieldByName("t").isNull());
}

TEST_F(DatePicker, TrimValueDropsTheTimeOfADateTimeField)
{
    const double march6 = EncodeDate(2024, 3, 6);
    const double half230 = EncodeTime(14, 30, 0, 0);
    struct Case {
        bool trim;
        double expected;
    } cases[] = { { true, march6 }, { false, march6 + half230 } };
    for (const Case& c : cases) {
        m_picker.TrimValue = c.trim;
        bind("dt", TDateTimeKind::dtkDate);
        m_picker.setDate(QDate(2024, 3, 6));
        EXPECT_NEAR(value("dt"), c.expected, 1e-9) << c.trim;
        // cancel drops the edit, so the next case starts again from the stored 2024-03-05 14:30.
        m_ds->cancel();
    }
}

TEST_F(DatePicker, AFieldThatCannotChangeLetsOnlyLeftAndRightThrough)
{
    m_picker.BeepOnError = false;
    m_picker.ReadOnly = true;
    bind("d", TDateTimeKind::dtkDate);
    const QDate before = m_picker.date();
    // Up, Delete and a digit are each swallowed while ReadOnly is set.
    for (int k : { Qt::Key_Up, Qt::Key_Delete, Qt::Key_5 })
        key(k);
    EXPECT_EQ(m_picker.date(), before);
    EXPECT_EQ(m_ds->state(), db::DatasetState::Browse);
    EXPECT_FALSE(m_ds->fieldByName("d").isNull());

    m_picker.ReadOnly = false;
    key(Qt::Key_Up);
    EXPECT_EQ(m_ds->state(), db::DatasetState::Edit);
    EXPECT_NE(m_picker.date(), before);
    // The field receives the picker's new date at midnight, a whole day count with no fraction.
    EXPECT_NEAR(value("d"), FromQDateTime(QDateTime(m_picker.date(), QTime(0, 0))), 1e-9);
}

TEST_F(DatePicker, LeavingPostsAndAFailedPostKeepsTheEdit)
{
    bind("d", TDateTimeKind::dtkDate);
    m_picker.setDate(QDate(2025, 1, 2));
    QFocusEvent out(QEvent::FocusOut);
    // Losing focus posts the edit, which is why the dataset is back in Browse and a requery finds
    // the new date.
    QApplication::sendEvent(&m_picker, &out);
    EXPECT_EQ(m_ds->state(), db::DatasetState::Browse);
    m_ds->requery();
    m_ds->first();
    EXPECT_NEAR(value("d"), EncodeDate(2025, 1, 2), 1e-9);

    // A required field left empty: the post fails, the record stays in
    // edit mode.
    m_ds->edit();
    m_ds->fieldByName("n").setValue(db::Value());
    m_picker.setDate(QDate(2025, 1, 3));
    QApplication::sendEvent(&m_picker, &out);
    EXPECT_EQ(m_ds->state(), db::DatasetState::Edit);
}

TEST(DatePickerValues, QtDateTimeRoundTrip)
{
    // The values cover day 0, a noon, one minute past midnight (1/1440 of a day), a value below
    // day 1 and a negative one.
    for (double v : { 0.0, 45356.5, 45356.0 + 1.0 / 1440, 1.25, -1.5 }) {
        EXPECT_NEAR(FromQDateTime(ToQDateTime(v)), v, 1e-8) << v;
    }
    // In this day count, 45356 is 5 March 2024 and the .5 is noon.
    EXPECT_EQ(ToQDateTime(45356.5), QDateTime(QDate(2024, 3, 5), QTime(12, 0)));
}

} // namespace
} // namespace omx
