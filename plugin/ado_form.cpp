// Placeholder until the database object lands.
#include "plugin/ado_form.h"

#include "plugin/action_routes.h"
#include "plugin/ado_table_form.h"

namespace omx {

// Holds no members, so a form carries no state beyond the fields declared in the class; the type
// is complete here, where the constructor and destructor need it.
struct TADOForm::Private {};

// The constructor and destructor are defaulted here rather than in the header because
// std::unique_ptr<Private> and the vector of std::unique_ptr<TADOTableForm> can only be destroyed
// where Private and TADOTableForm are complete types; ado_table_form.h is included for the latter.
TADOForm::TADOForm() = default;
TADOForm::~TADOForm() = default;
void TADOForm::Connect() { throw ActionNotAvailable(); }
void TADOForm::Disconnect() { throw ActionNotAvailable(); }
std::string TADOForm::QuoteName(const std::string&) const { throw ActionNotAvailable(); }
// The lookups throw instead of answering null, so RouteTable's callers never reach their null
// checks; the exception leaves each handler before any host variable is written, except where a
// handler catches it, as tableExists does.
TADOTableForm* TADOForm::FindTable(const std::string&) const { throw ActionNotAvailable(); }
TADOTableForm* TADOForm::FindTableInObject(const std::string&) const { throw ActionNotAvailable(); }
TADOTableForm* TADOForm::GetTable(const std::string&, bool) const { throw ActionNotAvailable(); }
TADOTableForm* TADOForm::OpenTable(const std::string&, const std::string&, bool, bool) { throw ActionNotAvailable(); }
void TADOForm::CloseTable(const std::string&) { throw ActionNotAvailable(); }
void TADOForm::PruneTableForms() { throw ActionNotAvailable(); }
void TADOForm::CloseAllTables() { throw ActionNotAvailable(); }
void TADOForm::SaveAllEdits() { throw ActionNotAvailable(); }
void TADOForm::DetachGrids(bool) { throw ActionNotAvailable(); }
void TADOForm::ReattachGrids(bool) { throw ActionNotAvailable(); }
void TADOForm::ApplyNavigatorHints() { throw ActionNotAvailable(); }
void TADOForm::GetTableNames(const std::string&, const std::string&) { throw ActionNotAvailable(); }
void TADOForm::GetIndexNames(const std::string&, const std::string&, const std::string&) { throw ActionNotAvailable(); }
void TADOForm::GetProcedureNames(const std::string&, const std::string&) { throw ActionNotAvailable(); }
void TADOForm::GetProcedureParameters(const std::string&, const std::string&, const std::string&) { throw ActionNotAvailable(); }
bool TADOForm::TableExists(const std::string&) { throw ActionNotAvailable(); }
bool TADOForm::FieldExists(const std::string&, const std::string&) { throw ActionNotAvailable(); }
void TADOForm::ExecSQL(const std::string&, const std::string&) { throw ActionNotAvailable(); }
void TADOForm::CreateIndex(const std::string&, const std::string&, const std::string&, const std::string&) { throw ActionNotAvailable(); }
void TADOForm::DropIndex(const std::string&, const std::string&) { throw ActionNotAvailable(); }
void TADOForm::AddField(const std::string&, const std::string&, const std::string&) { throw ActionNotAvailable(); }
void TADOForm::CreateTable(const std::string&, const std::string&) { throw ActionNotAvailable(); }
void TADOForm::DropTable(const std::string&) { throw ActionNotAvailable(); }
void TADOForm::DropField(const std::string&, const std::string&) { throw ActionNotAvailable(); }
void TADOForm::CreateView(const std::string&, const std::string&) { throw ActionNotAvailable(); }
void TADOForm::RefreshTable(const std::string&) { throw ActionNotAvailable(); }
void TADOForm::ExecProc(const std::string&, const std::string&) { throw ActionNotAvailable(); }
void TADOForm::AddParameter(const std::string&, const std::string&, const std::string&, const std::string&, const std::string&) { throw ActionNotAvailable(); }
void TADOForm::ClearParameters(bool) { throw ActionNotAvailable(); }
void TADOForm::FreeTableForm(TADOTableForm*) { throw ActionNotAvailable(); }
// These report helpers never return normally, so code after a call to them does not run.
void ReportTableNotOpen(const std::string&) { throw ActionNotAvailable(); }
void ReportInvalidFieldName(const std::string&) { throw ActionNotAvailable(); }

} // namespace omx
