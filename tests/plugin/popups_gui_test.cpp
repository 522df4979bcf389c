// omxPopupValueList and omxPopupDateSelector offscreen against a fake host:
// what the popup lists and preselects, what reaches the variable when the
// user chooses or cancels, a table closed behind an open popup, bad fields
// and a run without a display.

#include "table_fixture.h"

#include "base/date_format.h"
#include "base/date_time.h"
#include "controls/popup_forms.h"
#include "gui/headless.h"
#include "plugin/core/ui.h"
#include "plugin/ui/popups.h"
#include "tests/gui/widgets_application.h"

#include <QApplication>
#include <QKeyEvent>
#include <QTimer>

#include <functional>

using namespace omx::controls;
using namespace omx::gui;
using namespace omx::plugin;

namespace omx
{
namespace
{

// Table fixture for the popup tests: keys and clicks go to m_host rather than to the popup, and
// the tests expect the shown popup to act on them, so each test queues its step with whilePoppedUp
// before making the blocking popup call.
class PopupActions : public test::TableTest
{
protected:
    // Runs before any fixture object is built, so the QApplication exists before m_host, a
    // QWidget, is constructed.
    static void SetUpTestSuite() { omx::test::ensureWidgetsApplication(); }
    void SetUp() override
    {
        TableTest::SetUp();
        // Popups must really show here, even if an earlier test left headless mode on; TearDown
        // turns it off again for the tests after.
        setHeadless(false);
    }
    void TearDown() override
    {
        setHeadless(false);
        TableTest::TearDown();
    }

    // Runs `step` with the shown popup of type T once its loop runs.
    template <class T> static void whilePoppedUp(std::function<void(T&)> step)
    {
        // A zero-delay timer fires only once an event loop runs, and the popup call blocks in the
        // popup's own loop, so the step sees the popup while it is open; if no visible T is found,
        // the step never runs and the captured values keep their starting ones.
        QTimer::singleShot(0, qApp, [step = std::move(step)] {
            for (QWidget* w : QApplication::topLevelWidgets())
                if (auto* p = dynamic_cast<T*>(w); p && p->isVisible()) {
                    step(*p);
                    return;
                }
            ADD_FAILURE() << "no popup shown";
        });
    }

    static void key(QObject* receiver, int k)
    {
        // Sends a key press only, with no release, delivered at once through sendEvent.
        QKeyEvent press(QEvent::KeyPress, k, Qt::NoModifier);
        QCoreApplication::sendEvent(receiver, &press);
    }

    // Builds Fruit with count rows keyed 10, 20, 30 and so on, named from the list, so count may
    // be at most 5; fruit(3) gives (10, Apple), (20, Banana), (30, Cherry) in the database Shop.
    TADOForm& fruit(int count)
    {
        std::string sql = "CREATE TABLE Fruit (code INTEGER PRIMARY KEY, name TEXT);";
        const char* names[] = { "Apple", "Banana", "Cherry", "Date", "Fig" };
        for (int i = 0; i < count; ++i)
            sql += "INSERT INTO Fruit VALUES (" + std::to_string(10 * (i + 1)) + ", '" + names[i]
                + "');";
        return openNew("Shop", sql);
    }

