#pragma once

#include "plugin/core/tq_abi.h"

#include <stdexcept>
#include <string>

namespace omx::host
{

// The plug-in library cannot be loaded or lacks an entry point.
class LoadError : public std::runtime_error
{
public:
    using std::runtime_error::runtime_error;
};

// One loaded plug-in library and its entry points. tqEditAction and tqAbout
// are null in a run-time library.
class PluginLibrary
{
public:
    // Loads the library at `path`. With `fresh`, a library already loaded in
    // this process is loaded again from a private copy, so that its state
    // starts anew. Throws LoadError.
    explicit PluginLibrary(const std::string& path, bool fresh = true);
    ~PluginLibrary();
    PluginLibrary(const PluginLibrary&) = delete;
    PluginLibrary& operator=(const PluginLibrary&) = delete;

    const std::string& path() const { return m_path; }
    // True when this instance was loaded from a private copy.
    bool isCopy() const { return !m_copyDir.empty(); }

    // Unloads the library (its detach code runs when no one else holds it).
    void unload();
    bool loaded() const { return m_handle != nullptr; }

    TqInitPlugInFn tqInitPlugIn = nullptr;
    TqRegisterPlugInFn tqRegisterPlugIn = nullptr;
    TqRegisterScriptProcessorFn tqRegisterScriptProcessor = nullptr;
    TqRegisterInterfaceAccessFn tqRegisterInterfaceAccess = nullptr;
    TqRegisterStreamAccessFn tqRegisterStreamAccess = nullptr;
    TqExecActionFn tqExecAction = nullptr;
    TqEditActionFn tqEditAction = nullptr;
    TqMessageFn tqMessage = nullptr;
    TqAboutFn tqAbout = nullptr;
    TqAllocTextFn tqAllocText = nullptr;
    TqFreeTextFn tqFreeText = nullptr;

private:
    void* symbol(const char* name, bool required);

    std::string m_path;
    std::string m_copyDir;
    void* m_handle = nullptr;
};

} // namespace omx::host
