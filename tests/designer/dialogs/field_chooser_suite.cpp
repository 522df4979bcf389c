// The field chooser lists the tables and fields of the designer's
// connection through the report engine's data binding, on every back end
// the suite is instantiated for.
#include "tests/designer/dialogs/field_chooser_suite.h"

#include "designer/dialogs/band_editor_form.h"
#include "designer/dialogs/field_chooser.h"
#include "gui/list_controls.h"
#include "report/data_source.h"
#include "report/model.h"
#include "tests/designer/dialogs/dialog_test_support.h"

#include <QComboBox>
#include <QLabel>
#include <QListWidget>
#include <QToolButton>

namespace omx::designer::test
{

using db::test::BackendSetup;
using db::test::TempDir;
using db::test::TestDatabase;

// Builds a fresh database for each test, then points the dialogs' shared services at a designer
// connection on it.
void FieldChooserSuite::SetUp()
{
    // The back end's create fills m_database and m_dir for this test's name and returns a reason
    // text when it cannot serve it; an empty text means the database is ready.
    const std::string skip = GetParam().create(
        m_database, m_dir, ::testing::UnitTest::GetInstance()->current_test_info()->name());
    if (!skip.empty())
        GTEST_SKIP() << skip;
    {
        // This scoped connection only creates the two tables and is closed at the end of the
        // block, before the designer's own connection is opened.
        db::Connection setup(m_database.connectionText);
        setup.executeScript("CREATE TABLE albums (title VARCHAR(40), id INTEGER)");
        // The columns of orders are out of alphabetical order (zeta first), so a listing in
        // database order can be told from a name-sorted one.
        setup.executeScript(
            "CREATE TABLE orders (zeta INTEGER, amount NUMERIC(10,2), customer VARCHAR(40))");
    }
    // m_raw is declared before m_connection, so it is destroyed after the connection that was
    // built over it.
    m_connection = std::make_unique<report::TfrDesignConnection>(m_raw);
    // The user name and password are passed empty.
    m_connection->SetReportConnection(m_database.connectionText, "", "");
    DialogServices().DesignerConnection = m_connection.get();
    // DialogServices persists across tests, so the sort order and last table are reset here; the
    // tests then check the values the dialog writes into them.
    DialogServices().FieldSortOrder = 0;
    DialogServices().LastTable.clear();
}

void FieldChooserSuite::TearDown()
{
    // The shared pointer is cleared before the connection is destroyed, so DialogServices never
    // holds a dangling connection.
    DialogServices().DesignerConnection = nullptr;
    m_connection.reset();
}

namespace
{

// Collects the item texts of the dialog's "Fields" list in the order they are shown.
QStringList fieldsShown(QDialog& d)
{
    QStringList names;
    auto* list = child<QListWidget>(d, "Fields");
    for (int i = 0; i < list->count(); ++i)
        names << list->item(i)->text();
    return names;
}

} // namespace

// A preset "[orders.customer]" opens orders with customer chosen. Changing the order keeps that
// choice, and the result is written back in brackets.
TEST_P(FieldChooserSuite, PresetFieldChosenAndBothOrders)
{
    std::string text = "[orders.customer]";
    DialogScript script { [](QDialog& d) {
        auto& form = static_cast<TfrFieldsForm&>(d);
        EXPECT_FALSE(form.WarningGlyph->isVisible());
        EXPECT_EQ(form.TableList->currentText(), "orders");
        // "Sort by Name" lists the columns as the database gives them.
        EXPECT_EQ(fieldsShown(d), (QStringList { "zeta", "amount", "customer" }));
        EXPECT_EQ(form.FieldList->currentItem()->text(), "customer");
        EXPECT_TRUE(form.OkButton->isEnabled());
        // Choosing position order is what sets FieldSortOrder to 1, as checked after the dialog
        // closes.
        form.SortByPosition->click();
        EXPECT_EQ(fieldsShown(d), (QStringList { "zeta", "amount", "customer" }));
        EXPECT_EQ(form.FieldList->currentItem()->text(), "customer"); // still chosen
        // Row 1 of zeta, amount, customer is amount, hence "[orders.amount]".
        form.FieldList->setCurrentRow(1);
        return ok(d);
    } };
    EXPECT_TRUE(ChooseField(text));
    EXPECT_EQ(text, "[orders.amount]");
    EXPECT_EQ(DialogServices().FieldSortOrder, 1);
    EXPECT_EQ(DialogServices().LastTable, "orders");
}

// A table the database lacks, given without brackets, falls back to the first table with no field
// chosen. The table picked by hand becomes LastTable for the next call.
TEST_P(FieldChooserSuite, UnknownTableOpensTheFirstAndTheChoiceIsRemembered)
{
    std::string text = "nowhere.x";
    DialogScript script {
        [](QDialog& d) {
            auto& form = static_cast<TfrFieldsForm&>(d);
            EXPECT_EQ(form.TableList->currentIndex(), 0);
            EXPECT_FALSE(form.OkButton->isEnabled()); // no field chosen yet
            const int orders = form.TableList->findText("orders");
            form.TableList->setCurrentIndex(orders);
            // setCurrentIndex does not emit activated, so the signal a user's pick would send is
            // emitted by hand to reload the fields.
            emit form.TableList->activated(orders);
            // Row 0 in database order is zeta.
            form.FieldList->setCurrentRow(0);
            return ok(d);
        },
        [](QDialog& d) {
            // The next Insert Field without a table starts on the last one.
            EXPECT_EQ(child<QComboBox>(d, "Table")->currentText(), "orders");
            return cancel(d);
        },
    };
    EXPECT_TRUE(ChooseField(text));
    EXPECT_EQ(text, "[orders.zeta]"); // the first column as the database lists them
    std::string none;
    // This empty text runs the second scripted step, and Cancel makes ChooseField return false
    // with the text left untouched.
    EXPECT_FALSE(ChooseField(none));
    EXPECT_EQ(none, "");
}

// A Master Data band's FormatText names its table: the dialog preselects that table and writes
// back the one picked.
TEST_P(FieldChooserSuite, DataPartitionListsTheTables)
{
    report::TfrBandView band;
    band.SetBandType(report::btMasterData);
    band.FormatText = "albums";
    DialogScript script { [](QDialog& d) {
        auto* tables = child<QComboBox>(d, "Table");
        EXPECT_EQ(tables->currentIndex(), tables->findText("albums"));
        EXPECT_GE(tables->count(), 3);
        tables->setCurrentIndex(tables->findText("orders"));
        return ok(d);
    } };
    EXPECT_TRUE(EditDataPartition(band, false));
    EXPECT_EQ(band.FormatText, "orders");
}

// A plain TEST without the suite's SetUp: with no connection the list stays empty, so even OK
// yields false.
TEST(FieldChooser, WithoutAConnectionNothingCanBeChosen)
{
    DialogServices().DesignerConnection = nullptr;
    std::string text;
    DialogScript script { [](QDialog& d) {
        auto& form = static_cast<TfrFieldsForm&>(d);
        EXPECT_EQ(form.TableList->count(), 0);
        EXPECT_TRUE(form.WarningGlyph->isVisible());
        EXPECT_EQ(form.WarningGlyph->toolTip(), "No database connection");
        EXPECT_FALSE(form.OkButton->isEnabled());
        return ok(d);
    } };
    EXPECT_FALSE(ChooseField(text));
}

} // namespace omx::designer::test
