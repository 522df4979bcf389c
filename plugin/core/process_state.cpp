#include "plugin/core/process_state.h"

#include "base/string_table.h"
#include "plugin/core/database/ado_form.h"

namespace omx::plugin
{
namespace
{

ProcessState*& adopted()
{
    static ProcessState* state = nullptr;
    return state;
}

} // namespace

ProcessState::ProcessState()
    : navigatorHints(LoadStr(104))
{
}

ProcessState::~ProcessState() = default;

ProcessState& processState()
{
    if (ProcessState* state = adopted())
        return *state;
    static ProcessState own;
    return own;
}

void AdoptProcessState(ProcessState* core)
{
    adopted() = core;
}

} // namespace omx::plugin
