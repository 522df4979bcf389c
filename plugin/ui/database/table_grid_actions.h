#pragma once

// The grid side of a table object's actions, in the user-interface module:
// showing the table in a host object, the grid's and the columns' settings,
// field properties, value lists, the HTML and XML exports (they write what
// the grid shows) and list printing. Each works on the table object
// (plugin/core/database/ado_table_form.h) and its grid side
// (table_grid_window.h, made on first use, so the settings hold without a
// display too). Errors are reported through the plug-in's error channel
// unless a function says otherwise.

#include <string>

namespace omx::plugin
{

class TADOForm;
class TADOTableForm;

// ---- the grid in a host object -------------------------------------------------------------

// Shows the table's window inside the host object `objectName` (query 7
// names its window); string sidNoSuchObject when there is none.
void ShowGrid(TADOTableForm& table, const std::string& objectName);
// Takes the window off the host object, which is told so.
void HideGrid(TADOTableForm& table);
// The width and height of the grid's client area into the two variables
// (0 while the grid is not made).
void GetGridClientInfo(
    TADOTableForm& table, const std::string& widthVariable, const std::string& heightVariable);

// ---- grid and column settings --------------------------------------------------------------

void SetGridProperties(TADOTableForm& table, const std::string& options);
void SetGridBackground(TADOTableForm& table, const std::string& fileName);
void SetRowHeight(TADOTableForm& table, const std::string& height);
std::string GetRowHeight(TADOTableForm& table);
void SetColumnTitles(TADOTableForm& table, const std::string& titles);
void SetColumnOrder(TADOTableForm& table, const std::string& fields);
void SetColumnWidths(TADOTableForm& table, const std::string& widths);
// "field=width;..." of the data columns in their order.
std::string GetColumnWidths(TADOTableForm& table);
// The field of the grid's selected column; empty when none.
std::string GetActiveField(TADOTableForm& table);
void SetFieldProperties(TADOTableForm& table, const std::string& field, const std::string& options);
// The grid edits `field` of table `tableId` with a list of `displayField`
// of table `lookupTableId`, storing its `keyField` (omxDefineValueList).
void DefineValueList(TADOForm& database, const std::string& tableId, const std::string& field,
    const std::string& lookupTableId, const std::string& keyField, const std::string& displayField);

// ---- exports and list printing -----------------------------------------------------------

void ExportHTML(TADOTableForm& table, const std::string& fileName, const std::string& options);
void ExportXML(TADOTableForm& table, const std::string& fileName, const std::string& options);
// omxListPrint. Throws std::runtime_error when nothing can be printed on
// (no graphical application, no printer and no PDF file).
void ListPrint(TADOTableForm& table, const std::string& options);
void ListAddHeaderFooter(TADOTableForm& table, bool header, int lineNumber, const std::string& text,
    const std::string& options);
void ListClearHeadersAndFooters(TADOTableForm& table);

} // namespace omx::plugin
