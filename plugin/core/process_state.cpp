/*
 * Picks the ProcessState that processState() returns: an adopted one when set, otherwise the
 * library's own. The first AttachLibrary replaces the library's own with a fresh state. A count of
 * attached libraries pairs each AttachLibrary with its DetachLibrary.
 */
#include "plugin/core/process_state.h"

#include "base/string_table.h"
#include "plugin/core/database/ado_form.h"
#include "plugin/core/string_ids.h"

#include <cassert>
#include <memory>

namespace omx::plugin
{
namespace
{

ProcessState*& adopted()
{
    static ProcessState* state = nullptr;
    return state;
}

std::unique_ptr<ProcessState>& own()
{
    // Made on first use, so processState() works before any library attaches.
    static auto state = std::make_unique<ProcessState>();
    return state;
}

int& attachedLibraries()
{
    static int count = 0;
    return count;
}

} // namespace

ProcessState::ProcessState()
    : navigatorHints(LoadStr(sidNavigatorHints))
{
}

ProcessState::~ProcessState() = default;

ProcessState& processState()
{
    if (ProcessState* state = adopted())
        return *state;
    return *own();
}

void AttachLibrary(bool designTime)
{
    if (attachedLibraries()++ == 0) {
        own() = std::make_unique<ProcessState>();
        own()->designTime = designTime;
    }
}

bool DetachLibrary()
{
    assert(attachedLibraries() > 0 && "a library detached that never attached");
    // When assert is compiled out, an extra detach returns false instead of driving the count
    // below zero.
    return attachedLibraries() > 0 && --attachedLibraries() == 0;
}

void AdoptProcessState(ProcessState* core)
{
    adopted() = core;
}

} // namespace omx::plugin
