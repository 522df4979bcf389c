#pragma once

// The report runner of the user-interface module: omxPreviewReport and
// omxPrintReport run a report file against an open database (or against
// none). The database object answers the engine's data source requests with
// its table windows and its value requests with date words and host
// variables; everything the run changes (error hooks, grids, the table-name
// cache) is put back however it ends.

#include <string>

namespace omx
{
class Variant;
} // namespace omx

namespace omx::report
{
class TfrDataset;
class TfrDBDataSet;
} // namespace omx::report

namespace omx::plugin
{

class TADOForm;
class TADOTableForm;

// Loads, builds and previews or prints a report file (a full path) on
// `database`, which keeps it as its running report for the run. The options
// are those of omxPreviewReport / omxPrintReport. Errors are reported;
// grids, error hooks and the table-name cache are restored however the run
// ends. Without `withDatabase` the report gets no data.
void RunReport(TADOForm& database, const std::string& reportFile, const std::string& options,
    bool preview, bool withDatabase);
// The same on a database object of its own that is never connected (the
// report actions with an empty Database ID).
void RunReportWithoutDatabase(
    const std::string& reportFile, const std::string& options, bool preview);

// The running report's data source requests: the table window of `name`
// (opened when needed; it stays open) detached for the run, or none.
void CreateReportDataset(TADOForm& database, const std::string& name, report::TfrDataset*& source);
// The running report's value requests: the 12 date words from the report's
// build time, else the host variable of that name when the host has one
// (`value` untouched otherwise).
void ReportGetValue(const TADOForm& database, const std::string& name, Variant& value);

// A table's data source for reports over its dataset: made on the first
// request and kept with the table (TADOTableForm::reportDataSource).
report::TfrDBDataSet& ReportDataSourceOf(TADOTableForm& table);

} // namespace omx::plugin
