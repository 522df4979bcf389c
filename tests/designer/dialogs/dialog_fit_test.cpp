// Every dialog of the designer on a small screen at a large scale factor
// (1024 x 600 pixels at 2): run as the designer runs it, each lies wholly
// on the screen, its contents scrolling where they do not fit. The table
// is checked against the dialog classes the sources declare.

#include "controls/data_link_dialog.h"
#include "designer/dialogs/about_form.h"
#include "designer/dialogs/band_editor_form.h"
#include "designer/dialogs/band_types_form.h"
#include "designer/dialogs/des_options_form.h"
#include "designer/dialogs/dialog_services.h"
#include "designer/dialogs/editor_form.h"
#include "designer/dialogs/field_chooser.h"
#include "designer/dialogs/formula_editor_form.h"
#include "designer/dialogs/g_editor_form.h"
#include "designer/dialogs/group_editor_form.h"
#include "designer/dialogs/header_editor_form.h"
#include "designer/dialogs/highlight_form.h"
#include "designer/dialogs/obj_pos_form.h"
#include "designer/dialogs/page_bknd_form.h"
#include "designer/dialogs/pgopt_form.h"
#include "designer/dialogs/report_properties_dialog.h"
#include "designer/widgets/ask_user_dialog.h"
#include "report/model.h"
#include "tests/gui/screen_fit_support.h"

#include <gtest/gtest.h>

#include <functional>
#include <memory>

namespace omx::designer
{
namespace
{

struct DialogRow {
    const char* name; // the class
    std::function<std::unique_ptr<QDialog>()> make;
};

TEST(DialogFit, EveryDesignerDialogFitsASmallScreenAtScaleTwo)
{
    test::startSmallScaledScreen();
    report::TfrReport report;
    report::TfrPage& page = report.Pages->Add();
    const DialogRow rows[] = {
        { "TfrAboutForm", [] { return std::make_unique<TfrAboutForm>(); } },
        { "TfrBandEditorForm",
            [] { return std::make_unique<TfrBandEditorForm>(report::btMasterData); } },
        { "TfrBandTypesForm", [&page] { return std::make_unique<TfrBandTypesForm>(page, false); } },
        { "TfrDesOptionsForm", [] { return std::make_unique<TfrDesOptionsForm>(); } },
        { "TfrEditorForm", [] { return std::make_unique<TfrEditorForm>(); } },
        { "TfrFieldsForm", [] { return std::make_unique<TfrFieldsForm>(); } },
        { "TfrFormulaEditorForm", [] { return std::make_unique<TfrFormulaEditorForm>(); } },
        { "TfrGEditorForm", [] { return std::make_unique<TfrGEditorForm>(); } },
        { "TfrGroupEditorForm",
            [] { return std::make_unique<TfrGroupEditorForm>(report::btGroupHeader); } },
        { "TfrHeaderEditorForm",
            [] { return std::make_unique<TfrHeaderEditorForm>(report::btPageHeader); } },
        { "THighlightForm", [] { return std::make_unique<THighlightForm>(); } },
        { "TObjPosForm", [] { return std::make_unique<TObjPosForm>(2); } },
        { "TPageBkndForm", [] { return std::make_unique<TPageBkndForm>(); } },
        { "TfrPgoptForm", [] { return std::make_unique<TfrPgoptForm>(); } },
        { "TfrDocOptForm", [] { return std::make_unique<TfrDocOptForm>(); } },
        { "TAskUserDialog",
            [] {
                auto d = std::make_unique<TAskUserDialog>();
                d->Arrange("Question", std::string(600, 'x'), "Yes", "No", "Cancel");
                return std::unique_ptr<QDialog>(std::move(d));
            } },
        { "TDataLinkDialog", [] { return std::make_unique<controls::TDataLinkDialog>(); } },
    };
    // Run as the designer runs its dialogs; the run ends at once.
    std::string current;
    DialogServices().RunDialog = [&current](QDialog& dialog) {
        test::expectFitsScreen(dialog, current);
        return int(QDialog::Rejected);
    };
    std::set<std::string> tabled;
    for (const DialogRow& row : rows) {
        SCOPED_TRACE(row.name);
        tabled.insert(row.name);
        current = row.name;
        std::unique_ptr<QDialog> dialog = row.make();
        RunDialog(*dialog);
        EXPECT_TRUE(dialog->isVisible());
    }
    DialogServices().RunDialog = nullptr;
    // Every dialog class of the designer (and the data-link dialog it
    // shares) is in the table.
    std::set<std::string> declared = test::dialogClassesIn("designer");
    declared.insert("TDataLinkDialog");
    for (const std::string& name : declared)
        EXPECT_TRUE(tabled.contains(name)) << name << " is not in the table";
}

} // namespace
} // namespace omx::designer
