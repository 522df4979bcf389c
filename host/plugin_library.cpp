/*
 * Loads a plug-in shared library with dlopen and fills PluginLibrary's entry-point pointers
 * through dlsym. With `fresh`, a library that is already resident is first copied into a new
 * temporary folder and opened from there, so that the process gets a separate instance. When
 * dlopen or a required symbol fails, unload runs before LoadError is thrown, because a destructor
 * does not run for a constructor that throws. unload closes the handle, removes any copy folder
 * and clears every pointer.
 */
#include "host/plugin_library.h"

#include "base/byte_stream.h"

#include <dlfcn.h>

#include <filesystem>
#include <system_error>

namespace omx::host
{
namespace fs = std::filesystem;

namespace
{

// RTLD_NOLOAD succeeds only for a library that is already loaded; the extra reference it takes is
// dropped at once.
bool alreadyLoaded(const std::string& path)
{
    void* handle = dlopen(path.c_str(), RTLD_NOW | RTLD_LOCAL | RTLD_NOLOAD);
    if (!handle)
        return false;
    dlclose(handle);
    return true;
}

// A private copy of the library in a new temporary folder, under the same
// file name (the library may look for files named after itself).
std::string copyLibrary(const std::string& path, std::string& folder)
{
    std::string pattern = (fs::temp_directory_path() / "tqhost-XXXXXX").string();
    // mkdtemp replaces the XXXXXX in place, so `pattern` becomes the folder's name.
    if (!mkdtemp(pattern.data()))
        throw LoadError("cannot create a temporary folder for " + path);
    // The folder is recorded so that unload can remove it together with the copy.
    folder = pattern;
    const fs::path target = fs::path(folder) / fs::path(path).filename();
    std::error_code ec;
    fs::copy_file(path, target, ec);
    if (ec)
        throw LoadError("cannot copy " + path + ": " + ec.message());
    return target.string();
}

} // namespace

PluginLibrary::PluginLibrary(const std::string& path, bool fresh)
    : m_path(path)
{
    // A path (not a bare library name the loader looks up) must name a
    // regular file: the loader would wait for ever on a named pipe.
    if (path.find('/') != std::string::npos) {
        // A FileError's reason is carried into a LoadError that names the path.
        try {
            checkFileToRead(path);
        } catch (const FileError& e) {
            throw LoadError(path + ": " + e.reason());
        }
    }
    std::string loadPath = path;
    // A first load uses the path directly; only a library that is already resident is copied.
    if (fresh && alreadyLoaded(path))
        loadPath = copyLibrary(path, m_copyDir);
    // RTLD_NOW resolves every symbol at load time, so a missing dependency fails here rather than
    // at a later call.
    m_handle = dlopen(loadPath.c_str(), RTLD_NOW | RTLD_LOCAL);
    if (!m_handle) {
        // The loader's message is read first; later loader calls could replace it.
        const char* why = dlerror();
        std::string message = why ? why : ("cannot load " + path);
        unload();
        throw LoadError(message);
    }
    try {
        // Required entry points throw LoadError when absent; the four that follow stay null
        // instead.
        tqInitPlugIn = reinterpret_cast<TqInitPlugInFn>(symbol("tqInitPlugIn", true));
        tqRegisterPlugIn = reinterpret_cast<TqRegisterPlugInFn>(symbol("tqRegisterPlugIn", true));
        tqRegisterScriptProcessor = reinterpret_cast<TqRegisterScriptProcessorFn>(
            symbol("tqRegisterScriptProcessor", true));
        tqRegisterInterfaceAccess = reinterpret_cast<TqRegisterInterfaceAccessFn>(
            symbol("tqRegisterInterfaceAccess", true));
        tqRegisterStreamAccess
            = reinterpret_cast<TqRegisterStreamAccessFn>(symbol("tqRegisterStreamAccess", true));
        tqExecAction = reinterpret_cast<TqExecActionFn>(symbol("tqExecAction", true));
        tqMessage = reinterpret_cast<TqMessageFn>(symbol("tqMessage", true));
        tqEditAction = reinterpret_cast<TqEditActionFn>(symbol("tqEditAction", false));
        tqAbout = reinterpret_cast<TqAboutFn>(symbol("tqAbout", false));
        tqAllocText = reinterpret_cast<TqAllocTextFn>(symbol("tqAllocText", false));
        tqFreeText = reinterpret_cast<TqFreeTextFn>(symbol("tqFreeText", false));
    } catch (...) {
        unload();
        throw;
    }
}

PluginLibrary::~PluginLibrary()
{
    unload();
}

void* PluginLibrary::symbol(const char* name, bool required)
{
    void* address = dlsym(m_handle, name);
    if (!address && required)
        throw LoadError(m_path + " is no plug-in library: it lacks " + name);
    return address;
}

void PluginLibrary::unload()
{
    if (m_handle) {
        // dlclose drops this reference, and the library's detach code runs only when the last
        // reference goes.
        dlclose(m_handle);
        m_handle = nullptr;
    }
    if (!m_copyDir.empty()) {
        std::error_code ec;
        // The error_code overload keeps a failed removal from throwing, including during the
        // destructor.
        fs::remove_all(m_copyDir, ec);
        m_copyDir.clear();
    }
    // Clearing the pointers means loaded() and null checks see no entry points into a library that
    // may now be unmapped.
    tqInitPlugIn = nullptr;
    tqRegisterPlugIn = nullptr;
    tqRegisterScriptProcessor = nullptr;
    tqRegisterInterfaceAccess = nullptr;
    tqRegisterStreamAccess = nullptr;
    tqExecAction = nullptr;
    tqEditAction = nullptr;
    tqMessage = nullptr;
    tqAbout = nullptr;
    tqAllocText = nullptr;
    tqFreeText = nullptr;
}

} // namespace omx::host
