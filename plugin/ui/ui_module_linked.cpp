// Programs that link the whole plug-in (in-process hosts and the tests) use
// the user-interface module linked into them instead of loading the file.

#include "plugin/ui/ui_module_impl.h"

namespace
{

const bool g_linked = [] {
    omx::plugin::SetLinkedUiModule(&omx::plugin::LinkedUiModule());
    return true;
}();

} // namespace
