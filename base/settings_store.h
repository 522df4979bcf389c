#pragma once

#include <cstdint>
#include <filesystem>
#include <functional>
#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

namespace omx
{

// The user's settings, standing in for the current user's registry. Keys keep
// their registry paths ("Software\Varnel\Tessary\Ombrexa"); a "section" in
// the class library's registry-as-INI sense is a subkey joined with "\".
// Key paths and value names compare without case (ASCII); leading, trailing
// and doubled "\" in key paths are ignored. Every value is stored as text:
// integers in decimal, booleans as "1" and "0".

// Raised when the settings file cannot be read or written.
class SettingsError : public std::runtime_error
{
public:
    using std::runtime_error::runtime_error;
};

// The settings held in memory: keys, each with its values in the order they
// were first written. Pure data, no file access.
class SettingsData
{
public:
    // Parses the INI text of a settings file. Unreadable lines are skipped.
    static SettingsData parse(std::string_view iniText);
    // The INI text: one "[key path]" section per key, "name=value" lines.
    // Names and values are percent-escaped where INI syntax needs it, so any
    // UTF-8 text (line breaks, "=", "[", leading blanks) reads back unchanged.
    std::string serialize() const;

    std::optional<std::string> readString(std::string_view key, std::string_view name) const;
    void writeString(std::string_view key, std::string_view name, std::string_view value);
    // A key exists when it or a key below it holds a value or was created.
    bool keyExists(std::string_view key) const;
    void createKey(std::string_view key);
    // Value names of the key, in stored order; empty when it does not exist.
    std::vector<std::string> valueNames(std::string_view key) const;
    // Names of the direct subkeys (one level), in first-stored order.
    std::vector<std::string> subkeyNames(std::string_view key) const;
    // False when there was nothing to delete.
    bool deleteValue(std::string_view key, std::string_view name);
    // Deletes the key with all its values and subkeys.
    bool deleteKey(std::string_view key);

private:
    struct Value {
        std::string name;
        std::string text;
    };
    struct Key {
        std::string path;
        std::vector<Value> values;
    };
    Key* findKey(std::string_view path);
    const Key* findKey(std::string_view path) const;
    std::vector<Key> m_keys;
};

// Joins key path parts with "\" ("Software\Varnel", "Layvane" ->
// "Software\Varnel\Layvane").
std::string joinKey(std::string_view key, std::string_view subkey);

// The settings file of the user. Reads see the file as last written by any
// process (it is reloaded when it changed on disk). Each write locks the
// file against other writers, reloads it, applies the change and replaces
// the file atomically (temporary file, fsync, rename), so no reader ever sees
// half a file and no concurrent writer's change is lost.
class SettingsStore
{
public:
    // The folder of the settings file: $OMBREXA_CONFIG_DIR when set and not
    // empty; else $XDG_CONFIG_HOME/Ombrexa; else $HOME/.config/Ombrexa.
    static std::filesystem::path defaultFolder();
    // The file "settings.ini" in defaultFolder().
    static std::filesystem::path defaultFile();

    // A store on `file`; nothing is read or created until first used. The
    // folder is created (mode 0700) at the first write.
    explicit SettingsStore(std::filesystem::path file = defaultFile());

    const std::filesystem::path& file() const { return m_file; }

    std::optional<std::string> readString(std::string_view key, std::string_view name) const;
    std::string readString(
        std::string_view key, std::string_view name, std::string_view fallback) const;
    // The value read as a decimal integer; nullopt (or the fallback) when the
    // value is missing or no integer.
    std::optional<std::int64_t> readInteger(std::string_view key, std::string_view name) const;
    std::int64_t readInteger(
        std::string_view key, std::string_view name, std::int64_t fallback) const;
    // The value read as an integer, any non-zero being true.
    std::optional<bool> readBool(std::string_view key, std::string_view name) const;
    bool readBool(std::string_view key, std::string_view name, bool fallback) const;

    bool keyExists(std::string_view key) const;
    std::vector<std::string> valueNames(std::string_view key) const;
    std::vector<std::string> subkeyNames(std::string_view key) const;

    // Each write is one atomic replacement of the file; throws SettingsError.
    void writeString(std::string_view key, std::string_view name, std::string_view value);
    void writeInteger(std::string_view key, std::string_view name, std::int64_t value);
    void writeBool(std::string_view key, std::string_view name, bool value);
    bool deleteValue(std::string_view key, std::string_view name);
    bool deleteKey(std::string_view key);
    // Several changes written as one replacement of the file. The function
    // gets the current settings; when it throws nothing is written.
    void update(const std::function<void(SettingsData&)>& change);

    // Everything as last read (reloaded when the file changed).
    SettingsData snapshot() const;

private:
    // Identity of the file's content on disk: a replaced file has a new inode.
    struct Stamp {
        bool exists = false;
        std::uint64_t device = 0, inode = 0, size = 0;
        std::int64_t mtimeNs = 0;
        bool operator==(const Stamp&) const = default;
    };
    static Stamp stampOf(const std::filesystem::path& file);
    void refresh() const;

    std::filesystem::path m_file;
    mutable SettingsData m_data;
    mutable Stamp m_stamp;
    mutable bool m_loaded = false;
};

} // namespace omx
