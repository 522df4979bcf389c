#pragma once

#include "base/rounding.h"

#include <array>
#include <cstdint>
#include <string>
#include <string_view>

// Text helpers that every deliverable uses: recognising and building the
// connection strings of database files, replacing text, picking tokens,
// unique temporary files, fitting a picture size into a box, and the texts
// of the report preview and progress windows.

namespace omx::report
{

// True when the upper-cased text holds one of the connection-string keys
// ("DRIVER=", "PROVIDER=", "SOURCE=", "DSN=", "UID=", "SERVER=", ...) anywhere;
// blanks before the "=" count for nothing ("DRIVER = {x}" holds "DRIVER=").
bool IsConnectionString(std::string_view text);

// The connection string that opens database file `fileName`, chosen by its
// extension without regard to case; empty for an extension no rule lists.
// Access, dBase, Paradox, Excel and text sources get their provider strings
// (the database layer opens Access files read-only and names the others as
// not supported); ".sqlite", ".sqlite3", ".db3" and ".db" files that start
// with the SQLite header get "Data Source=<file>;", which opens natively.
// File names holding ";", braces or quotes are written in braces.
std::string ConnectionStringForFile(const std::string& fileName);

// The `index`-th token (from 1) of `text`, tokens being runs of characters
// separated by blanks, commas or semicolons (a run of separators counts as
// one; double quotes protect separators and are dropped). `fallback` when
// that token is missing or empty.
std::string PickToken(std::string_view text, int index, std::string_view fallback);

// Four or eight upper-case hexadecimal digits (high word first).
std::string HexWord(std::uint16_t value);
std::string HexLongWord(std::uint32_t value);

// Creates a new empty file in the temporary folder named by eight hexadecimal
// digits (the current DOS date-time plus a process-wide counter) and
// `extension` (without its dot), exclusively and readable by the user only.
// False when no file could be created; `fileName` is then unspecified.
bool CreateUniqueTempFile(std::string_view extension, std::string& fileName);

// Shrinks width x height, keeping its aspect ratio, until it fits into
// maxWidth x maxHeight. A size that fits is left as it is; a size is never
// enlarged and never shrunk below 1 pixel wide.
void FitSizeInBox(int maxWidth, int maxHeight, int& width, int& height);

// ---------------------------------------------------------- report labels

// The texts of the report preview and progress windows, index 0 ("Report
// Preview") to 17 ("Printing Report"). Process-wide; the preview and
// progress windows read them each time they build their captions.
inline constexpr int kReportUiLabelCount = 18;
using ReportUiLabelArray = std::array<std::string, kReportUiLabelCount>;
ReportUiLabelArray& ReportUiLabels();

// The option key under which label `index` can be replaced ("Title",
// "Print", ... "PrintingReport").
std::string_view ReportUiLabelKey(int index);

// Puts the default texts back (for tests and library start-up).
void ResetReportUiLabels();

// The date words a report may ask for as values ("DateShort", "Time24",
// "Year", ...; case does not matter): the date-time format pattern that
// gives each its text, or null when the name is not one of them.
const char* ReportDateWordPattern(std::string_view name);

} // namespace omx::report
