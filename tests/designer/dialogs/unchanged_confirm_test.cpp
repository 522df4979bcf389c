// Every dialog opened on the sample report and confirmed without a change
// leaves the report saving byte for byte as before, in every ruler unit.
#include "designer/dialogs/band_editor_form.h"
#include "designer/dialogs/editor_form.h"
#include "designer/dialogs/formula_editor_form.h"
#include "designer/dialogs/g_editor_form.h"
#include "designer/dialogs/group_editor_form.h"
#include "designer/dialogs/header_editor_form.h"
#include "designer/dialogs/obj_pos_form.h"
#include "designer/dialogs/pgopt_form.h"
#include "designer/dialogs/report_properties_dialog.h"
#include "tests/designer/dialogs/dialog_test_support.h"

#include "base/byte_stream.h"
#include "report/report_file.h"
#include "report/text_utils.h"

namespace omx::designer::test
{
namespace
{

using namespace report;

// Opens the dialog that serves each object and confirms it unchanged.
void confirmEveryObjectUnchanged(TfrPage& page, int unit)
{
    for (const auto& object : page.Objects) {
        SCOPED_TRACE(object->Name);
        DialogScript script { ok };
        switch (object->Type()) {
        case gtBand: {
            auto& band = static_cast<TfrBandView&>(*object);
            const int type = band.GetBandType();
            if (type == btGroupHeader || type == btGroupFooter)
                EXPECT_TRUE(EditGroupPartition(band, false));
            else if (type == btReportSummary || type == btMasterData || type == btDetailData
                || type == btSubDetailData)
                EXPECT_TRUE(EditDataPartition(band, false));
            else
                EXPECT_TRUE(EditHeaderPartition(band, false));
            break;
        }
        case gtMemo: {
            auto& memo = static_cast<TfrMemoView&>(*object);
            EXPECT_TRUE(memo.Flags & flFormula ? EditFormulaObject(memo, false)
                                               : EditTextObject(memo, false));
            break;
        }
        case gtPicture:
            EXPECT_TRUE(EditPictureObject(static_cast<TfrPictureView&>(*object), false));
            break;
        default: // lines and shapes: only the position below
            break;
        }
        if (object->Type() != gtLine && object->Type() != gtShape)
            script.add(ok);
        EXPECT_TRUE(EditViewPosition(*object, unit, page.PrnInfo.ResX));
    }
}

TEST(UnchangedConfirm, EveryDialogLeavesTheSavedReportIdentical)
{
    // The report as the designer has it: read from its file.
    auto sample = MakeSampleReport();
    MemoryStream stream(SavedBytes(*sample));
    TfrReport r;
    r.LoadFromStream(stream);
    const std::vector<std::uint8_t> before = SavedBytes(r);
    int undo = 0;
    DialogServices().NoteObjectsChanging = [&] { ++undo; };
    for (int unit = 0; unit < 3; ++unit) {
        SCOPED_TRACE("unit " + std::to_string(unit));
        for (int i = 0; i < r.Pages->Count(); ++i) {
            TfrPage& page = r.Pages->GetPage(i);
            {
                DialogScript script { ok };
                EXPECT_TRUE(EditPageProperties(page, unit));
            }
            {
                // The background dialog confirmed unchanged inside it.
                DialogScript script { [](QDialog& d) {
                                         child<QPushButton>(d, "Background")->click();
                                         return ok(d);
                                     },
                    ok };
                EXPECT_TRUE(EditPageProperties(page, unit));
            }
            confirmEveryObjectUnchanged(page, unit);
        }
    }
    {
        DialogScript script { ok };
        ReportPropertiesSettings values {
            "Provider=Microsoft.Jet.OLEDB.4.0;Data Source=C:\\db\\x.mdb;Jet "
            "OLEDB:Database Password=s3cr;et",
            0, 1, ""
        };
        const ReportPropertiesSettings incoming = values;
        EXPECT_TRUE(ShowReportProperties(values));
        EXPECT_EQ(values.Connection, incoming.Connection);
        EXPECT_EQ(values.PrinterFlag, 1);
        // A file comes back as the connection string for it.
        values.Connection = "/data/sales.mdb";
        DialogScript again { ok };
        EXPECT_TRUE(ShowReportProperties(values));
        EXPECT_EQ(values.Connection, ConnectionStringForFile("/data/sales.mdb"));
    }
    EXPECT_EQ(SavedBytes(r), before);
    EXPECT_EQ(undo, 0); // nothing changed, nothing to undo
    DialogServices().NoteObjectsChanging = nullptr;
}

} // namespace
} // namespace omx::designer::test
