/*
 * Seals texts with a per-user secret key through libsodium's secretbox and reads them back. The
 * library is opened at run time once, into a table of function pointers that every helper here
 * takes. protect() reads the key file or creates it, seals the text behind a fresh random nonce
 * and returns the mark followed by URL-safe base64 of nonce, tag and ciphertext. unprotect()
 * reverses these steps, never creates a key and returns nullopt on any failure, whereas protect()
 * throws DataProtectionError. Key bytes are wiped with memzero after each use.
 */
#include "base/data_protection.h"

#include "base/settings_store.h"

#include <array>
#include <cerrno>
#include <cstring>
#include <dlfcn.h>
#include <fcntl.h>
#include <sodium.h>
#include <unistd.h>
#include <vector>

namespace omx
{
namespace
{

// Every protected text begins with this mark; isProtected tests for nothing else.
constexpr std::string_view kMark = "omxp1:";
// URL-safe alphabet without '=' padding; encoding and decoding must use this same variant.
constexpr int kBase64Variant = sodium_base64_VARIANT_URLSAFE_NO_PADDING;

using Key = std::array<unsigned char, crypto_secretbox_KEYBYTES>;

// libsodium is not linked: it is loaded when a text is first protected or
// read back, so that the many runs that never do are spared it. Only its
// header is used at build time; every call goes through this table.
struct Sodium {
    decltype(&::sodium_init) init;
    decltype(&::randombytes_buf) randomBytes;
    decltype(&::sodium_memzero) memzero;
    decltype(&::sodium_base64_encoded_len) base64Length;
    decltype(&::sodium_bin2base64) toBase64;
    decltype(&::sodium_base642bin) fromBase64;
    decltype(&::crypto_secretbox_easy) seal;
    decltype(&::crypto_secretbox_open_easy) open;
};

// The library's functions, initialised; null when it cannot be loaded or
// initialised.
const Sodium* sodium()
{
    // The lambda runs once, on the first call, and C++ makes this static initialisation
    // thread-safe; later calls return the same pointer, a null one included, so a failed load is
    // never retried.
    static const Sodium* loaded = [] {
        // RTLD_NOW resolves every symbol at load time and RTLD_LOCAL keeps them out of the global
        // namespace; the handle is not closed, so the pointers stay valid for the process.
        void* handle = dlopen("libsodium.so.23", RTLD_NOW | RTLD_LOCAL);
        if (!handle)
            return static_cast<Sodium*>(nullptr);
        static Sodium l;
        bool complete = true;
        // Casts each looked-up symbol to its field's pointer type and clears `complete` when one
        // is missing, so a single absent symbol makes the whole table unusable.
        const auto load = [&](auto& function, const char* name) {
            function = reinterpret_cast<std::remove_reference_t<decltype(function)>>(
                dlsym(handle, name));
            complete = complete && function;
        };
        load(l.init, "sodium_init");
        load(l.randomBytes, "randombytes_buf");
        load(l.memzero, "sodium_memzero");
        load(l.base64Length, "sodium_base64_encoded_len");
        load(l.toBase64, "sodium_bin2base64");
        load(l.fromBase64, "sodium_base642bin");
        load(l.seal, "crypto_secretbox_easy");
        load(l.open, "crypto_secretbox_open_easy");
        // sodium_init gives 0 on success, 1 when already initialised and -1 on failure, hence the
        // test for >= 0.
        return complete && l.init() >= 0 ? &l : nullptr;
    }();
    return loaded;
}

// Used by protect(): an unavailable library becomes DataProtectionError, whereas unprotect() calls
// sodium() directly so that it can return nullopt.
const Sodium& initSodium()
{
    const Sodium* s = sodium();
    if (!s)
        throw DataProtectionError("the cryptographic library cannot be loaded or initialised");
    return *s;
}

bool readKey(const std::filesystem::path& file, Key& key)
{
    // O_CLOEXEC keeps the key's descriptor out of child processes.
    const int fd = ::open(file.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0)
        return false;
    const ssize_t n = ::read(fd, key.data(), key.size());
    ::close(fd);
    // A read error or a file shorter than the key counts as no key; a longer file is accepted and
    // gives its first KEYBYTES bytes.
    return n == static_cast<ssize_t>(key.size());
}

// Writes a new random key to a private temporary file and links it into
// place, so that a concurrent process either sees no key or the whole key.
// When another process won the race, its key is used.
Key createKey(const Sodium& na, const std::filesystem::path& file)
{
    Key key;
    std::error_code ec;
    // Errors are deliberately swallowed here; a folder that cannot be made shows up as a mkstemp
    // failure, and the folder's permissions are set to owner read, write and search only.
    std::filesystem::create_directories(file.parent_path(), ec);
    std::filesystem::permissions(file.parent_path(), std::filesystem::perms::owner_all, ec);
    std::string tmp = file.string() + ".XXXXXX";
    // mkstemp replaces the six X's in place with a unique suffix and creates the file exclusively.
    const int fd = ::mkstemp(tmp.data()); // mode 0600
    if (fd < 0)
        throw DataProtectionError(
            "cannot create key file '" + file.string() + "': " + std::strerror(errno));
    na.randomBytes(key.data(), key.size());
    const bool written = ::write(fd, key.data(), key.size()) == static_cast<ssize_t>(key.size())
        && ::fsync(fd) == 0;
    ::close(fd);
    // link() fails with EEXIST instead of replacing an existing file; this is how the loser of a
    // race sees the winner's key.
    const bool linked = written && ::link(tmp.c_str(), file.c_str()) == 0;
    // errno is saved before unlink() can overwrite it.
    const int err = errno;
    ::unlink(tmp.c_str());
    // Throws unless the link succeeded, or the key was fully written and the only failure was an
    // existing key file.
    if (!linked && !(written && err == EEXIST))
        throw DataProtectionError(
            "cannot create key file '" + file.string() + "': " + std::strerror(err));
    // Another process's key file exists here, and its bytes replace the freshly drawn key.
    if (!linked && !readKey(file, key))
        throw DataProtectionError("cannot read key file '" + file.string() + "'");
    return key;
}

std::string toBase64(const Sodium& na, const std::vector<unsigned char>& bytes)
{
    // The encoded length includes the terminating NUL, so the string is cut back to strlen after
    // encoding.
    std::string out(na.base64Length(bytes.size(), kBase64Variant), '\0');
    na.toBase64(out.data(), out.size(), bytes.data(), bytes.size(), kBase64Variant);
    out.resize(std::strlen(out.c_str()));
    return out;
}

std::optional<std::vector<unsigned char>> fromBase64(const Sodium& na, std::string_view text)
{
    // An empty text decodes to no bytes without calling the library; unprotect() then rejects the
    // result as too short.
    if (text.empty())
        return std::vector<unsigned char> {};
    // Base64 never decodes to more bytes than it has characters, so this buffer is large enough.
    std::vector<unsigned char> bytes(text.size());
    std::size_t len = 0;
    const char* end = nullptr;
    // With no characters to ignore, any character outside the alphabet stops decoding; `end` must
    // then reach the end of the text, or the whole text is rejected.
    if (na.fromBase64(bytes.data(), bytes.size(), text.data(), text.size(), nullptr, &len, &end,
            kBase64Variant)
            != 0
        || end != text.data() + text.size())
        return std::nullopt;
    bytes.resize(len);
    return bytes;
}

} // namespace

std::filesystem::path DataProtector::defaultKeyFile()
{
    return SettingsStore::defaultFolder() / "user.key";
}

DataProtector::DataProtector(std::filesystem::path keyFile)
    : m_keyFile(std::move(keyFile))
{
}

bool DataProtector::isProtected(std::string_view text)
{
    // substr clamps to the text's length, so a text shorter than the mark compares unequal.
    return text.substr(0, kMark.size()) == kMark;
}

std::string DataProtector::protect(std::string_view plain) const
{
    // Throws before the key file is touched when the library is unavailable.
    const Sodium& na = initSodium();
    Key key;
    // A missing or short key file leads to creating one; createKey may return a key that another
    // process has just written.
    if (!readKey(m_keyFile, key))
        key = createKey(na, m_keyFile);
    // Layout: the nonce, then the tag and ciphertext that crypto_secretbox_easy writes together,
    // so the box is NONCEBYTES + MACBYTES longer than the plain text.
    std::vector<unsigned char> box(
        crypto_secretbox_NONCEBYTES + crypto_secretbox_MACBYTES + plain.size());
    unsigned char* nonce = box.data();
    na.randomBytes(nonce, crypto_secretbox_NONCEBYTES);
    na.seal(box.data() + crypto_secretbox_NONCEBYTES,
        reinterpret_cast<const unsigned char*>(plain.data()), plain.size(), nonce, key.data());
    // The key's stack copy is wiped as soon as sealing is done.
    na.memzero(key.data(), key.size());
    return std::string(kMark) + toBase64(na, box);
}

std::optional<std::string> DataProtector::unprotect(std::string_view text) const
{
    // Unmarked text gives nullopt without loading the library.
    const Sodium* na = isProtected(text) ? sodium() : nullptr;
    if (!na)
        return std::nullopt;
    const auto box = fromBase64(*na, text.substr(kMark.size()));
    // A box shorter than nonce plus tag cannot be opened, for instance the mark with an empty
    // payload.
    if (!box || box->size() < crypto_secretbox_NONCEBYTES + crypto_secretbox_MACBYTES)
        return std::nullopt;
    Key key;
    // A missing key file gives nullopt; no key is created here.
    if (!readKey(m_keyFile, key))
        return std::nullopt;
    std::string plain(box->size() - crypto_secretbox_NONCEBYTES - crypto_secretbox_MACBYTES, '\0');
    // The tag is checked over everything after the nonce before plain is written; a wrong key or
    // altered bytes give a nonzero result.
    const int rc = na->open(reinterpret_cast<unsigned char*>(plain.data()),
        box->data() + crypto_secretbox_NONCEBYTES, box->size() - crypto_secretbox_NONCEBYTES,
        box->data(), key.data());
    na->memzero(key.data(), key.size());
    if (rc != 0)
        return std::nullopt;
    return plain;
}

} // namespace omx
