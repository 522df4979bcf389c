#pragma once

// The fixture of the field frame tests: the action editor offscreen against
// a fake host, a private settings folder, helpers to drive the field dialog
// with QTest and to run a script through the real tqhost.

#include "action_editor/action_wizard_form.h"
#include "action_editor/column_picker.h"
#include "action_editor/connection_history.h"
#include "action_editor/editor_frame.h"
#include "action_editor/editor_services.h"
#include "action_editor/field_def_frame.h"
#include "action_editor/field_edit_form.h"
#include "action_editor/field_edit_frame.h"
#include "action_editor/field_frame_parts.h"
#include "action_editor/field_list_frame.h"
#include "action_editor/field_picker_frame.h"
#include "action_editor/master_detail_frame.h"
#include "action_editor/table_field_selector_frame.h"
#include "base/data_protection.h"
#include "base/settings_store.h"
#include "gui/check_controls.h"
#include "gui/glyph_buttons.h"
#include "gui/head_panel.h"
#include "gui/headless.h"
#include "gui/list_controls.h"
#include "gui/spin_edit.h"
#include "plugin/core/action_table.h"
#include "plugin/core/host_helpers.h"
#include "tests/action_editor/editor_dialog_fixture.h"
#include "tests/gui/widgets_application.h"

#include <QAction>
#include <QComboBox>
#include <QLineEdit>
#include <QMenu>
#include <QPushButton>
#include <QRadioButton>
#include <QTest>

#include <gtest/gtest.h>

#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <map>
#include <sstream>
#include <string>
#include <vector>

namespace omx::editor::test
{

namespace fs = std::filesystem;

// One field as an author fills it in the field dialog.
struct FieldInput {
    std::string name;
    int type = 0;
    int size = 0; // 0: leave the size box alone
    int decimals = 0; // 0: leave the decimals box alone
    bool required = false;
    int index = 0; // 0 none, 1 key, 2 primary key
    std::string defaultValue; // "": no default; Boolean: "True"/"False"
};

class FieldsEditor : public EditorDialogFixture
{
protected:
    void SetUp() override
    {
        EditorDialogFixture::SetUp();
        ResetFieldEditDefaults();
    }

    void TearDown() override
    {
        SetFieldEditShownHook({});
        SetColumnPickerShownHook({});
        EditorDialogFixture::TearDown();
    }

    // Opens the editor for `id` with `params`; `step` runs on the shown
    // dialog, which is then confirmed with OK. Answers whether it was.
    bool edit(int id, std::vector<std::string>& params,
        const std::function<void(TActionWizardForm&)>& step = {})
    {
        bool ran = false;
        SetEditorShownHook([&](TActionWizardForm& form) {
            ran = true;
            if (step)
                step(form);
            if (form.isVisible())
                QTest::mouseClick(form.okButton(), Qt::LeftButton);
            if (form.isVisible())
                form.reject();
        });
        const bool result = EditActionTexts(id, params);
        EXPECT_TRUE(ran) << "the editor of " << id << " was not shown";
        return result;
    }

    // The history entry `id` for `connection`.
    static void remember(const std::string& id, const std::string& connection)
    {
        SettingsStore store;
        ConnectionHistory h = ReadConnectionHistory(store, DataProtector());
        h.append(id, connection);
        WriteConnectionHistory(store, DataProtector(), h);
    }

    // Types `text` into a box after selecting what it holds.
    static void typeInto(QLineEdit* edit, const std::string& text)
    {
        edit->setFocus();
        edit->selectAll();
        QTest::keyClick(edit, Qt::Key_Delete);
        QTest::keyClicks(edit, QString::fromStdString(text));
    }

    static void click(QAbstractButton* button)
    {
        ASSERT_TRUE(button->isVisibleTo(button->window()) && button->isEnabled())
            << button->text().toStdString();
        QTest::mouseClick(button, Qt::LeftButton, {}, button->rect().center());
    }

