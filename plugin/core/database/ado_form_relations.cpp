// Database-level table actions that work with two table windows or on many
// records: master-detail links, value lists and record deletion.
#include "plugin/core/database/ado_form.h"

#include "plugin/core/action_routes.h"
#include "plugin/core/database/ado_table_form.h"
#include "plugin/core/database/ado_table_form_p.h"
#include "plugin/core/host_helpers.h"
#include "plugin/core/string_ids.h"

#include "base/string_table.h"
#include "db/dataset.h"
#include "db/transaction.h"

namespace omx::plugin
{

namespace
{

using db::FieldType;

// Whether a detail field can follow a master field.
bool compatibleLinkTypes(FieldType master, FieldType detail)
{
    static constexpr FieldType texts[] = { FieldType::Char, FieldType::Memo, FieldType::FixedChar,
        FieldType::String, FieldType::ADT };
    static constexpr FieldType textMasters[] = { FieldType::Char, FieldType::SmallInt,
        FieldType::Integer, FieldType::Word, FieldType::Boolean, FieldType::Float,
        FieldType::Currency, FieldType::BCD, FieldType::AutoInc, FieldType::Memo,
        FieldType::FixedChar, FieldType::String, FieldType::BigInt, FieldType::ADT };
    if (master == detail)
        return true;
    if (db::isIntegerType(master) && db::isIntegerType(detail))
        return true;
    if (db::isFractionalType(master) && db::isFractionalType(detail))
        return true;
    return isOneOf(detail, texts) && isOneOf(master, textMasters);
}

db::Field* fieldOf(TADOTableForm& t, const std::string& name)
{
    auto& ds = t.dataset();
    return ds.active() ? ds.findField(name) : nullptr;
}

} // namespace

void TADOForm::DefineRelationship(const std::string& masterTableId, const std::string& masterField,
    const std::string& detailTableId, const std::string& detailField, const std::string& fieldMask)
{
    TADOTableForm* master = GetTable(masterTableId, true);
    if (!master)
        return;
    TADOTableForm* detail = GetTable(detailTableId, true);
    if (!detail)
        return;
    if (master == detail) {
        ReportError(LoadStr(sidMasterDetailSameTable));
        return;
    }
    const db::Field* mf = fieldOf(*master, masterField);
    if (!mf) {
        ReportInvalidFieldName(masterField);
        return;
    }
    const db::Field* df = fieldOf(*detail, detailField);
    if (!df) {
        ReportInvalidFieldName(detailField);
        return;
    }
    if (!compatibleLinkTypes(mf->type(), df->type())) {
        ReportError(LoadStr(sidMasterDetailTypes));
        return;
    }
    master->DefineRelationship(*detail, masterField, fieldMask, detailField);
}

void TADOForm::EndRelationship(const std::string& masterTableId, const std::string& detailTableId)
{
    TADOTableForm* master = GetTable(masterTableId, true);
    if (!master)
        return;
    TADOTableForm* detail = GetTable(detailTableId, true);
    if (!detail)
        return;
    master->EndRelationship(*detail, true);
    ExecSQL("SELECT * FROM " + detail->QuotedTableName(), detail->tableId());
}

void TADOForm::DeleteRecord(const std::string& tableId)
{
    if (TADOTableForm* table = GetTable(tableId, true))
        table->DeleteCurrentRecord();
}

void TADOForm::DeleteAll(const std::string& tableId)
{
    TADOTableForm* table = GetTable(tableId, true);
    if (!table)
        return;
    table->DeleteAllRecords();
    // The result of a statement is not read again by its Table ID, which
    // names no table: it shows its records gone.
    if (table->notATable()) {
        table->PublishRecord();
        table->PublishPosition();
        return;
    }
    ExecSQL("SELECT * FROM " + table->QuotedTableName(), table->tableId());
}

void TADOForm::EmptyTable(const std::string& tableId)
{
    TADOTableForm* table = GetTable(tableId, true);
    if (!table)
        return;
    ExecSQL("DELETE FROM " + table->QuotedTableName(), std::string());
    table->ClearFieldVariables();
    // The dataset drops the records it still holds, so that nothing is
    // read back into a record that is gone.
    auto& ds = table->dataset();
    if (ds.active()) {
        ControlsDisabled off(ds);
        ds.cancel();
        ds.requery();
    }
    ExecSQL("SELECT * FROM " + table->QuotedTableName(), table->tableId());
}

// ---- the table object's side -----------------------------------------------------------

void TADOTableForm::DeleteCurrentRecord()
{
    auto& ds = dataset();
    if (d->view)
        d->view->leaveEditorMode();
    if (ds.state() == db::DatasetState::Insert) {
        {
            ControlsDisabled off(ds);
            ds.cancel();
        }
        PublishPosition();
        FollowCurrentRecord();
        return;
    }
    if (!ds.active() || ds.isEmpty()) {
        ClearFieldVariables();
        return;
    }
    int n = ds.recNo();
    const int count = ds.recordCount();
    ds.deleteRecord();
    {
        ControlsDisabled off(ds);
        if (n == count)
            --n;
        if (n > 0 && ds.recordCount() >= n)
            ds.setRecNo(n);
    }
    FollowCurrentRecord();
}

// The records go as one piece of work (db::Transaction): all of them or, when
// a deletion fails, none, the dataset read again as the table stands. The
// database deletes them with one statement where the records can be told
// from other rows in a few words; otherwise one by one, from the last, so
// that each deletion leaves the records before it in place.
void TADOTableForm::DeleteAllRecords()
{
    auto& ds = dataset();
    {
        ControlsDisabled off(ds);
        if (d->view)
            d->view->leaveEditorMode();
        if (ds.state() == db::DatasetState::Insert)
            ds.cancel();
        // A changed record is saved first, as any move would save it: a
        // change that was refused stops the deletion here.
        if (ds.state() == db::DatasetState::Edit) {
            if (ds.modified())
                ds.post();
            else
                ds.cancel();
        }
        if (ds.active() && !ds.isEmpty()) {
            db::Transaction work(ds.connection());
            try {
                if (!ds.deleteAllRecords()) {
                    // Never more deletions than there were records: a record
                    // the database keeps must not hold the loop.
                    const int count = ds.recordCount();
                    for (int deleted = 0; deleted < count && !ds.isEmpty(); ++deleted) {
                        ds.last();
                        ds.deleteRecord();
                    }
                }
                work.commit();
            } catch (...) {
                work.rollback();
                if (ds.active() && ds.state() == db::DatasetState::Browse) {
                    try {
                        ds.requery();
                    } catch (...) {
                        // The failure that ended the work is the one reported.
                    }
                }
                throw;
            }
        }
    }
    ClearFieldVariables();
}

} // namespace omx::plugin
