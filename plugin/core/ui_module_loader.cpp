// Loading the user-interface module: by its full path in the folder of the
// library that holds this code, never through the library search path.

#include "plugin/core/ui_module.h"

#include "plugin/core/process_state.h"

#include <dlfcn.h>

#include <climits>
#include <cstdlib>
#include <stdexcept>
#include <string>
#include <utility>

namespace omx::plugin
{
namespace
{

UiModule*& current()
{
    static UiModule* module = nullptr;
    return module;
}

// The module was loaded from its file (not linked into the program).
bool& loadedFromFile()
{
    static bool loaded = false;
    return loaded;
}

// The folder of the file this code was loaded from, found while the
// library is being loaded (the working folder may change later).
std::string ownFolder()
{
    Dl_info info {};
    if (!dladdr(reinterpret_cast<void*>(&RequireUiModule), &info) || !info.dli_fname)
        return std::string();
    std::string path = info.dli_fname;
    if (char* real = realpath(path.c_str(), nullptr)) {
        path = real;
        std::free(real);
    }
    const auto slash = path.find_last_of('/');
    return slash == std::string::npos ? std::string(".") : path.substr(0, slash);
}

const std::string g_ownFolder = ownFolder();

[[noreturn]] void fail(const std::string& path, const std::string& reason)
{
    throw std::runtime_error("The user-interface module " + path + " cannot be loaded: " + reason);
}

UiModule& load()
{
    const std::string path = g_ownFolder + "/" + kUiModuleFileName;
    // RTLD_NOW: a module that does not fit is refused here, not at some later call.
    void* handle = dlopen(path.c_str(), RTLD_NOW | RTLD_LOCAL);
    if (!handle) {
        const char* reason = dlerror();
        fail(path, reason ? reason : "unknown error");
    }
    auto entry = reinterpret_cast<UiModuleEntry>(dlsym(handle, kUiModuleEntryName));
    if (!entry) {
        dlclose(handle);
        fail(path, std::string("it has no ") + kUiModuleEntryName);
    }
    char error[512] = "";
    UiModule* module = entry(kUiModuleVersion, &processState(), error, sizeof error);
    if (!module) {
        // The module stays loaded: its code may already have registered
        // handlers with the libraries it loaded.
        fail(path, error[0] ? error : "it refused to start");
    }
    return *module;
}

} // namespace

UiModule& RequireUiModule()
{
    UiModule*& module = current();
    if (!module) {
        module = &load();
        loadedFromFile() = true;
    }
    return *module;
}

void SetLinkedUiModule(UiModule* module)
{
    current() = module;
}

bool UiModuleLoaded()
{
    return current() != nullptr;
}

void ReleaseUiModule()
{
    if (!loadedFromFile())
        return;
    loadedFromFile() = false;
    UiModule* module = std::exchange(current(), nullptr);
    module->release();
}

} // namespace omx::plugin