    // Fills the dialog as an author does, with the mouse and the keyboard,
    // and presses OK.
    static void fill(TFieldEditForm& d, const FieldInput& in)
    {
        typeInto(d.FieldName, in.name);
        click(d.FieldType->button(in.type));
        EXPECT_EQ(d.FieldType->ItemIndex(), in.type);
        if (in.size)
            typeInto(d.SizeEdit, std::to_string(in.size));
        if (in.decimals)
            typeInto(d.DecimalEdit, std::to_string(in.decimals));
        if (in.required != d.RequiredBox->isChecked())
            click(d.RequiredBox);
        if (in.index == 2)
            click(d.PrimaryKeyBtn);
        else if (in.index == 1)
            click(d.KeyBtn);
        else if (d.NoKeyBtn->isEnabled())
            click(d.NoKeyBtn);
        if (!in.defaultValue.empty()) {
            if (!d.DefaultBox->isChecked())
                click(d.DefaultBox);
            if (in.type == 3)
                click(in.defaultValue == "True" ? d.TrueBtn : d.FalseBtn);
            else
                typeInto(d.ValueEdit, in.defaultValue);
        }
        click(d.OkBtn);
    }

    // The field dialogs to come are filled from `inputs`, one per dialog.
    void fillDialogs(std::vector<FieldInput> inputs)
    {
        m_inputs = std::move(inputs);
        m_nextInput = 0;
        SetFieldEditShownHook([this](TFieldEditForm& d) {
            if (m_nextInput < m_inputs.size())
                fill(d, m_inputs[m_nextInput++]);
            if (d.isVisible())
                d.reject();
        });
    }

    // Runs `script` through build/bin/tqhost (run-time library) from a file
    // in the test folder; standard output, and standard error in `err`.
    std::string runTqhost(const std::string& script, std::string* err = nullptr)
    {
        const fs::path file = m_dir / "accept.tqs";
        std::ofstream(file) << script;
        const fs::path errFile = m_dir / "accept.err";
        const std::string command = std::string("'") + OMBREXA_BIN_DIR + "/tqhost' '"
            + file.string() + "' 2>'" + errFile.string() + "'";
        std::string out;
        if (FILE* p = ::popen(command.c_str(), "r")) {
            char buffer[4096];
            std::size_t n;
            while ((n = std::fread(buffer, 1, sizeof buffer, p)) > 0)
                out.append(buffer, n);
            EXPECT_EQ(::pclose(p), 0) << command;
        }
        if (err) {
            std::ifstream in(errFile);
            std::ostringstream s;
            s << in.rdbuf();
            *err = s.str();
        }
        return out;
    }

    // A script line: the action and its texts in double quotes.
    static std::string Call(const std::string& action, const std::vector<std::string>& params)
    {
        std::string line = action;
        for (const auto& p : params)
            line += " \"" + p + "\"";
        return line + "\n";
    }

