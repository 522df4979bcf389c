#pragma once

// Where the action editor's plain-text printing goes (the SQL editor's
// Print button): the plug-in's print dialog, then the printer chosen there
// or the PDF file chosen there, as for a table listing.

#include <string>

namespace omx::editor
{
struct PlainTextPrintJob;
} // namespace omx::editor

namespace omx::plugin
{

// The print dialog with the selection offered when there is one; true on
// OK with the job's target, paper, copies and selection choice. Without an
// installed printer the dialog offers a PDF file named after `title` in the
// publication folder; a PDF file takes one copy. Throws when nothing can
// be printed on.
bool PlainTextPrintOutput(const std::string& title, editor::PlainTextPrintJob& job);

} // namespace omx::plugin
