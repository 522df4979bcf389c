// Placeholder until the grid lands: the grid operations of a table window.
#include "plugin/ado_table_form.h"

#include "plugin/action_routes.h"

namespace omx {

// Every grid, export and list-printing operation in this file throws ActionNotAvailable before
// reading its arguments, so no grid, file or printer is touched.
void TADOTableForm::ExportHTML(const std::string&, const std::string&) { throw ActionNotAvailable(); }
void TADOTableForm::ExportXML(const std::string&, const std::string&) { throw ActionNotAvailable(); }
// ShowGrid and HideGrid throw as well, so no window gains or loses a host object here.
void TADOTableForm::ShowGrid(const std::string&) { throw ActionNotAvailable(); }
void TADOTableForm::HideGrid() { throw ActionNotAvailable(); }
void TADOTableForm::SetGridProperties(const std::string&) { throw ActionNotAvailable(); }
void TADOTableForm::SetGridBackground(const std::string&) { throw ActionNotAvailable(); }
void TADOTableForm::SetFieldProperties(const std::string&, const std::string&) { throw ActionNotAvailable(); }
// The getters throw rather than answering empty text, so a caller that would write the answer into
// a host variable never gets to write it.
std::string TADOTableForm::GetActiveField() { throw ActionNotAvailable(); }
void TADOTableForm::SetColumnTitles(const std::string&) { throw ActionNotAvailable(); }
void TADOTableForm::SetColumnOrder(const std::string&) { throw ActionNotAvailable(); }
void TADOTableForm::SetColumnWidths(const std::string&) { throw ActionNotAvailable(); }
std::string TADOTableForm::GetColumnWidths() { throw ActionNotAvailable(); }
void TADOTableForm::SetRowHeight(const std::string&) { throw ActionNotAvailable(); }
std::string TADOTableForm::GetRowHeight() { throw ActionNotAvailable(); }
// GetGridClientInfo and PopupValueList leave their named variables as they were, since they throw
// first.
void TADOTableForm::GetGridClientInfo(const std::string&, const std::string&) { throw ActionNotAvailable(); }
void TADOTableForm::PopupValueList(const std::string&, const std::string&, const std::string&, const std::string&) { throw ActionNotAvailable(); }
void TADOTableForm::ListPrint(const std::string&) { throw ActionNotAvailable(); }
void TADOTableForm::ListAddHeaderFooter(bool, int, const std::string&, const std::string&) { throw ActionNotAvailable(); }
void TADOTableForm::ListClearHeadersAndFooters() { throw ActionNotAvailable(); }

} // namespace omx
