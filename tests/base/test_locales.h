// Locales for tests, built from the system's locale sources with localedef
// into a folder of the test user's own (no installed locale archive is
// needed or changed), and set for the process while a guard lives.
#pragma once

#include <cstdlib>
#include <filesystem>
#include <string>
#include <system_error>
#include <unistd.h>

namespace omx::test
{

// The folder holding `name` (de_DE, fr_FR, ...) as "<name>.UTF-8", for
// LOCPATH; "" when localedef or the locale's source is missing.
inline std::string localeFolder(const std::string& name)
{
    namespace fs = std::filesystem;
    const fs::path root
        = fs::temp_directory_path() / ("omx-test-locales-" + std::to_string(getuid()));
    const fs::path built = root / (name + ".UTF-8");
    std::error_code ec;
    if (fs::exists(built / "LC_CTYPE", ec))
        return root.string();
    if (!fs::exists("/usr/share/i18n/locales/" + name, ec))
        return {};
    fs::create_directories(root, ec);
    // Built aside and renamed, so that tests running at once never see a
    // locale half written.
    const fs::path work = root / (name + ".part" + std::to_string(getpid()));
    const std::string command
        = "localedef -i " + name + " -f UTF-8 '" + work.string() + "' >/dev/null 2>&1";
    const int status = std::system(command.c_str());
    if (!fs::exists(work / "LC_CTYPE", ec)) {
        fs::remove_all(work, ec);
        return {};
    }
    (void)status; // localedef warns (and fails) over harmless source notes
    fs::rename(work, built, ec);
    if (ec)
        fs::remove_all(work, ec);
    return fs::exists(built / "LC_CTYPE", ec) ? root.string() : std::string();
}

// Sets LC_ALL to the locale (and LOCPATH to its folder) while it lives.
class LocaleEnvironment
{
public:
    explicit LocaleEnvironment(const std::string& name)
    {
        save("LC_ALL", m_lcAll);
        save("LOCPATH", m_locPath);
        if (name == "C") {
            setenv("LC_ALL", "C", 1);
            m_ok = true;
            return;
        }
        const std::string folder = localeFolder(name);
        if (folder.empty())
            return;
        setenv("LOCPATH", folder.c_str(), 1);
        setenv("LC_ALL", (name + ".UTF-8").c_str(), 1);
        m_ok = true;
    }
    ~LocaleEnvironment()
    {
        restore("LC_ALL", m_lcAll);
        restore("LOCPATH", m_locPath);
    }
    LocaleEnvironment(const LocaleEnvironment&) = delete;
    LocaleEnvironment& operator=(const LocaleEnvironment&) = delete;

    // Whether the locale could be built and is set.
    bool ok() const { return m_ok; }

private:
    struct Saved {
        bool set = false;
        std::string value;
    };
    static void save(const char* name, Saved& s)
    {
        const char* v = std::getenv(name);
        s.set = v != nullptr;
        s.value = v ? v : "";
    }
    static void restore(const char* name, const Saved& s)
    {
        if (s.set)
            setenv(name, s.value.c_str(), 1);
        else
            unsetenv(name);
    }

    Saved m_lcAll, m_locPath;
    bool m_ok = false;
};

} // namespace omx::test
