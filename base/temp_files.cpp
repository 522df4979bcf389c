/*
 * Creates uniquely named temporary files and folders under tempRoot() and ties each one's lifetime
 * to a move-only owner. create() builds a template from a slash-free prefix and six X's, lets
 * mkstemps or mkdtemp fill it in and create the item, and wraps the path; a failure throws
 * filesystem_error carrying errno. An owner deletes its item when destroyed or move-assigned over,
 * ignoring errors. An empty path marks an owner that holds nothing, after a move or release().
 */
#include "base/temp_files.h"

#include <cerrno>
#include <cstdlib>
#include <string>
#include <system_error>
#include <unistd.h>
#include <utility>

namespace omx
{
namespace
{

[[noreturn]] void fail(const char* what, const std::string& path)
{
    throw std::filesystem::filesystem_error(
        what, path, std::error_code(errno, std::generic_category()));
}

// A prefix never leads out of the temporary folder.
std::string safePrefix(std::string_view prefix)
{
    // Each '/' becomes one '_', so "a/b" becomes "a_b" and cannot name a subfolder, and the length
    // never changes.
    std::string p(prefix);
    for (char& c : p) {
        if (c == '/')
            c = '_';
    }
    return p;
}

} // namespace

std::filesystem::path tempRoot()
{
    const char* dir = std::getenv("TMPDIR");
    return (dir && *dir) ? std::filesystem::path(dir) : std::filesystem::path("/tmp");
}

TempFile TempFile::create(std::string_view prefix, std::string_view extension)
{
    // Because safePrefix keeps the length, extension.size() still tells mkstemps how many suffix
    // bytes follow the X's, e.g. 4 for ".png".
    std::string name
        = (tempRoot() / (safePrefix(prefix) + "XXXXXX")).string() + safePrefix(extension);
    // mkstemps creates the file exclusively with mode 0600.
    const int fd = mkstemps(name.data(), static_cast<int>(extension.size()));
    if (fd < 0)
        fail("cannot create temporary file", name);
    ::close(fd);
    return TempFile(name);
}

TempFile::TempFile(TempFile&& other) noexcept
    : m_path(std::exchange(other.m_path, {}))
{
}

TempFile& TempFile::operator=(TempFile&& other) noexcept
{
    if (this != &other) {
        if (!m_path.empty()) {
            std::error_code ec;
            std::filesystem::remove(m_path, ec);
        }
        // exchange leaves the source's path empty, so its destructor removes nothing.
        m_path = std::exchange(other.m_path, {});
    }
    return *this;
}

TempFile::~TempFile()
{
    if (!m_path.empty()) {
        std::error_code ec;
        std::filesystem::remove(m_path, ec);
    }
}

std::filesystem::path TempFile::release()
{
    return std::exchange(m_path, {});
}

TempDir TempDir::create(std::string_view prefix)
{
    std::string name = (tempRoot() / (safePrefix(prefix) + "XXXXXX")).string();
    // mkdtemp creates the folder exclusively with mode 0700.
    if (!mkdtemp(name.data()))
        fail("cannot create temporary folder", name);
    return TempDir(name);
}

TempDir::TempDir(TempDir&& other) noexcept
    : m_path(std::exchange(other.m_path, {}))
{
}

TempDir& TempDir::operator=(TempDir&& other) noexcept
{
    if (this != &other) {
        if (!m_path.empty()) {
            std::error_code ec;
            std::filesystem::remove_all(m_path, ec);
        }
        m_path = std::exchange(other.m_path, {});
    }
    return *this;
}

TempDir::~TempDir()
{
    if (!m_path.empty()) {
        std::error_code ec;
        std::filesystem::remove_all(m_path, ec);
    }
}

std::filesystem::path TempDir::release()
{
    return std::exchange(m_path, {});
}

} // namespace omx
