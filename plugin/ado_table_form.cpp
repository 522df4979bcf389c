// Placeholder until the table object lands.
#include "plugin/ado_table_form.h"

#include "plugin/action_routes.h"
#include "db/result.h"

namespace omx {

// An empty implementation struct; defining it here completes the type, so the destructor below can
// destroy the std::unique_ptr that holds it.
struct TADOTableForm::Private {};

// Returns a reference to one function-local static empty string whatever state number it is given;
// being static, the reference stays valid after the call.
const std::string& DatasetStateWord(int) { static const std::string s; return s; }

// Keeps a reference to the owning form, so the form must outlive the window; the database kind is
// copied in once at construction.
TADOTableForm::TADOTableForm(TADOForm& owner, std::uint8_t databaseKind)
    : m_owner(owner), m_databaseKind(databaseKind)
{
}
TADOTableForm::~TADOTableForm() = default;
void TADOTableForm::setRecordChangeSubroutine(const std::string& s) { m_subroutine = s; }
void TADOTableForm::setDoubleClickSubroutine(const std::string& s) { m_doubleClickSub = s; }
void TADOTableForm::setRightClickSubroutine(const std::string& s) { m_rightClickSub = s; }
// Every name passes this test and the error text is empty, so the openTable route never takes its
// refusal branch.
bool TADOTableForm::IsValidSubroutineName(const std::string&) { return true; }
std::string TADOTableForm::SubroutineNameError(const std::string&) { return {}; }
// Fixed answers: auto-edit on, default values on, never suspended; setGetDefaultValues discards
// its argument, so getDefaultValues stays true.
bool TADOTableForm::autoEdit() const { return true; }
bool TADOTableForm::getDefaultValues() const { return true; }
void TADOTableForm::setGetDefaultValues(bool) { }
bool TADOTableForm::suspended() const { return false; }
// Navigation, editing, sorting, searching and the text and file transfers down to ImportCSV throw
// ActionNotAvailable, PrepareClose excepted, so OnTable routes and handlers such as find and
// recordToVar end in that exception once the table is found.
void TADOTableForm::Next() { throw ActionNotAvailable(); }
void TADOTableForm::Prior() { throw ActionNotAvailable(); }
void TADOTableForm::First() { throw ActionNotAvailable(); }
void TADOTableForm::Last() { throw ActionNotAvailable(); }
void TADOTableForm::GotoRecord(const std::string&) { throw ActionNotAvailable(); }
void TADOTableForm::Append() { throw ActionNotAvailable(); }
void TADOTableForm::SetAutoEdit(bool) { throw ActionNotAvailable(); }
void TADOTableForm::SaveEdits(bool) { throw ActionNotAvailable(); }
void TADOTableForm::CancelEdits() { throw ActionNotAvailable(); }
// Does nothing, so closing a window has no preparation step that could throw.
void TADOTableForm::PrepareClose() { }
void TADOTableForm::Sort(const std::string&) { throw ActionNotAvailable(); }
void TADOTableForm::Find(const std::string&, const std::string&, const FindOptions&) { throw ActionNotAvailable(); }
void TADOTableForm::FindNext() { throw ActionNotAvailable(); }
void TADOTableForm::GetFieldNamesToVariable(const std::string&, const std::string&, bool) { throw ActionNotAvailable(); }
std::string TADOTableForm::GetFieldListText(bool, bool, bool, bool, bool, const std::string&) { throw ActionNotAvailable(); }
std::string TADOTableForm::Aggregate(const std::string&, AggregateKind) { throw ActionNotAvailable(); }
void TADOTableForm::ReplaceInField(const std::string&, const std::string&, const std::string&) { throw ActionNotAvailable(); }
void TADOTableForm::ExportBlob(const std::string&, const std::string&) { throw ActionNotAvailable(); }
std::string TADOTableForm::FieldValuesText(const std::string&, const std::string&) { throw ActionNotAvailable(); }
std::string TADOTableForm::RecordToText(const std::string&, bool, bool) { throw ActionNotAvailable(); }
void TADOTableForm::TextToRecord(const std::string&, const std::string&, bool) { throw ActionNotAvailable(); }
void TADOTableForm::ExportCSV(const std::string&, const std::string&) { throw ActionNotAvailable(); }
void TADOTableForm::ImportCSV(const std::string&, const std::string&) { throw ActionNotAvailable(); }
// Throws rather than returning, so no caller ever holds a Dataset reference from this window.
db::Dataset& TADOTableForm::dataset() { throw ActionNotAvailable(); }
void TADOTableForm::BindTable(const std::string&, bool) { throw ActionNotAvailable(); }
// The not-a-table flag always reads false; its setter discards the value.
bool TADOTableForm::notATable() const { return false; }
void TADOTableForm::setNotATable(bool) { }
void TADOTableForm::SetupCellEditors() { }
void TADOTableForm::ClearCellEditors() { }
void TADOTableForm::OpenQuery(const std::string&) { throw ActionNotAvailable(); }
void TADOTableForm::Requery() { throw ActionNotAvailable(); }
void TADOTableForm::AdoptResult(std::unique_ptr<db::Result>) { throw ActionNotAvailable(); }
void TADOTableForm::EndRelationshipWith(TADOTableForm&) { }
void TADOTableForm::SetNavigatorHints(const std::string& t) { m_navigatorHints = t; }
int TADOTableForm::CurrentGridRow() const { return 1; }
void TADOTableForm::DetachGrid(bool) { throw ActionNotAvailable(); }
void TADOTableForm::ReattachGrid(bool) { throw ActionNotAvailable(); }
void TADOTableForm::DefineRelationship(TADOTableForm&, const std::string&, const std::string&, const std::string&) { throw ActionNotAvailable(); }
bool TADOTableForm::EndRelationship(TADOTableForm&, bool) { throw ActionNotAvailable(); }
void TADOTableForm::EndAllRelationships() { }
void TADOTableForm::RefreshDetails() { }
// No detail tables and an empty template, so code walking relationships from a window visits
// nothing.
std::string TADOTableForm::DetailTemplate(const TADOTableForm&) const { return {}; }
std::vector<TADOTableForm*> TADOTableForm::DetailTables() const { return {}; }
void TADOTableForm::DeleteCurrentRecord() { throw ActionNotAvailable(); }
void TADOTableForm::DeleteAllRecords() { throw ActionNotAvailable(); }
// Joins the database id and the Table ID, each followed by a dot: database Sales and table T1 give
// Sales.T1.
std::string TADOTableForm::VariablePrefix() const { return m_databaseId + "." + m_tableId + "."; }
// The publishing, read-back, subroutine and bookmark hooks from here to GotoSavedBookmark are
// empty, so host variables are neither written nor cleared by them.
void TADOTableForm::PublishPosition() { }
void TADOTableForm::PublishRecord() { }
void TADOTableForm::PublishField(db::Field&) { }
void TADOTableForm::PublishAutoFields() { }
void TADOTableForm::ClearFieldVariables() { }
void TADOTableForm::ClearPublishedRecord() { }
void TADOTableForm::ReadBackRecord(bool) { }
void TADOTableForm::RunRecordChangeSub() { }
void TADOTableForm::AfterScrollWork() { }
void TADOTableForm::SaveBookmark() { }
void TADOTableForm::GotoSavedBookmark() { }
// Answers null for every field, so callers must test the result before using it.
TFieldPropsRec* TADOTableForm::FieldProps(const std::string&, bool) { return nullptr; }
void TADOTableForm::ApplyFieldProperties() { }
void TADOTableForm::AttachView(TableGridView*) { }
// No view is kept: AttachView ignores its argument and view answers null.
TableGridView* TADOTableForm::view() const { return nullptr; }
std::vector<TableColumn> TADOTableForm::Columns() const { return {}; }
// Returns a reference to a function-local static empty list, which stays valid after the call.
const std::vector<TADOTableForm::SortField>& TADOTableForm::SortList() const { static const std::vector<SortField> s; return s; }
void TADOTableForm::RunDoubleClickSub() { }
void TADOTableForm::RunRightClickSub() { }

} // namespace omx
