/*
 * Keeps the user's settings in an INI file whose sections are backslash-separated key paths.
 * SettingsData parses, queries, edits and serializes that text in memory, percent-escaping names
 * and values so that parse reads back what serialize wrote. SettingsStore wraps one file: each
 * read calls refresh, which reloads only when the file's stat stamp changed. Each write goes
 * through update: it creates the folder, takes an exclusive flock on a sibling ".lock" file,
 * reloads from disk, applies the change, replaces the file, and caches the written data with its
 * new stamp.
 */
#include "base/settings_store.h"

#include "base/byte_stream.h"
#include "base/number_format.h"
#include "base/text.h"

#include <cerrno>
#include <chrono>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <thread>
#include <unistd.h>

namespace omx
{
namespace
{

// Key paths: parts between "\" without empty ones.
std::string normaliseKey(std::string_view key)
{
    // Rejoins only non-empty parts, so "\Software\\Varnel\" becomes "Software\Varnel" and a path
    // of separators alone becomes the root "".
    std::string out;
    for (const auto& part : splitText(key, '\\')) {
        if (part.empty())
            continue;
        if (!out.empty())
            out += '\\';
        out += part;
    }
    return out;
}

// True only for paths strictly below key: "A\B\C" is under "A\B", but "A\BC" and "A\B" itself are
// not. Below the root "" lies every non-empty path.
bool isUnder(std::string_view path, std::string_view key)
{
    if (key.empty())
        return !path.empty();
    return path.size() > key.size() && path[key.size()] == '\\'
        && sameText(path.substr(0, key.size()), key);
}

// Percent-escapes what INI syntax would change: "%", controls, blanks at
// either end and the characters in `special` (anywhere) or `leading` (first).
std::string escape(std::string_view text, std::string_view special, std::string_view leading)
{
    std::string out;
    for (std::size_t i = 0; i < text.size(); ++i) {
        const auto c = static_cast<unsigned char>(text[i]);
        // A blank is escaped only at the first or last position; inner blanks are written as they
        // are.
        const bool edgeBlank = c == ' ' && (i == 0 || i + 1 == text.size());
        const bool must = c == '%' || c < 0x20 || c == 0x7F || edgeBlank
            || special.find(static_cast<char>(c)) != std::string_view::npos
            || (i == 0 && leading.find(static_cast<char>(c)) != std::string_view::npos);
        if (must) {
            out += '%';
            // Each escaped byte becomes "%" and two hex digits, the form unescape decodes.
            appendHex(out, c, 2);
        } else {
            out += static_cast<char>(c);
        }
    }
    return out;
}

std::string unescape(std::string_view text)
{
    std::string out;
    for (std::size_t i = 0; i < text.size(); ++i) {
        // The bound makes sure both digits exist; a "%" not followed by two hex digits is kept
        // literally, so hand-edited text with a bare "%" still loads.
        if (text[i] == '%' && i + 2 < text.size() && hexDigitValue(text[i + 1]) >= 0
            && hexDigitValue(text[i + 2]) >= 0) {
            out += static_cast<char>(hexDigitValue(text[i + 1]) * 16 + hexDigitValue(text[i + 2]));
            i += 2;
        } else {
            out += text[i];
        }
    }
    return out;
}

std::string envOrEmpty(const char* name)
{
    const char* v = std::getenv(name);
    return v ? std::string(v) : std::string();
}

// An exclusive lock on "<file>.lock" for the time of one write.
class WriteLock
{
public:
    explicit WriteLock(const std::filesystem::path& file)
    {
        const std::string lockName = file.string() + ".lock";
        // The lock sits on a separate file because writeFileAtomic replaces the settings file by
        // rename, and a lock held on the old inode would not cover the new one.
        m_fd = ::open(lockName.c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0600);
        if (m_fd < 0)
            throw SettingsError(
                "cannot open settings lock '" + lockName + "': " + std::strerror(errno));
        // Another run's write is waited for, for a bounded time: one that
        // holds the lock longer makes this write fail, naming the lock.
        const auto deadline = std::chrono::steady_clock::now() + fileLockWait();
        // Non-blocking attempts are polled every 20 ms until the deadline; EINTR retries at once.
        while (::flock(m_fd, LOCK_EX | LOCK_NB) != 0) {
            const int err = errno;
            if (err == EINTR)
                continue;
            // Any error other than contention fails at once. The descriptor is closed here because
            // the destructor does not run when the constructor throws.
            if (err != EWOULDBLOCK || std::chrono::steady_clock::now() >= deadline) {
                ::close(m_fd);
                throw SettingsError("cannot lock settings '" + lockName + "': "
                    + (err == EWOULDBLOCK ? std::string("held by another program")
                                          : std::string(std::strerror(err))));
            }
            std::this_thread::sleep_for(std::chrono::milliseconds(20));
        }
    }
    // Closing the descriptor also releases the flock.
    ~WriteLock() { ::close(m_fd); }
    WriteLock(const WriteLock&) = delete;
    WriteLock& operator=(const WriteLock&) = delete;

private:
    int m_fd = -1;
};

SettingsData loadFile(const std::filesystem::path& file)
{
    std::error_code ec;
    // A missing file reads as empty settings. So does a failing existence check, because exists
    // reports false when it sets ec.
    if (!std::filesystem::exists(file, ec))
        return {};
    try {
        const auto bytes = readFile(file);
        return SettingsData::parse(
            std::string_view(reinterpret_cast<const char*>(bytes.data()), bytes.size()));
    } catch (const StreamError& e) {
        // Read failures reach callers as SettingsError.
        throw SettingsError(e.what());
    }
}

void ensureFolder(const std::filesystem::path& folder)
{
    std::error_code ec;
    if (std::filesystem::is_directory(folder, ec))
        return;
    std::filesystem::create_directories(folder, ec);
    if (ec)
        throw SettingsError(
            "cannot create settings folder '" + folder.string() + "': " + ec.message());
    // Only the last folder is narrowed to owner access, and a failure here is ignored.
    std::filesystem::permissions(folder, std::filesystem::perms::owner_all, ec);
}

} // namespace

// ---------------------------------------------------------------- SettingsData

SettingsData SettingsData::parse(std::string_view iniText)
{
    SettingsData data;
    Key* current = nullptr;
    // Lines before the first section are skipped, because current is still null.
    for (std::string line : splitText(iniText, '\n')) {
        if (!line.empty() && line.back() == '\r')
            line.pop_back();
        if (line.empty() || line[0] == ';' || line[0] == '#')
            continue;
        if (line[0] == '[') {
            // Text after the last "]" is ignored, and "[]" names the root key "".
            const auto close = line.rfind(']');
            if (close == std::string::npos)
                continue;
            const std::string key
                = normaliseKey(unescape(std::string_view(line).substr(1, close - 1)));
            // Repeated sections merge into one key, and a later value overwrites an earlier one
            // with the same name.
            data.createKey(key);
            current = data.findKey(key);
            continue;
        }
        const auto eq = line.find('=');
        if (!current || eq == std::string::npos)
            continue;
        // The split is at the first "=", which serialize never escapes in names but leaves raw in
        // values.
        const std::string name = unescape(std::string_view(line).substr(0, eq));
        data.writeString(current->path, name, unescape(std::string_view(line).substr(eq + 1)));
    }
    return data;
}

std::string SettingsData::serialize() const
{
    std::string out;
    for (const auto& key : m_keys) {
        // A blank line separates sections.
        if (!out.empty())
            out += '\n';
        out += '[' + escape(key.path, "[]", ";#") + "]\n";
        for (const auto& v : key.values)
            out += escape(v.name, "=[]", ";#") + '=' + escape(v.text, "", "") + '\n';
    }
    return out;
}

// Linear search. The returned pointer is invalidated by the next push_back into m_keys. createKey
// keeps at most one Key for each path that matches under sameText.
SettingsData::Key* SettingsData::findKey(std::string_view path)
{
    for (auto& k : m_keys) {
        if (sameText(k.path, path))
            return &k;
    }
    return nullptr;
}

const SettingsData::Key* SettingsData::findKey(std::string_view path) const
{
    return const_cast<SettingsData*>(this)->findKey(path);
}

std::optional<std::string> SettingsData::readString(
    std::string_view key, std::string_view name) const
{
    if (const Key* k = findKey(normaliseKey(key))) {
        for (const auto& v : k->values) {
            if (sameText(v.name, name))
                return v.text;
        }
    }
    return std::nullopt;
}

void SettingsData::writeString(std::string_view key, std::string_view name, std::string_view value)
{
    const std::string path = normaliseKey(key);
    // createKey guarantees the key exists, so k below is never null.
    createKey(path);
    Key* k = findKey(path);
    for (auto& v : k->values) {
        if (sameText(v.name, name)) {
            v.text = value;
            return;
        }
    }
    // New names are appended, which keeps the first-written order.
    k->values.push_back({ std::string(name), std::string(value) });
}

bool SettingsData::keyExists(std::string_view key) const
{
    const std::string path = normaliseKey(key);
    for (const auto& k : m_keys) {
        // A created key with no values counts, and so does a key that exists only through a
        // descendant.
        if (sameText(k.path, path) || isUnder(k.path, path))
            return true;
    }
    return false;
}

void SettingsData::createKey(std::string_view key)
{
    const std::string path = normaliseKey(key);
    if (!findKey(path))
        m_keys.push_back({ path, {} });
}

std::vector<std::string> SettingsData::valueNames(std::string_view key) const
{
    std::vector<std::string> names;
    if (const Key* k = findKey(normaliseKey(key))) {
        for (const auto& v : k->values)
            names.push_back(v.name);
    }
    return names;
}

std::vector<std::string> SettingsData::subkeyNames(std::string_view key) const
{
    const std::string path = normaliseKey(key);
    std::vector<std::string> names;
    for (const auto& k : m_keys) {
        if (!isUnder(k.path, path))
            continue;
        // Takes the segment after "path\". For path "A" and k.path "A\B\C", start is 2 and the
        // next "\" is at 3, giving "B". With no further "\", find returns npos and the rest of the
        // path is taken.
        const std::size_t start = path.empty() ? 0 : path.size() + 1;
        const std::string child = k.path.substr(start, k.path.find('\\', start) - start);
        bool known = false;
        // "A\B" and "A\B\C" both yield "B", so duplicates are dropped.
        for (const auto& n : names)
            known = known || sameText(n, child);
        if (!known)
            names.push_back(child);
    }
    return names;
}

bool SettingsData::deleteValue(std::string_view key, std::string_view name)
{
    Key* k = findKey(normaliseKey(key));
    if (!k)
        return false;
    // erase_if returns the number removed, so false means no name matched.
    return std::erase_if(k->values, [&](const Value& v) { return sameText(v.name, name); }) > 0;
}

bool SettingsData::deleteKey(std::string_view key)
{
    const std::string path = normaliseKey(key);
    // Removes the key and every descendant; deleteKey("") removes every key.
    return std::erase_if(m_keys, [&](const Key& k) {
        return sameText(k.path, path) || isUnder(k.path, path);
    }) > 0;
}

std::string joinKey(std::string_view key, std::string_view subkey)
{
    // normaliseKey drops the extra "\" when either part is empty or has edge separators.
    return normaliseKey(std::string(key) + '\\' + std::string(subkey));
}

// --------------------------------------------------------------- SettingsStore

std::filesystem::path SettingsStore::defaultFolder()
{
    if (auto dir = envOrEmpty("OMBREXA_CONFIG_DIR"); !dir.empty())
        return dir;
    if (auto xdg = envOrEmpty("XDG_CONFIG_HOME"); !xdg.empty())
        return std::filesystem::path(xdg) / "Ombrexa";
    // When HOME is unset this becomes the relative path ".config/Ombrexa".
    return std::filesystem::path(envOrEmpty("HOME")) / ".config" / "Ombrexa";
}

std::filesystem::path SettingsStore::defaultFile()
{
    return defaultFolder() / "settings.ini";
}

SettingsStore::SettingsStore(std::filesystem::path file)
    : m_file(std::move(file))
{
}

SettingsStore::Stamp SettingsStore::stampOf(const std::filesystem::path& file)
{
    struct stat st {
    };
    // A stat failure gives the default Stamp, so a file missing now compares equal to one missing
    // before.
    if (::stat(file.c_str(), &st) != 0)
        return {};
    // The modification time in nanoseconds, from the POSIX st_mtim field.
    return { true, static_cast<std::uint64_t>(st.st_dev), static_cast<std::uint64_t>(st.st_ino),
        static_cast<std::uint64_t>(st.st_size),
        static_cast<std::int64_t>(st.st_mtim.tv_sec) * 1000000000 + st.st_mtim.tv_nsec };
}

void SettingsStore::refresh() const
{
    const Stamp now = stampOf(m_file);
    // Any change in device, inode, size or mtime causes a reload; an atomic replacement always
    // changes the inode.
    if (m_loaded && now == m_stamp)
        return;
    // When loadFile throws, m_stamp and m_loaded stay unchanged, so the next read tries again.
    m_data = now.exists ? loadFile(m_file) : SettingsData {};
    m_stamp = now;
    m_loaded = true;
}

std::optional<std::string> SettingsStore::readString(
    std::string_view key, std::string_view name) const
{
    refresh();
    return m_data.readString(key, name);
}

std::string SettingsStore::readString(
    std::string_view key, std::string_view name, std::string_view fallback) const
{
    auto v = readString(key, name);
    return v ? *v : std::string(fallback);
}

std::optional<std::int64_t> SettingsStore::readInteger(
    std::string_view key, std::string_view name) const
{
    // This calls the optional overload, which has already refreshed.
    const auto text = readString(key, name);
    std::int64_t value = 0;
    // Text that is not an integer gives nullopt, so the fallback overload returns its fallback.
    if (!text || !TryStrToInt(*text, value))
        return std::nullopt;
    return value;
}

std::int64_t SettingsStore::readInteger(
    std::string_view key, std::string_view name, std::int64_t fallback) const
{
    return readInteger(key, name).value_or(fallback);
}

std::optional<bool> SettingsStore::readBool(std::string_view key, std::string_view name) const
{
    const auto v = readInteger(key, name);
    if (!v)
        return std::nullopt;
    // "0" is false and "-1" is true; "yes" gives nullopt.
    return *v != 0;
}

bool SettingsStore::readBool(std::string_view key, std::string_view name, bool fallback) const
{
    return readBool(key, name).value_or(fallback);
}

bool SettingsStore::keyExists(std::string_view key) const
{
    refresh();
    return m_data.keyExists(key);
}

std::vector<std::string> SettingsStore::valueNames(std::string_view key) const
{
    refresh();
    return m_data.valueNames(key);
}

std::vector<std::string> SettingsStore::subkeyNames(std::string_view key) const
{
    refresh();
    return m_data.subkeyNames(key);
}

SettingsData SettingsStore::snapshot() const
{
    refresh();
    return m_data;
}

void SettingsStore::update(const std::function<void(SettingsData&)>& change)
{
    // A bare file name has no parent path, so the current directory is used.
    ensureFolder(m_file.has_parent_path() ? m_file.parent_path() : std::filesystem::path("."));
    WriteLock lock(m_file);
    // The file is reloaded under the lock instead of taken from m_data, so changes another process
    // wrote since the last read are kept.
    SettingsData data = loadFile(m_file);
    // If change throws, the lock's destructor releases the lock, and neither the file nor m_data
    // is touched.
    change(data);
    // A new settings file is private to the user; a replaced one keeps its mode.
    const int fd = ::open(m_file.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0600);
    // When the file already exists, open fails and nothing happens; otherwise the empty file is
    // closed at once.
    if (fd >= 0)
        ::close(fd);
    try {
        writeFileAtomic(m_file, data.serialize());
    } catch (const StreamError& e) {
        throw SettingsError(e.what());
    }
    // The stamp is taken while the lock is still held, so the next read does not reload this
    // process's own write.
    m_data = std::move(data);
    m_stamp = stampOf(m_file);
    m_loaded = true;
}

void SettingsStore::writeString(std::string_view key, std::string_view name, std::string_view value)
{
    // Capturing by reference is fine, because update calls the function before it returns.
    update([&](SettingsData& d) { d.writeString(key, name, value); });
}

void SettingsStore::writeInteger(std::string_view key, std::string_view name, std::int64_t value)
{
    writeString(key, name, std::to_string(value));
}

void SettingsStore::writeBool(std::string_view key, std::string_view name, bool value)
{
    writeString(key, name, value ? "1" : "0");
}

bool SettingsStore::deleteValue(std::string_view key, std::string_view name)
{
    bool deleted = false;
    // The file is rewritten even when nothing was deleted.
    update([&](SettingsData& d) { deleted = d.deleteValue(key, name); });
    return deleted;
}

bool SettingsStore::deleteKey(std::string_view key)
{
    bool deleted = false;
    update([&](SettingsData& d) { deleted = d.deleteKey(key); });
    return deleted;
}

} // namespace omx
