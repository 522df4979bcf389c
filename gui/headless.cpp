/*
 * An explicit setHeadless value, held in a function-local static, takes precedence; until one is
 * set, each call rereads the environment.
 */
#include "gui/headless.h"

#include <cstdlib>
#include <cstring>
#include <optional>

namespace omx::gui
{
namespace
{

std::optional<bool>& headlessOverride()
{
    static std::optional<bool> value;
    return value;
}

bool headlessFromEnvironment()
{
    const char* value = std::getenv("OMBREXA_HEADLESS");
    // Unset, empty and "0" all mean not headless.
    return value && *value && std::strcmp(value, "0") != 0;
}

} // namespace

bool isHeadless()
{
    const auto& o = headlessOverride();
    return o ? *o : headlessFromEnvironment();
}

void setHeadless(bool headless)
{
    headlessOverride() = headless;
}

} // namespace omx::gui
