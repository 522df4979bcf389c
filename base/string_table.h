#pragma once

#include <string>

namespace omx
{

// The deliverables' string table: numbered, user-visible texts, compiled in
// from resources/strings/*.inc. Each .inc file holds lines of the form
//   {106, "This feature requires Tessary %s or higher."},
// and every id appears once across all files.

// The ids every layer loads: the words an option switch is shown with. The
// plug-in names its own ids in plugin/core/string_ids.h.
enum BaseStringId : int {
    sidYes = 100,
    sidNo = 101,
};

// The text of string `id`; an empty text when the table has no such id.
const std::string& LoadStr(int id);

// True when the table holds string `id`.
bool HasStr(int id);

} // namespace omx
