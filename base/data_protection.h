#pragma once

#include <filesystem>
#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>

namespace omx
{

// Stand-in for the platform's per-user data protection: texts sealed with a
// secret key that only the current user can read (libsodium secretbox, a
// fresh random nonce per text). The key lives in a file of mode 0600 beside
// the settings; it is created on first use.
//
// A protected text is printable and carries a mark ("omxp1:" followed by
// URL-safe base64), so stores can keep plain values written by earlier versions
// beside protected ones and tell them apart.

// Raised when the key file cannot be read or created.
class DataProtectionError : public std::runtime_error
{
public:
    using std::runtime_error::runtime_error;
};

class DataProtector
{
public:
    // The key file "user.key" in SettingsStore::defaultFolder().
    static std::filesystem::path defaultKeyFile();

    // A protector with the key in `keyFile`; nothing is read until first use.
    explicit DataProtector(std::filesystem::path keyFile = defaultKeyFile());

    // The sealed, marked text. Throws DataProtectionError when the key
    // cannot be read or created.
    std::string protect(std::string_view plain) const;

    // The plain text of a text made by protect() with the same key; nullopt
    // when the text is not protected, was sealed with another key (another
    // user or machine), or was altered. Never throws for bad text; a missing
    // key file gives nullopt without creating one.
    std::optional<std::string> unprotect(std::string_view text) const;

    // Whether the text carries the mark of a protected text.
    static bool isProtected(std::string_view text);

private:
    std::filesystem::path m_keyFile;
};

} // namespace omx
