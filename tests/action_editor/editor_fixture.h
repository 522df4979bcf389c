#pragma once

// The set-up the editor's suites share, without widgets: a folder of its
// own per test holding the settings store, a host whose variables, answers
// and version the test sets (every query it gets is recorded), and the
// editor's alerts recorded (a question is answered "No").

#include "action_editor/connection_history.h"
#include "action_editor/editor_services.h"
#include "base/data_protection.h"
#include "base/settings_store.h"
#include "plugin/core/host_helpers.h"

#include <gtest/gtest.h>

#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <map>
#include <string>
#include <utility>
#include <vector>

namespace omx::editor
{

struct FakeEditorHost {
    std::string version = "552";
    std::map<std::string, std::string> variables;
    std::vector<std::pair<int, std::string>> queries;
    std::map<int, std::string> answers;
};

inline FakeEditorHost& fakeHost()
{
    static FakeEditorHost h;
    return h;
}

// Puts the fake host's callbacks in place (again after its version changed).
inline void InstallFakeHost()
{
    plugin::ResetHostHelpers();
    auto& cb = plugin::hostCallbacks();
    cb.HostGetVariable = [](const char* name, char** slot) {
        auto& v = fakeHost().variables;
        auto it = v.find(name);
        *slot = it == v.end() ? nullptr : plugin::NewHostString(it->second);
    };
    cb.HostQuery = [](int code, char** slot) {
        const std::string input = *slot ? *slot : "";
        plugin::FreeHostString(slot);
        fakeHost().queries.emplace_back(code, input);
        if (code == plugin::hqHostVersion) {
            *slot = plugin::NewHostString(fakeHost().version);
            return true;
        }
        auto it = fakeHost().answers.find(code);
        if (it == fakeHost().answers.end())
            return false;
        *slot = plugin::NewHostString(it->second);
        return true;
    };
}

class EditorFixture : public ::testing::Test
{
protected:
    void SetUp() override
    {
        const auto* info = ::testing::UnitTest::GetInstance()->current_test_info();
        m_dir = std::filesystem::temp_directory_path()
            / ("omx_" + std::string(info->test_suite_name()) + "_" + std::to_string(::getpid())
                + "_" + info->name());
        std::filesystem::remove_all(m_dir);
        std::filesystem::create_directories(m_dir);
        ::setenv("OMBREXA_CONFIG_DIR", (m_dir / "config").c_str(), 1);
        ResetEditorServices();
        PublicationsRead().clear();
        fakeHost() = {};
        InstallFakeHost();
        InstallEditorAlerts({ [this](const std::string& p) { m_alerts.push_back(p); },
            [](const std::string&) { return false; } });
    }

    void TearDown() override
    {
        ResetEditorServices();
        plugin::ResetHostHelpers();
        ::unsetenv("OMBREXA_CONFIG_DIR");
        std::filesystem::remove_all(m_dir);
    }

    // The history entries (Database ID, connection), as the settings store holds them.
    static void remember(const std::vector<std::pair<std::string, std::string>>& entries)
    {
        ConnectionHistory h;
        for (const auto& [id, connection] : entries)
            h.append(id, connection);
        SettingsStore store;
        WriteConnectionHistory(store, DataProtector(), h);
    }

    std::filesystem::path m_dir;
    std::vector<std::string> m_alerts;
};

} // namespace omx::editor
