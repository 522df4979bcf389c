// Placeholder until the table object lands.
#include "plugin/ado_table_form.h"

#include "plugin/action_routes.h"

namespace omx {

struct TADOTableForm::Private {};

TADOTableForm::TADOTableForm(TADOForm& owner, std::uint8_t databaseKind)
    : m_owner(owner), m_databaseKind(databaseKind)
{
}
TADOTableForm::~TADOTableForm() = default;
void TADOTableForm::Next() { throw ActionNotAvailable(); }
void TADOTableForm::Prior() { throw ActionNotAvailable(); }
void TADOTableForm::First() { throw ActionNotAvailable(); }
void TADOTableForm::Last() { throw ActionNotAvailable(); }
void TADOTableForm::GotoRecord(const std::string&) { throw ActionNotAvailable(); }
void TADOTableForm::Append() { throw ActionNotAvailable(); }
void TADOTableForm::SetAutoEdit(bool) { throw ActionNotAvailable(); }
void TADOTableForm::SaveEdits(bool) { throw ActionNotAvailable(); }
void TADOTableForm::CancelEdits() { throw ActionNotAvailable(); }
void TADOTableForm::PrepareClose() { throw ActionNotAvailable(); }
void TADOTableForm::Sort(const std::string&) { throw ActionNotAvailable(); }
void TADOTableForm::Find(const std::string&, const std::string&, const FindOptions&) { throw ActionNotAvailable(); }
void TADOTableForm::FindNext() { throw ActionNotAvailable(); }
void TADOTableForm::GetFieldNamesToVariable(const std::string&, const std::string&, bool) { throw ActionNotAvailable(); }
std::string TADOTableForm::Aggregate(const std::string&, AggregateKind) { throw ActionNotAvailable(); }
void TADOTableForm::ReplaceInField(const std::string&, const std::string&, const std::string&) { throw ActionNotAvailable(); }
void TADOTableForm::ExportBlob(const std::string&, const std::string&) { throw ActionNotAvailable(); }
std::string TADOTableForm::FieldValuesText(const std::string&, const std::string&) { throw ActionNotAvailable(); }
std::string TADOTableForm::RecordToText(const std::string&, bool, bool) { throw ActionNotAvailable(); }
void TADOTableForm::TextToRecord(const std::string&, const std::string&, bool) { throw ActionNotAvailable(); }
void TADOTableForm::ExportCSV(const std::string&, const std::string&) { throw ActionNotAvailable(); }
void TADOTableForm::ImportCSV(const std::string&, const std::string&) { throw ActionNotAvailable(); }

} // namespace omx
