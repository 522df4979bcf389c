// The field dialog, the field list frames and the table-field and
// master-detail frames offscreen, over a real SQLite database; and the
// acceptance run: an author defines a table and picks columns and a
// relation through the editor, and tqhost runs the texts that come back.

#include "action_editor/master_detail_frame.h"
#include "action_editor/table_field_selector_frame.h"
#include "action_editor/table_select_frame.h"
#include "db/connection.h"
#include "gui/head_panel.h"
#include "gui/list_controls.h"
#include "tests/action_editor/fields_fixture.h"

#include <QAction>
#include <QComboBox>
#include <QHeaderView>
#include <QLabel>
#include <QMenu>

namespace omx::editor::test
{
namespace
{

using namespace omx::plugin;

// ---- the field dialog ---------------------------------------------------------------------

// Opens the dialog on `line` for a database of `kind`; `step` looks at it
// and may change it; OK answers the written line ("<cancelled>" when the
// dialog did not close with OK).
std::string EditLine(const std::string& line, const std::function<void(TFieldEditForm&)>& step = {},
    db::DatabaseKind kind = db::DatabaseKind::Sqlite)
{
    // The hook runs when the dialog is shown. After step, accept is tried; if the dialog refused
    // it and is still visible, reject closes it, so EditFieldDef always returns.
    SetFieldEditShownHook([&](TFieldEditForm& d) {
        if (step)
            step(d);
        if (d.isVisible())
            d.accept();
        if (d.isVisible())
            d.reject();
    });
    // The line is edited in a copy, and a cancelled dialog is reported as "<cancelled>" instead of
    // whatever the copy holds.
    std::string text = line;
    const bool ok = EditFieldDef(text, kind);
    // The hook is cleared so that later dialogs in the same test are not driven by this step.
    SetFieldEditShownHook({});
    return ok ? text : "<cancelled>";
}

TEST_F(FieldsEditor, FieldDialogReadsBackWhatItWritesForEveryFieldKind)
{
    struct Case {
        FieldInput input;
        std::string line;
    };
    // Each input lists name, type index, size, decimals, Required, key kind and default. Key kind
    // 1 writes Key and 2 writes PrimaryKey. Type indices 0 to 12 follow the type words shown, from
    // String to Picture.
    const std::vector<Case> cases = {
        { { "Title", 0, 40, 0, true, 1, "none yet" },
            "Title String(40) Required Key Default=\"none yet\"" },
        { { "Code", 1, 4, 0, false, 2, "" }, "Code Char(4) PrimaryKey" },
        { { "Notes", 2, 0, 0, true, 0, "n/a" }, "Notes Memo Required Default=n/a" },
        { { "Paid", 3, 0, 0, false, 0, "False" }, "Paid Boolean Default=False" },
        { { "Qty", 4, 0, 0, true, 1, "0" }, "Qty Integer Required Key Default=0" },
        { { "Big", 5, 0, 0, false, 0, "" }, "Big BigInt" },
        { { "Id", 6, 0, 0, false, 2, "" }, "Id AutoInc PrimaryKey" },
        { { "Amount", 7, 0, 0, false, 0, "1.5" }, "Amount Currency Default=1.5" },
        { { "Unit Price", 8, 10, 2, true, 0, "0" },
            "\"Unit Price\" Float(10,2) Required Default=0" },
        { { "Due", 9, 0, 0, false, 1, "" }, "Due Date Key" },
        { { "StartsAt", 10, 0, 0, false, 0, "" }, "StartsAt Time" },
        { { "Stamp", 11, 0, 0, false, 0, "CURRENT_TIMESTAMP" },
            "Stamp DateTime Default=CURRENT_TIMESTAMP" },
        { { "Photo", 12, 0, 0, false, 0, "" }, "Photo Picture" },
        // values the reader would cut or unquote are protected
        { { "Say \"hi\"", 0, 10, 0, false, 0, "a;b" },
            "\"Say \"\"hi\"\"\" String(10) Default=\"a;b\"" },
        { { "Tag", 0, 10, 0, false, 0, "it's" }, "Tag String(10) Default=\"it's\"" },
    };
    // Each case is written from an empty line, then reopened and confirmed, so writing and reading
    // must agree exactly.
    for (const Case& c : cases) {
        const std::string written = EditLine({}, [&](TFieldEditForm& d) { fill(d, c.input); });
        EXPECT_EQ(written, c.line) << c.input.name;
        // Opening the line and pressing OK gives it back unchanged, and the
        // parts are what the author typed.
        const std::string again = EditLine(written, [&](TFieldEditForm& d) {
            // definition() reads the dialog's controls as they stand when the hook runs, before
            // OK.
            const FieldDefinition f = d.definition();
            EXPECT_EQ(f.name, c.input.name);
            EXPECT_EQ(f.typeIndex, c.input.type);
        });
        EXPECT_EQ(again, c.line) << c.input.name;
    }
}

TEST_F(FieldsEditor, FieldDialogOpensLinesAsTheyAreWritten)
{
    // A quoted name loses its quotes in the name box, and the size and Required are taken from the
    // line.
    EditLine("\"First Name\" String(20) Required", [](TFieldEditForm& d) {
        EXPECT_EQ(d.FieldName->text(), "First Name");
        EXPECT_EQ(d.FieldType->ItemIndex(), 0);
        EXPECT_EQ(d.SizeEdit->Value(), 20);
        EXPECT_TRUE(d.RequiredBox->isChecked());
    });
    // With no step, OK gives the line back unchanged.
    EXPECT_EQ(EditLine("\"First Name\" String(20) Required"), "\"First Name\" String(20) Required");

    // Access: no sizes for Float, no plain key.
    EXPECT_EQ(EditLine(
                  "Price Float(10,2) Key",
                  [](TFieldEditForm& d) {
                      // For DatabaseKind::Access, Float shows no size or decimals and Key is
                      // disabled with NoKey chosen. OK therefore writes "Price Float" without the
                      // sizes and without Key.
                      EXPECT_FALSE(d.SizePanel->isVisibleTo(&d));
                      EXPECT_FALSE(d.DecimalPanel->isVisibleTo(&d));
                      EXPECT_FALSE(d.KeyBtn->isEnabled());
                      EXPECT_TRUE(d.NoKeyBtn->isChecked());
                  },
                  db::DatabaseKind::Access),
        "Price Float");
    // For SQLite, the same Float keeps its size and decimals.
    EXPECT_EQ(EditLine("Price Float(10,2)"), "Price Float(10,2)");

    EditLine("Flag Boolean Default=false", [](TFieldEditForm& d) {
        // The default "false" is read regardless of case. Boolean shows true/false buttons in
        // place of the value box.
        EXPECT_TRUE(d.FalseBtn->isChecked());
        EXPECT_TRUE(d.BooleanPanel->isVisibleTo(&d));
        EXPECT_FALSE(d.ValueEdit->isVisibleTo(&d));
    });
    // A confirmed Boolean default is written as "False".
    EXPECT_EQ(EditLine("Flag Boolean Default=false"), "Flag Boolean Default=False");
    // A typed default containing a comma and a blank is written in quotes.
    EXPECT_EQ(EditLine("Note String(9)",
                  [](TFieldEditForm& d) {
                      click(d.DefaultBox);
                      typeInto(d.ValueEdit, "a, b");
                  }),
        "Note String(9) Default=\"a, b\"");
    // An unknown type word reads as String.
    EditLine("Amount Curr", [](TFieldEditForm& d) { EXPECT_EQ(d.FieldType->ItemIndex(), 0); });
}

// An unchanged OK gives back what the line said: a Boolean default read as
// the run time reads it, option words and a type the dialog has no control
// for carried as written.
TEST_F(FieldsEditor, FieldDialogGivesBackWhatItDoesNotShow)
{
    // "Yes" and "1" are read as True, as the run time reads them, and are written back as "True".
    for (const char* line : { "Flag Boolean Default=Yes", "Flag Boolean Default=1" }) {
        const std::string out = EditLine(line, [](TFieldEditForm& d) {
            EXPECT_TRUE(d.TrueBtn->isChecked());
            click(d.OkBtn);
        });
        EXPECT_EQ(out, "Flag Boolean Default=True") << line;
    }
    // "No" is read as False.
    EXPECT_EQ(EditLine("Flag Boolean Default=No", [](TFieldEditForm& d) { click(d.OkBtn); }),
        "Flag Boolean Default=False");
    // The option word Unique has no control, so it is carried through unchanged.
    EXPECT_EQ(EditLine("Code String(10) Unique", [](TFieldEditForm& d) { click(d.OkBtn); }),
        "Code String(10) Unique");
    // Decimal has no entry in the type list, yet an unchanged OK keeps it with its sizes.
    EXPECT_EQ(EditLine("Price Decimal(10,2)", [](TFieldEditForm& d) { click(d.OkBtn); }),
        "Price Decimal(10,2)");
    // Changing what the dialog shows keeps the type it has no word for...
    EXPECT_EQ(EditLine("Price Decimal(10,2) Unique",
                  [](TFieldEditForm& d) {
                      // Ticking Required adds it in place, before Unique, and the Decimal type is
                      // kept.
                      click(d.RequiredBox);
                      click(d.OkBtn);
                  }),
        "Price Decimal(10,2) Required Unique");
    // ...until the type or its size is changed.
    EXPECT_EQ(EditLine("Price Decimal(10,2)",
                  [](TFieldEditForm& d) {
                      // Choosing a listed type, here index 4, drops the unlisted Decimal(10,2) and
                      // writes "Integer".
                      d.FieldType->setItemIndex(4);
                      click(d.OkBtn);
                  }),
        "Price Integer");
}

TEST_F(FieldsEditor, FieldDialogRemembersTheLastTypeAndSizes)
{
    // String with no size opens at 35.
    EditLine("Code String", [](TFieldEditForm& d) { EXPECT_EQ(d.SizeEdit->Value(), 35); });
    // Confirming Float(12,3) makes it the remembered type and sizes.
    EXPECT_EQ(EditLine("A Float(12,3)"), "A Float(12,3)");
    // A line without a type starts from the last one confirmed.
    EditLine("B", [](TFieldEditForm& d) {
        EXPECT_EQ(d.FieldType->ItemIndex(), 8);
        EXPECT_EQ(d.SizeEdit->Value(), 12);
        EXPECT_EQ(d.DecimalEdit->Value(), 3);
    });
    // Cancel remembers nothing.
    SetFieldEditShownHook([](TFieldEditForm& d) {
        // The hook changes the type and then rejects, so the change must not be remembered.
        click(d.FieldType->button(1));
        d.reject();
    });
    std::string line = "C";
    // Cancel returns false and leaves the caller's line as it was.
    EXPECT_FALSE(EditFieldDef(line, db::DatabaseKind::Sqlite));
    EXPECT_EQ(line, "C");
    // The next line without a type still starts from Float, index 8.
    EditLine("D", [](TFieldEditForm& d) { EXPECT_EQ(d.FieldType->ItemIndex(), 8); });
}

TEST_F(FieldsEditor, FieldDialogPanelsFollowTheType)
{
    EditLine("Big String(9000)", [](TFieldEditForm& d) {
        // A size of 9000 is shown as 8000. Switching to Char shows 255, and switching to Float
        // shows 64 with decimals.
        EXPECT_EQ(d.SizeEdit->Value(), 8000);
        click(d.FieldType->button(1));
        EXPECT_EQ(d.SizeEdit->Value(), 255);
        EXPECT_FALSE(d.DecimalPanel->isVisibleTo(&d));
        click(d.FieldType->button(8));
        EXPECT_EQ(d.SizeEdit->Value(), 64);
        EXPECT_TRUE(d.DecimalPanel->isVisibleTo(&d));
        // The default options move below the sizes.
        EXPECT_GE(d.DefaultPanel->y(), d.DecimalPanel->y() + d.DecimalPanel->height());
        click(d.FieldType->button(4));
        // Integer hides the sizes, and the default panel moves up into their place.
        EXPECT_FALSE(d.SizePanel->isVisibleTo(&d));
        EXPECT_EQ(d.DefaultPanel->y(), d.SizePanel->y());
    });
    // Memo, Boolean and Picture cannot be a primary key. Switching to one disables that button and
    // selects NoKey.
    for (int type : { 2, 3, 12 }) {
        EditLine("X Integer PrimaryKey", [type](TFieldEditForm& d) {
            EXPECT_TRUE(d.PrimaryKeyBtn->isChecked());
            click(d.FieldType->button(type));
            EXPECT_FALSE(d.PrimaryKeyBtn->isEnabled()) << type;
            EXPECT_TRUE(d.NoKeyBtn->isChecked()) << type;
        });
    }
    // AutoInc and Picture hide both the default and Required.
    for (int type : { 6, 12 })
        EditLine("X Integer", [type](TFieldEditForm& d) {
            click(d.FieldType->button(type));
            EXPECT_FALSE(d.DefaultPanel->isVisibleTo(&d)) << type;
            EXPECT_FALSE(d.RequiredBox->isVisibleTo(&d)) << type;
        });
    // The value boxes follow the default check box.
    EditLine("X Integer", [](TFieldEditForm& d) {
        // The value box is disabled until the default box is ticked.
        EXPECT_FALSE(d.ValueEdit->isEnabled());
        click(d.DefaultBox);
        EXPECT_TRUE(d.ValueEdit->isEnabled());
    });
}

TEST_F(FieldsEditor, FieldDialogRefusesNamesNoDatabaseTakes)
{
    // The plug-in entry points at the test folder, so the dialog reads ReservedWords.txt from
    // there.
    SettingsStore().writeString(
        "Software\\Varnel\\Tessary 5\\PlugIns", "x", (m_dir / "Ombrexa.tqp").string());
    std::ofstream(m_dir / "ReservedWords.txt") << "SELECT\n";
    // A blank name, a reserved word and a name holding a tab are all refused.
    for (const std::string name : { "  ", "select", "Tab\there" }) {
        m_alerts.clear();
        bool stayed = false;
        EXPECT_EQ(EditLine("Old Integer",
                      [&](TFieldEditForm& d) {
                          d.FieldName->setText(QString::fromStdString(name));
                          // A refused accept leaves the dialog open, and reject then closes it so
                          // the edit returns "<cancelled>".
                          d.accept();
                          stayed = d.isVisible();
                          d.reject();
                      }),
            "<cancelled>");
        EXPECT_TRUE(stayed) << name;
        ASSERT_EQ(m_alerts.size(), 1u) << name;
    }
    // Alerts were cleared on each pass, so only the tab name's message remains. It shows the name
    // in quotes as typed.
    EXPECT_EQ(m_alerts[0], "The name \"Tab\there\" cannot be used as a field name.");
    m_alerts.clear();
    // An empty line confirmed at once gives the missing-name alert.
    EditLine("", [](TFieldEditForm& d) {
        d.accept();
        d.reject();
    });
    // The reserved-word alert shows the name in upper case, and "|" separates its lines.
    EditLine("select Integer", [](TFieldEditForm& d) {
        d.accept();
        d.reject();
    });
    EXPECT_EQ(m_alerts,
        (std::vector<std::string> { "You must enter a field name.",
            "The name SELECT is a special reserved word|which cannot be used as a field "
            "name. Please|select a different name for this field." }));
}

// ---- the field definitions frame ---------------------------------------------------------

TEST_F(FieldsEditor, FieldEditFrameKeepsItsLinesAndTheirOrder)
{
    // The third CreateTable parameter holds the field lines, separated by ";".
    std::vector<std::string> params { "Shop", "T", "a String(10);b Integer" };
    edit(aidCreateTable, params, [](TActionWizardForm& form) {
        auto* f = frameAt<TFieldEditFrame>(form, 3);
        EXPECT_EQ(f->NewFieldList->count(), 2);
        // Edit needs a selected line, and none is selected when the frame opens.
        EXPECT_FALSE(f->EditBtn->isEnabled());
        // A click on a line selects it: its buttons follow.
        const QRect line = f->NewFieldList->visualItemRect(f->NewFieldList->item(1));
        // A real mouse click selects the line, and the four line buttons become enabled.
        QTest::mouseClick(f->NewFieldList->viewport(), Qt::LeftButton, {}, line.center());
        EXPECT_EQ(f->NewFieldList->currentRow(), 1);
        for (QWidget* button :
            std::initializer_list<QWidget*> { f->EditBtn, f->RemoveBtn, f->UpBtn, f->DownBtn })
            EXPECT_TRUE(button->isEnabled());
    });
    // Opening and closing without changes writes the lines back exactly.
    EXPECT_EQ(params[2], "a String(10);b Integer");

    // Quotes travel as [#34]; a ";" inside them stays in its line.
    params = { "Shop", "T", "[#34]x;y[#34] String(5) Default=[#34]p q[#34];c Memo" };
    // The parameters are kept so the check after editing proves they came back byte for byte.
    const auto given = params;
    edit(aidCreateTable, params, [](TActionWizardForm& form) {
        auto* f = frameAt<TFieldEditFrame>(form, 3);
        ASSERT_EQ(f->NewFieldList->count(), 2);
        // [#34] is shown as a double quote, and the ";" between the quotes stays inside the first
        // line.
        EXPECT_EQ(f->NewFieldList->item(0)->text(), "\"x;y\" String(5) Default=\"p q\"");
        // FieldDefinitionColumns splits a line into name, type and options. The name loses its
        // quotes, and the quotes in the option are kept.
        EXPECT_EQ(FieldDefinitionColumns(f->NewFieldList->item(0)->text().toStdString()),
            (std::vector<std::string> { "x;y", "String(5)", "Default=\"p q\"" }));
    });
    EXPECT_EQ(params, given);

    params = { "Shop", "T", "a Integer;b Integer;c Integer" };
    edit(aidCreateTable, params, [this](TActionWizardForm& form) {
        auto* f = frameAt<TFieldEditFrame>(form, 3);
        // After removing the selected last line, the line above it becomes selected.
        f->NewFieldList->setCurrentRow(2);
        click(f->RemoveBtn);
        EXPECT_EQ(f->NewFieldList->currentRow(), 1);
        click(f->RemoveBtn);
        EXPECT_EQ(f->NewFieldList->currentRow(), 0);
        // The two inputs are queued for the next two dialogs: Add takes "d", Edit takes "e".
        fillDialogs({ { "d", 4, 0, 0, false, 0, "" }, { "e", 0, 0, 0, false, 0, "" } });
        // Add appends the new line after the others and selects it, at row 1.
        click(f->AddBtn);
        EXPECT_EQ(f->NewFieldList->currentRow(), 1);
        static_cast<gui::TTessarySpeedButton*>(f->UpBtn)->Click();
        EXPECT_EQ(f->NewFieldList->currentRow(), 0);
        // Edit replaces the selected line.
        f->NewFieldList->setCurrentRow(1);
        // The queued input gives no size, and the line comes out as String(35).
        click(f->EditBtn);
        EXPECT_EQ(f->NewFieldList->item(1)->text(), "e String(35)");
    });
    // The order written back is the order in the list after Up moved "d" to the top.
    EXPECT_EQ(params[2], "d Integer;e String(35)");

    params = { "Shop", "T", "a Integer" };
    edit(aidCreateTable, params, [](TActionWizardForm& form) {
        auto* f = frameAt<TFieldEditFrame>(form, 3);
        f->NewFieldList->setCurrentRow(0);
        click(f->RemoveBtn);
        // Removing the only line leaves nothing selected and disables Remove, and the parameter
        // becomes empty.
        EXPECT_EQ(f->NewFieldList->currentRow(), -1);
        EXPECT_FALSE(f->RemoveBtn->isEnabled());
    });
    EXPECT_EQ(params[2], "");
}

// ---- field list and field picker over a database ---------------------------------------------

class FieldLists : public FieldsEditor
{
protected:
    void SetUp() override
    {
        FieldsEditor::SetUp();
        const std::string path = (m_dir / "shop.sqlite").string();
        // A SQLite file with three tables is made. remember stores it under the ID "Shop", which
        // the frames take as the first parameter.
        db::createDatabaseFile(path);
        db::Connection c(path);
        c.executeScript("CREATE TABLE People (ID INTEGER, Name TEXT, City TEXT);"
                        "CREATE TABLE Album (AlbumId INTEGER, Title TEXT, ArtistId INTEGER);"
                        "CREATE TABLE Artist (ArtistId INTEGER, Name TEXT);");
        remember("Shop", path);
    }
};

TEST_F(FieldLists, FieldListFollowsTheTableAndWarnsOfMissingColumns)
{
    std::vector<std::string> params { "Shop", "People", "Name;City" };
    edit(aidSetColumnOrder, params, [this](TActionWizardForm& form) {
        auto* selector = frameAt<TTableSelectFrame>(form, 1);
        auto* f = frameAt<TFieldListFrame>(form, 2);
        // ListBox shows People's three columns, and ColumnList holds the two given.
        EXPECT_EQ(f->ListBox->count(), 3);
        EXPECT_EQ(f->ColumnList->count(), 2);
        // No warning glyph is shown, because both given names exist in People.
        EXPECT_FALSE(f->header()->ShowGlyph());
        // Another table starts the order afresh.
        selector->TableEdit->setEditText("Album");
        ASSERT_EQ(f->ColumnList->count(), 3);
        EXPECT_EQ(f->ColumnList->item(2)->text(), "ArtistId");
        // Removing and adding back through the column picker.
        f->ColumnList->setCurrentRow(0);
        click(f->RemoveBtn);
        std::vector<std::string> offered;
        // The picker offers only the columns not yet in the list, and the name is accepted as
        // typed, in lower case.
        SetColumnPickerShownHook([&](QDialog& d) {
            auto* box = d.findChild<QComboBox*>(QStringLiteral("ComboBox1"));
            for (int i = 0; i < box->count(); ++i)
                offered.push_back(box->itemText(i).toStdString());
            QTest::keyClicks(box->lineEdit(), "albumid");
            d.accept();
        });
        // The added name is appended and selected, at row 2.
        click(f->AddBtn);
        EXPECT_EQ(offered, (std::vector<std::string> { "AlbumId" }));
        EXPECT_EQ(f->ColumnList->currentRow(), 2);
        // A name already there is refused.
        click(f->AddBtn);
        EXPECT_EQ(m_alerts, (std::vector<std::string> { "That field is already in the list." }));
        EXPECT_EQ(f->ColumnList->count(), 3);
        // A name Album lacks is added directly. UpdateWarning then shows the glyph with its hint.
        f->ColumnList->addItem("Nothing");
        f->UpdateWarning();
        EXPECT_TRUE(f->header()->ShowGlyph());
        EXPECT_EQ(f->header()->GlyphHint(), "One or more fields do not exist in selected table.");
        // The line is removed again so that it is not written back.
        delete f->ColumnList->takeItem(3);
    });
    EXPECT_EQ(params[2], "Title;ArtistId;albumid");

    // Names with blanks survive the round trip; an empty list is filled
    // from the table.
    params = { "Shop", "Nothing", "Unit Price;Name" };
    // The table "Nothing" does not exist. The list, including a name with a blank, is written back
    // unchanged.
    edit(aidSetColumnOrder, params);
    EXPECT_EQ(params[2], "Unit Price;Name");
    params = { "Shop", "Artist", "" };
    // An empty list is filled with the table's columns, in table order.
    edit(aidSetColumnOrder, params);
    EXPECT_EQ(params[2], "ArtistId;Name");
}

TEST_F(FieldLists, FieldPickerMovesNamesBetweenItsLists)
{
    // "Gone" is not a People column. AvailableFields lists only the columns not already selected.
    std::vector<std::string> params { "Shop", "People", "City;Gone", "ix", "" };
    edit(aidCreateIndex, params, [](TActionWizardForm& form) {
        auto* f = frameAt<TFieldPickerFrame>(form, 2);
        EXPECT_EQ(f->BoxLabel->text(), "Field(s) to index:");
        ASSERT_EQ(f->AvailableFields->count(), 2);
        EXPECT_EQ(f->AvailableFields->item(0)->text(), "ID");
        // The glyph shows because a selected name is missing from the table.
        EXPECT_TRUE(f->header()->ShowGlyph());
        EXPECT_FALSE(f->LeftBtn->isEnabled());
        EXPECT_TRUE(f->LeftAllBtn->isEnabled());
        // Removing a name the table lacks drops it.
        f->SelectedFields->item(1)->setSelected(true);
        // The right button moves selected names back. "Gone" is dropped, not added to the
        // available list.
        static_cast<gui::TTessarySpeedButton*>(f->RightBtn)->Click();
        EXPECT_EQ(f->SelectedFields->count(), 1);
        EXPECT_EQ(f->AvailableFields->count(), 2);
        EXPECT_FALSE(f->header()->ShowGlyph());
        f->AvailableFields->item(1)->setSelected(true);
        EXPECT_TRUE(f->LeftBtn->isEnabled());
        // The left button moves the selected available name into the selected list.
        static_cast<gui::TTessarySpeedButton*>(f->LeftBtn)->Click();
        EXPECT_EQ(f->AvailableFields->count(), 1);
        // Moving everything back gives AvailableFields all three People columns.
        static_cast<gui::TTessarySpeedButton*>(f->RightAllBtn)->Click();
        EXPECT_EQ(f->SelectedFields->count(), 0);
        EXPECT_EQ(f->AvailableFields->count(), 3);
        static_cast<gui::TTessarySpeedButton*>(f->LeftAllBtn)->Click();
    });
    // Moving all of them to the selected list keeps table order: ID;City;Name.
    EXPECT_EQ(params[2], "ID;City;Name");
}

// Names holding ";" or a double quote are written protected by the column
// order and the picker frames, and read back as the names they are.
TEST_F(FieldLists, ColumnOrderAndPickerProtectNamesTheListWouldCut)
{
    {
        db::Connection c((m_dir / "shop.sqlite").string());
        c.executeScript("CREATE TABLE Odd (\"a;b\" INTEGER, c TEXT, \"d\"\"e\" TEXT);");
    }
    // Names holding ";" or a double quote are put in quotes, with inner quotes doubled. Plain
    // names like c are left bare.
    const std::string protectedList = "\"a;b\";c;\"d\"\"e\"";
    std::vector<std::string> params { "Shop", "Odd", "" };
    edit(aidSetColumnOrder, params);
    // The parameter travels with [#34] for each quote, so decoding gives the protected list.
    EXPECT_EQ(DecodeQuotes(params[2]), protectedList);
    // Read back, the list shows the three names.
    edit(aidSetColumnOrder, params, [](TActionWizardForm& form) {
        auto* f = frameAt<TFieldListFrame>(form, 2);
        ASSERT_EQ(f->ColumnList->count(), 3);
        // Read back, each entry is the bare name, not its protected form.
        EXPECT_EQ(f->ColumnList->item(0)->text(), "a;b");
        EXPECT_EQ(f->ColumnList->item(2)->text(), "d\"e");
        EXPECT_FALSE(f->header()->ShowGlyph());
    });
    EXPECT_EQ(DecodeQuotes(params[2]), protectedList);

    params = { "Shop", "Odd", "", "ix", "" };
    edit(aidCreateIndex, params, [](TActionWizardForm& form) {
        auto* f = frameAt<TFieldPickerFrame>(form, 2);
        static_cast<gui::TTessarySpeedButton*>(f->LeftAllBtn)->Click();
    });
    // The picker writes the same protected form as the column order frame.
    EXPECT_EQ(DecodeQuotes(params[2]), protectedList);
}

TEST_F(FieldsEditor, FieldDefFrameHandsTheDialogTheWholeLine)
{
    // The name and the type line are separate parameters. DefineBtn hands the dialog both as one
    // line.
    std::vector<std::string> params { "Shop", "Album", "Unit Price", "Float(8,2)" };
    edit(aidAddField, params, [](TActionWizardForm& form) {
        auto* f = frameAt<TFieldDefFrame>(form, 2);
        SetFieldEditShownHook([](TFieldEditForm& d) {
            EXPECT_EQ(d.FieldName->text(), "Unit Price");
            EXPECT_EQ(d.SizeEdit->Value(), 8);
            EXPECT_EQ(d.DecimalEdit->Value(), 2);
            typeInto(d.DecimalEdit, "3");
            click(d.DefaultBox);
            typeInto(d.ValueEdit, "say \"so\"");
            click(d.OkBtn);
        });
        click(f->DefineBtn);
        EXPECT_EQ(f->FieldName->text(), "Unit Price");
        // The confirmed line is split back: the name goes to FieldName, and the rest, with the
        // default quoted and inner quotes doubled, goes to FieldDef.
        EXPECT_EQ(f->FieldDef->text(), "Float(8,3) Default=\"say \"\"so\"\"\"");
    });
    EXPECT_EQ(params[2], "Unit Price");
    // In the parameter, every double quote becomes [#34].
    EXPECT_EQ(params[3], "Float(8,3) Default=[#34]say [#34][#34]so[#34][#34][#34]");
}

// A name holding a quote reaches the dialog protected as a definition line
// writes it, and comes back whole.
TEST_F(FieldsEditor, FieldDefFrameProtectsQuotesInTheName)
{
    for (const std::string name : { "O'Brien", "Say\"hi", "a;b" }) {
        // The name is passed encoded, as a stored parameter would hold it.
        std::vector<std::string> params { "Shop", "Album", EncodeQuotes(name), "Integer Required" };
        edit(aidAddField, params, [&](TActionWizardForm& form) {
            auto* f = frameAt<TFieldDefFrame>(form, 2);
            SetFieldEditShownHook([&](TFieldEditForm& d) {
                // The dialog receives the name whole, even with an apostrophe, a quote or a ";".
                EXPECT_EQ(d.FieldName->text().toStdString(), name);
                EXPECT_EQ(d.FieldType->ItemIndex(), 4);
                EXPECT_TRUE(d.RequiredBox->isChecked());
                click(d.OkBtn);
            });
            click(f->DefineBtn);
            SetFieldEditShownHook({});
            EXPECT_EQ(f->FieldName->text().toStdString(), name);
            EXPECT_EQ(f->FieldDef->text(), "Integer Required");
        });
        // The name comes back whole after decoding.
        EXPECT_EQ(DecodeQuotes(params[2]), name);
    }
}

// ---- table-field selector and master-detail ------------------------------------------------

TEST_F(FieldLists, TableFieldSelectorsFollowTheirTablesAndEachOther)
{
    // The DefineValueList parameters are the connection, a main table and field, then a list table
    // and two fields.
    std::vector<std::string> params { "Shop", "Album", "ArtistId", "Artist", "ArtistId", "Name" };
    edit(aidDefineValueList, params, [](TActionWizardForm& form) {
        auto* main = frameAt<TTableFieldSelectorFrame>(form, 2);
        auto* list = frameAt<TTableFieldSelectorFrame>(form, 3);
        EXPECT_EQ(main->TableEdit->count(), 3);
        // The second selector takes its table list from the first.
        EXPECT_EQ(list->TableEdit->count(), 3); // follows the first selector's list
        EXPECT_TRUE(main->oneField());
        EXPECT_FALSE(main->FieldEdit2->isVisibleTo(main));
        // The main selector shows one field and the list selector shows two, and their heights
        // differ: 81 against 123.
        EXPECT_EQ(main->height(), 81);
        EXPECT_EQ(list->height(), 123);
        EXPECT_EQ(main->FieldEdit1->count(), 3);
        EXPECT_EQ(list->FieldEdit1->count(), 2);
        EXPECT_EQ(list->FieldEdit2->count(), 2);
        EXPECT_FALSE(list->TableError->isVisibleTo(list));
        // Each follows its own table.
        list->TableEdit->setEditText("People");
        EXPECT_EQ(list->FieldEdit1->count(), 3);
        EXPECT_EQ(main->FieldEdit1->count(), 3);
        EXPECT_TRUE(list->FieldError2->isVisibleTo(list) == false); // "Name" is a People field
        EXPECT_TRUE(list->FieldError1->isVisibleTo(list)); // "ArtistId" is not
        // A variable reference empties the field lists.
        main->TableEdit->setEditText("[TableVar]");
        EXPECT_EQ(main->FieldEdit1->count(), 0);
        EXPECT_TRUE(main->FieldError1->isVisibleTo(main));
        EXPECT_TRUE(main->TableError->isVisibleTo(main));
        EXPECT_EQ(main->TableError->toolTip(), "Table does not exist in selected database.");
    });
    // The texts shown when the dialog closes are written back, including the variable.
    EXPECT_EQ(params,
        (std::vector<std::string> {
            "Shop", "[TableVar]", "ArtistId", "People", "ArtistId", "Name" }));
}

TEST_F(FieldLists, MasterDetailFrameListsBothSidesAndInsertsMaskFields)
{
    std::vector<std::string> params { "Shop", "Artist", "ArtistId", "", "", "" };
    edit(aidDefineRelationship, params, [](TActionWizardForm& form) {
        auto* f = frameAt<TMasterDetailFrame>(form, 2);
        EXPECT_EQ(f->MasterTable->count(), 3);
        EXPECT_EQ(f->DetailTable->count(), 3);
        EXPECT_EQ(f->MasterField->count(), 2);
        // No detail table is chosen, so the detail field list is empty and the field menu button
        // is disabled.
        EXPECT_EQ(f->DetailField->count(), 0);
        EXPECT_FALSE(f->FieldBtn->isEnabled());
        EXPECT_FALSE(f->MasterPanel->ShowGlyph());
        QTest::keyClicks(f->DetailTable->lineEdit(), "Album");
        // Choosing Album fills the detail fields and gives the menu one action per Album column.
        EXPECT_EQ(f->DetailField->count(), 3);
        EXPECT_EQ(f->MasterField->count(), 2);
        EXPECT_TRUE(f->FieldBtn->isEnabled());
        ASSERT_EQ(f->FieldMenu->actions().size(), 3);
        QTest::keyClicks(f->MaskEdit, "A, B");
        // The selection is "B" at position 3. Inserting Title replaces it and leaves the cursor
        // after it, at 3 plus the 5 letters of Title, which is 8, with nothing selected.
        f->MaskEdit->setSelection(3, 1);
        f->FieldMenu->actions()[1]->trigger();
        EXPECT_EQ(f->MaskEdit->text(), "A, Title");
        EXPECT_EQ(f->MaskEdit->cursorPosition(), 8);
        EXPECT_FALSE(f->MaskEdit->hasSelectedText());
        // A detail field that Album lacks shows the error. A real column hides it again.
        QTest::keyClicks(f->DetailField->lineEdit(), "Nope");
        EXPECT_TRUE(f->DetailFieldError->isVisibleTo(f));
        f->DetailField->setEditText("ArtistId");
        EXPECT_FALSE(f->DetailFieldError->isVisibleTo(f));
    });
    EXPECT_EQ(params,
        (std::vector<std::string> {
            "Shop", "Artist", "ArtistId", "Album", "ArtistId", "A, Title" }));

    params = { "Shop", "Artist", "Gone" };
    // EndRelationship takes three parameters. The frame drops the master field and the mask and is
    // 63 high.
    edit(aidEndRelationship, params, [](TActionWizardForm& form) {
        auto* f = frameAt<TMasterDetailFrame>(form, 2);
        EXPECT_EQ(f->height(), 63);
        EXPECT_FALSE(f->MasterField->isVisibleTo(f));
        EXPECT_FALSE(f->MaskPanel->isVisibleTo(f));
        // Its third parameter names a detail table that does not exist, so the detail panel shows
        // the warning.
        EXPECT_TRUE(f->DetailPanel->ShowGlyph());
        EXPECT_EQ(f->DetailPanel->GlyphHint(), "Table does not exist in selected database.");
    });
    EXPECT_EQ(params, (std::vector<std::string> { "Shop", "Artist", "Gone" }));
}

// ---- acceptance ----------------------------------------------------------------------------

TEST_F(FieldsEditor, AcceptanceOnSqlite)
{
    const std::string path = (m_dir / "accept.sqlite").string();
    db::createDatabaseFile(path);
    // runAcceptance edits and runs the actions and returns their results as text. The expected
    // lines below are compared exactly.
    EXPECT_EQ(runAcceptance(path),
        "errors: []\n"
        // the database's own reading of the columns made, in the words
        // omxCreateTable takes (the same as on the servers)
        "Id AutoInc PrimaryKey;Title String(40) Required;Code Char(4);Notes Memo;"
        "Paid Boolean Default=True;CustId Integer Default=0;Big BigInt;Amount Currency "
        "Default=0;\"Unit Price\" Float(10,2);Due Date;StartsAt Time;Stamp DateTime;"
        "Photo Picture;\"Extra Note\" String(12)\n"
        "indexes: Orders_Code;ByCustomer []\n"
        // the columns in the order picked, Photo hidden
        "record: First,1,A1,True,1,,0,,,,,,\n"
        // the detail follows the master
        "Ann: 2 First\n"
        "Bob: 1 Second\n"
        "[]\n");
    // The columns as the database declares them.
    db::Connection c(path);
    auto r = c.execute("SELECT name, type FROM pragma_table_info('Orders')");
    std::string columns;
    while (r->next())
        columns += r->value(0).asText() + " " + r->value(1).asText() + ";";
    EXPECT_EQ(columns,
        "Id INTEGER;Title VARCHAR(40);Code CHAR(4);Notes TEXT;Paid BIT;CustId INT;Big BIGINT;"
        "Amount FLOAT(18,2);Unit Price FLOAT(10,2);Due DATE;StartsAt TIME;Stamp DATETIME;"
        "Photo BLOB;Extra Note VARCHAR(12);");
}

} // namespace
} // namespace omx::editor::test