    // The acceptance run on the database `connection` opens (empty, or
    // without the tables Customers and Orders): through the editor an
    // author defines a table with one field of every kind, adds a field,
    // picks the column order, the fields of an index and a master-detail
    // relation; tqhost runs the texts that come back. Answers the output of
    // the two script runs.
    // `maskFields`: the relation's field mask is picked from the field menu
    // (a mask is SQL as written: on PostgreSQL these mixed-case names would
    // need quotes, so that run leaves it empty and gets every field).
    std::string runAcceptance(const std::string& connection, bool maskFields = true)
    {
        remember("Acc", connection);
        const std::vector<FieldInput> fields = {
            { "Id", 6, 0, 0, false, 2, "" },
            { "Title", 0, 40, 0, true, 0, "" },
            { "Code", 1, 4, 0, false, 1, "" },
            { "Notes", 2, 0, 0, false, 0, "" },
            { "Paid", 3, 0, 0, false, 0, "True" },
            { "CustId", 4, 0, 0, false, 0, "0" },
            { "Big", 5, 0, 0, false, 0, "" },
            { "Amount", 7, 0, 0, false, 0, "0" },
            { "Unit Price", 8, 10, 2, false, 0, "" },
            { "Due", 9, 0, 0, false, 0, "" },
            { "StartsAt", 10, 0, 0, false, 0, "" },
            { "Stamp", 11, 0, 0, false, 0, "" },
            { "Photo", 12, 0, 0, false, 0, "" },
        };
        std::vector<std::string> create { "Acc", "Orders", "" };
        fillDialogs(fields);
        EXPECT_TRUE(edit(plugin::aidCreateTable, create, [&](TActionWizardForm& form) {
            auto* f = frameAt<TFieldEditFrame>(form, 3);
            for (std::size_t i = 0; i < fields.size(); ++i)
                click(f->AddBtn);
        }));
        EXPECT_EQ(create[2],
            "Id AutoInc PrimaryKey;Title String(40) Required;Code Char(4) Key;Notes Memo;"
            "Paid Boolean Default=True;CustId Integer Default=0;Big BigInt;"
            "Amount Currency Default=0;[#34]Unit Price[#34] Float(10,2);Due Date;"
            "StartsAt Time;Stamp DateTime;Photo Picture");

        std::vector<std::string> add { "Acc", "Orders", "", "" };
        fillDialogs({ { "Extra Note", 0, 12, 0, false, 0, "" } });
        EXPECT_TRUE(edit(plugin::aidAddField, add,
            [](TActionWizardForm& form) { click(frameAt<TFieldDefFrame>(form, 2)->DefineBtn); }));
        EXPECT_EQ(add, (std::vector<std::string> { "Acc", "Orders", "Extra Note", "String(12)" }));

        // Names in double quotes ("[#34]" in scripts), so that every
        // database keeps their case.
        std::string out = runTqhost(Call("omxOpenDatabase", { "Acc", connection })
            + Call("omxCreateTable", { "Acc", "Customers", "CustId Integer;Name String(20)" })
            + Call("omxCreateTable", create) + Call("omxAddField", add)
            + Call("omxExecSQL",
                { "Acc",
                    "INSERT INTO [#34]Customers[#34] ([#34]CustId[#34], [#34]Name[#34]) "
                    "VALUES (1, 'Ann'), (2, 'Bob')",
                    "" })
            + Call("omxExecSQL",
                { "Acc",
                    "INSERT INTO [#34]Orders[#34] ([#34]Title[#34], [#34]Code[#34], "
                    "[#34]CustId[#34]) VALUES ('First', 'A1', 1), ('Second', 'B2', 2), "
                    "('Third', 'A3', 1)",
                    "" })
            + "Echo \"errors: [[omxError]]\"\n" + Call("omxOpenTable", { "Acc", "Orders" })
            + Call("omxGetFieldDefs", { "Acc", "Orders", ";", "[defs]" }) + "Echo \"[defs]\"\n");

        EXPECT_EQ(out.rfind("errors: []\n", 0), 0u) << out;

        // The column order: all the table's columns, two removed, one
        // moved up and one added back.
        std::vector<std::string> order { "Acc", "Orders", "" };
        EXPECT_TRUE(edit(plugin::aidSetColumnOrder, order, [](TActionWizardForm& form) {
            auto* f = frameAt<TFieldListFrame>(form, 2);
            EXPECT_EQ(f->ColumnList->count(), 14);
            for (const char* name : { "Photo", "Notes" }) {
                const auto found
                    = f->ColumnList->findItems(QString::fromUtf8(name), Qt::MatchExactly);
                ASSERT_EQ(found.size(), 1) << name;
                f->ColumnList->setCurrentItem(found[0]);
                click(f->RemoveBtn);
            }
            f->ColumnList->setCurrentRow(1);
            static_cast<gui::TTessarySpeedButton*>(f->ColUpBtn)->Click();
            SetColumnPickerShownHook([](QDialog& d) {
                auto* box = d.findChild<QComboBox*>(QStringLiteral("ComboBox1"));
                box->setCurrentIndex(box->findText(QStringLiteral("Notes")));
                d.accept();
            });
            click(f->AddBtn);
            EXPECT_FALSE(f->header()->ShowGlyph());
        }));
        EXPECT_EQ(order[2],
            "Title;Id;Code;Paid;CustId;Big;Amount;Unit Price;Due;StartsAt;Stamp;Extra Note;Notes");

        // The fields of an index, picked from the table.
        std::vector<std::string> index { "Acc", "Orders", "", "ByCustomer", "" };
        EXPECT_TRUE(edit(plugin::aidCreateIndex, index, [](TActionWizardForm& form) {
            auto* f = frameAt<TFieldPickerFrame>(form, 2);
            for (const char* name : { "CustId", "Due" }) {
                const auto found
                    = f->AvailableFields->findItems(QString::fromUtf8(name), Qt::MatchExactly);
                ASSERT_EQ(found.size(), 1) << name;
                found[0]->setSelected(true);
            }
            static_cast<gui::TTessarySpeedButton*>(f->LeftBtn)->Click();
        }));
        EXPECT_EQ(index[2], "CustId;Due");

        // The relation: tables and fields picked from the lists, the mask
        // from the field menu.
        std::vector<std::string> relation(6);
        relation[0] = "Acc";
        EXPECT_TRUE(edit(plugin::aidDefineRelationship, relation, [&](TActionWizardForm& form) {
            auto* f = frameAt<TMasterDetailFrame>(form, 2);
            auto pick = [](QComboBox* box, const char* item) {
                const int i = box->findText(QString::fromUtf8(item));
                ASSERT_GE(i, 0) << item;
                box->setCurrentIndex(i);
            };
            pick(f->MasterTable, "Customers");
            pick(f->MasterField, "CustId");
            pick(f->DetailTable, "Orders");
            pick(f->DetailField, "CustId");
            auto menuItem = [f](const char* name) {
                for (QAction* a : f->FieldMenu->actions())
                    if (a->text() == QString::fromUtf8(name))
                        a->trigger();
            };
            EXPECT_TRUE(f->FieldBtn->isEnabled());
            if (!maskFields)
                return;
            menuItem("Title");
            QTest::keyClicks(f->MaskEdit, ", ");
            menuItem("CustId");
        }));
        EXPECT_EQ(relation,
            (std::vector<std::string> { "Acc", "Customers", "CustId", "Orders", "CustId",
                maskFields ? "Title, CustId" : "" }));

        out += runTqhost(Call("omxOpenDatabase", { "Acc", connection })
            + Call("omxOpenTable", { "Acc", "Orders" }) + Call("omxCreateIndex", index)
            + Call("omxGetIndexNames", { "Acc", "Orders", ";", "[idx]" })
            + "Echo \"indexes: [idx] [[omxError]]\"\n" + Call("omxSetColumnOrder", order)
            + Call("omxRecordToVar", { "Acc", "Orders", "[rec]", "" }) + "Echo \"record: [rec]\"\n"
            + Call("omxOpenTable", { "Acc", "Customers" })
            + Call("omxFirst", { "Acc", "Customers" }) + Call("omxDefineRelationship", relation)
            + "Echo \"[Acc.Customers.Name]: [Acc.Orders.$RecCount] [Acc.Orders.Title]\"\n"
            + Call("omxNext", { "Acc", "Customers" })
            + "Echo \"[Acc.Customers.Name]: [Acc.Orders.$RecCount] [Acc.Orders.Title]\"\n"
            + "Echo \"[[omxError]]\"\n");
        return out;
    }

    std::vector<FieldInput> m_inputs;
    std::size_t m_nextInput = 0;
};

} // namespace omx::editor::test
