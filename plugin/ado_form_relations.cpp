// Placeholder until relationships, value lists and record deletion land.
#include "plugin/ado_form.h"

#include "plugin/action_routes.h"

namespace omx {

// Each of these six members throws ActionNotAvailable and changes nothing, so the
// defineRelationship, endRelationship, deleteRecord, deleteAll and emptyTable routes end in that
// exception.
void TADOForm::DefineRelationship(const std::string&, const std::string&, const std::string&, const std::string&, const std::string&) { throw ActionNotAvailable(); }
void TADOForm::EndRelationship(const std::string&, const std::string&) { throw ActionNotAvailable(); }
void TADOForm::DefineValueList(const std::string&, const std::string&, const std::string&, const std::string&, const std::string&) { throw ActionNotAvailable(); }
void TADOForm::DeleteRecord(const std::string&) { throw ActionNotAvailable(); }
void TADOForm::DeleteAll(const std::string&) { throw ActionNotAvailable(); }
void TADOForm::EmptyTable(const std::string&) { throw ActionNotAvailable(); }

} // namespace omx
