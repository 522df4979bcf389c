#pragma once

#include "plugin/tq_abi.h"

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

// The action vocabulary: every action's id, name and parameter kinds, the
// hints the host shows, the categories, and the fixed order in which the
// plug-in registers them with the host. Ids are what stored publications
// keep, so they never change.

namespace omx
{

constexpr int kFirstActionId = 200;
constexpr int kLastActionId = 286;
constexpr int kActionCount = kLastActionId - kFirstActionId + 1; // 87 names
constexpr int kRegisteredActionCount = 86; // all but 230
constexpr int kCategoryCount = 15;

// The kind byte of each declared parameter.
enum ActionParamKind : std::uint8_t {
    apkText = 1,
    apkNumber = 3,
    apkFile = 5,
    apkVariable = 6,
    apkHostObject = 8,
};

// One registered action: its category (0-based, registration order), id,
// name and kinds ("t", "n", "f", "v", "o" per parameter).
struct ActionInfo {
    int category;
    int id;
    const char* name;
    const char* kinds;
};

// The name of action `id` (ids 200 to 286, 230 included); empty otherwise.
std::string_view ActionName(int id);

// The hint of action `id`: empty in the run-time library and before
// LoadActionHints.
const std::string& ActionHint(int id);

// Fills the hints from the string table (string 800 + id); the design-time
// library calls it at start-up. ClearActionHints empties them again.
void LoadActionHints();
void ClearActionHints();

// The registered action `id`, or null (230 and unknown ids).
const ActionInfo* FindAction(int id);

// The kind bytes of an action's parameters.
std::vector<std::uint8_t> ActionParamKinds(const ActionInfo& action);

// Makes the 101 registration calls: each category header (id 0, the
// category's name, empty hint, one 0 kind byte, count 0) followed by its
// actions in table order. Does nothing for a null callback.
void RegisterActions(TqRegisterActionFn registerAction);

} // namespace omx