    QWidget m_host;
};

TEST_F(PopupActions, ValueListShowsTheRowsAndReturnsTheChosenKey)
{
    // Three records: codes 10, 20 and 30 at rows 0, 1 and 2.
    auto& t = openTable(fruit(3), "Fruit");
    setVar("Choice", "20"); // preselects Banana
    int rows = 0;
    int preselected = -1;
    whilePoppedUp<TPopupValueListForm>([&](TPopupValueListForm& p) {
        rows = p.DBListBox->RowCount();
        preselected = p.DBListBox->ItemIndex();
        EXPECT_EQ(p.width(), 120);
        EXPECT_EQ(p.DBListBox->model()->index(2, 0).data().toString(), "Cherry");
        // From the preselected row 1 (Banana), Down moves to row 2 (Cherry), and Return writes
        // that row's key, 30.
        key(&m_host, Qt::Key_Down);
        key(&m_host, Qt::Key_Return);
    });
    PopupValueList(t, "code", "name", "Width=120;RowCount=10", "Choice");
    // RowCount=10 asks for ten rows, but only three records exist.
    EXPECT_EQ(rows, 3) << "no more rows than records";
    EXPECT_EQ(preselected, 1);
    EXPECT_EQ(var("Choice"), "30");
    EXPECT_EQ(lastError(), "");

    // Escape and a click outside leave the variable alone.
    whilePoppedUp<TPopupValueListForm>([&](TPopupValueListForm&) {
        key(&m_host, Qt::Key_Up);
        key(&m_host, Qt::Key_Escape);
    });
    PopupValueList(t, "code", "name", "", "Choice");
    whilePoppedUp<TPopupValueListForm>([&](TPopupValueListForm& p) {
        key(&m_host, Qt::Key_Up);
        // A point 20 pixels beyond the popup frame's bottom-right corner, so the press lands
        // outside the popup.
        const QPoint outside = p.frameGeometry().bottomRight() + QPoint(20, 20);
        QMouseEvent click(QEvent::MouseButtonPress, QPointF(m_host.mapFromGlobal(outside)),
            QPointF(outside), Qt::LeftButton, Qt::LeftButton, Qt::NoModifier);
        QCoreApplication::sendEvent(&m_host, &click);
    });
    PopupValueList(t, "code", "name", "", "Choice");
    EXPECT_EQ(var("Choice"), "30");
}

TEST_F(PopupActions, ValueListPreselectsNothingForAValueThatIsNoKey)
{
    auto& t = openTable(fruit(5), "Fruit");
    // None of these is a key: empty, not a number, 25 between the keys 20 and 30, and a number too
    // large for a double.
    for (const char* value : { "", "abc", "25", "1e999" }) {
        setVar("Choice", value);
        int preselected = 0;
        int rows = 0;
        whilePoppedUp<TPopupValueListForm>([&](TPopupValueListForm& p) {
            preselected = p.DBListBox->ItemIndex();
            rows = p.DBListBox->RowCount();
            // Accepting with no row selected must leave the variable as it was.
            p.SetModalResult(mrPopupOk);
        });
        PopupValueList(t, "code", "name", "RowCount=x", "Choice");
        EXPECT_EQ(preselected, -1) << value;
        EXPECT_EQ(rows, 5) << "RowCount unreadable: 10, limited to the records";
        EXPECT_EQ(var("Choice"), value) << "nothing chosen, nothing written";
    }
}

TEST_F(PopupActions, ATableClosedBehindThePopupCancelsIt)
{
    auto& db = fruit(3);
    auto& t = openTable(db, "Fruit");
    setVar("Choice", "10");
    int resultAfterClose = mrPopupNone;
    whilePoppedUp<TPopupValueListForm>([&](TPopupValueListForm& p) {
        key(&m_host, Qt::Key_Down);
        // A host timer's script closes the table (and its database).
        CloseDatabase("Shop");
        resultAfterClose = p.ModalResult();
    });
    PopupValueList(t, "code", "name", "", "Choice");
    EXPECT_EQ(resultAfterClose, mrPopupCancel);
    EXPECT_EQ(var("Choice"), "10");
    EXPECT_EQ(FindDatabase("Shop"), nullptr);
}

TEST_F(PopupActions, ValueListReportsABadFieldEvenWithoutADisplay)
{
    auto& t = openTable(fruit(3), "Fruit");
    // The display field colour does not exist in Fruit.
    PopupValueList(t, "code", "colour", "", "Choice");
    EXPECT_EQ(lastError(), "colour is not a valid field name.");

    // Headless: nothing shows, the variable stays, no error.
    clearError();
    setHeadless(true);
    setVar("Choice", "10");
    PopupValueList(t, "code", "name", "", "Choice");
    PopupDateSelector("", "Day");
    EXPECT_EQ(var("Choice"), "10");
    // Day was never set in this test, and the headless date selector leaves it so.
    EXPECT_EQ(var("Day"), "<unset>");
    EXPECT_EQ(lastError(), "");
    // Field names are still checked when headless, even though nothing is shown.
    PopupValueList(t, "nope", "name", "", "Choice");
    EXPECT_EQ(lastError(), "nope is not a valid field name.");
}

TEST_F(PopupActions, DateSelectorOpensOnTheInitialDateAndWritesItsFormat)
{
    QDate shown;
    whilePoppedUp<TPopupDatePickerForm>([&](TPopupDatePickerForm& p) {
        shown = p.Calendar->selectedDate();
        // Right moves from 31/12/2024 to 1/1/2025, which the format d/m/y writes as 1/1/25.
        key(&m_host, Qt::Key_Right);
        key(&m_host, Qt::Key_Return);
    });
    PopupDateSelector("DateFormat=d/m/y;InitialDate=31/12/2024", "Day");
    EXPECT_EQ(shown, QDate(2024, 12, 31));
    EXPECT_EQ(var("Day"), "1/1/25");

    // Unreadable initial date: today; Escape writes nothing.
    whilePoppedUp<TPopupDatePickerForm>([&](TPopupDatePickerForm& p) {
        shown = p.Calendar->selectedDate();
        key(&m_host, Qt::Key_Escape);
    });
    PopupDateSelector("InitialDate=someday", "Day");
    // InitialDate=someday cannot be read, so the calendar opens on today; Escape then keeps the
    // earlier 1/1/25.
    EXPECT_EQ(shown, QDate::currentDate());
    EXPECT_EQ(var("Day"), "1/1/25");

    // The default format is the locale's short date format.
    whilePoppedUp<TPopupDatePickerForm>([&](TPopupDatePickerForm& p) {
        p.Calendar->setSelectedDate(QDate(2025, 3, 7));
        // Emitting clicked chooses the date directly, with no keys involved.
        emit p.Calendar->clicked(QDate(2025, 3, 7));
    });
    PopupDateSelector("", "Day");
    EXPECT_EQ(var("Day"), FormatDateText("Default", EncodeDate(2025, 3, 7)));

    // With a short date of two-digit years (the C locale's, hi_IN's) the
    // default form still writes all four digits: 1950 read back in the
    // century window would be 2050.
    const FormatSettings before = DefaultFormatSettings();
    FormatSettings shortYears = FormatSettings::fixed();
    shortYears.ShortDateFormat = "mm/dd/yy";
    SetDefaultFormatSettings(shortYears);
    whilePoppedUp<TPopupDatePickerForm>([&](TPopupDatePickerForm& p) {
        p.Calendar->setSelectedDate(QDate(1950, 3, 4));
        emit p.Calendar->clicked(QDate(1950, 3, 4));
    });
    PopupDateSelector("", "Day");
    // Restored straight after the popup call so that the tests after this one see the original
    // settings.
    SetDefaultFormatSettings(before);
    EXPECT_EQ(var("Day"), "03/04/1950");
}

TEST_F(PopupActions, ScriptCoordinatesAreTheMainWindowsClientCoordinates)
{
    QWidget main;
    main.setGeometry(100, 50, 300, 200);
    main.show();
    const auto saved = hostCallbacks().hostMainWindow;
    // Points the host's main window at main, so (10, 20) is taken relative to main's client area;
    // the earlier handle is put back afterwards.
    hostCallbacks().hostMainWindow = static_cast<std::uintptr_t>(main.winId());
    EXPECT_EQ(PopupScreenPoint(10, 20), main.mapToGlobal(QPoint(10, 20)));
    hostCallbacks().hostMainWindow = saved;
}

} // namespace
} // namespace omx
