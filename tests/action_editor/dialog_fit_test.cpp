// Every dialog of the action editor on a small screen at a large scale
// factor (1024 x 600 pixels at 2): each lies wholly on the screen, its
// contents scrolling where they do not fit; the editor itself with every
// action's frames. The table is checked against the dialog classes the
// sources declare.

#include "action_editor/action_layout.h"
#include "action_editor/connection_wizard_form.h"
#include "action_editor/database_id_dialogs.h"
#include "action_editor/field_edit_form.h"
#include "action_editor/object_pos_form.h"
#include "controls/data_link_dialog.h"
#include "tests/action_editor/editor_dialog_fixture.h"
#include "tests/gui/screen_fit_support.h"

#include <gtest/gtest.h>

#include <cstring>
#include <functional>
#include <memory>

namespace omx::editor
{
namespace
{

using namespace omx::plugin;

class DialogFit : public EditorDialogFixture
{
protected:
    static void SetUpTestSuite() { test::startSmallScaledScreen(); }
};

struct DialogRow {
    const char* name; // the class
    std::function<std::unique_ptr<QDialog>()> make;
};

TEST_F(DialogFit, EveryActionEditorDialogFitsASmallScreenAtScaleTwo)
{
    // The editor, with the frames of every action.
    for (const ActionInfo& a : RegisteredActions()) {
        if (!FindActionLayout(a.id))
            continue;
        std::vector<std::string> params(std::strlen(a.kinds));
        edit(
            a.id, params, [&](TActionWizardForm& form) { test::expectFitsScreen(form, a.name); },
            false);
    }
    std::string folder;
    TIDBrowseForm browser(folder);
    const DialogRow rows[] = {
        { "TIDBrowseForm", [&folder] { return std::make_unique<TIDBrowseForm>(folder); } },
        { "TIDEditForm", [&] { return std::make_unique<TIDEditForm>(folder, &browser); } },
        { "TObjectPosForm", [] { return std::make_unique<TObjectPosForm>(); } },
        { "TFieldEditForm",
            [] { return std::make_unique<TFieldEditForm>(db::DatabaseKind::Sqlite); } },
        { "TConnectionWizardForm", [] { return std::make_unique<TConnectionWizardForm>(); } },
        { "TDataLinkDialog", [] { return std::make_unique<controls::TDataLinkDialog>(); } },
    };
    std::set<std::string> tabled { "TActionWizardForm" };
    for (const DialogRow& row : rows) {
        tabled.insert(row.name);
        std::unique_ptr<QDialog> dialog = row.make();
        test::expectFitsScreen(*dialog, row.name);
        dialog->close();
    }
    // Every dialog class of the action editor (and the data-link dialog it
    // shares) is in the table.
    std::set<std::string> declared = test::dialogClassesIn("action_editor");
    declared.insert("TDataLinkDialog");
    for (const std::string& name : declared)
        EXPECT_TRUE(tabled.contains(name)) << name << " is not in the table";
}

} // namespace
} // namespace omx::editor
