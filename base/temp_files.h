#pragma once

#include <filesystem>
#include <string_view>

namespace omx
{

// Private temporary files and folders under $TMPDIR (or /tmp when unset or
// empty). Names are unpredictable and created exclusively; files get mode
// 0600, folders 0700. The object owns what it created and deletes it when
// destroyed unless released.

// The folder temporary items are made in.
std::filesystem::path tempRoot();

class TempFile
{
public:
    // Creates an empty file named <prefix><random><extension>; `extension`
    // includes its dot (".png") or is empty. Throws std::filesystem::
    // filesystem_error when it cannot be created.
    static TempFile create(std::string_view prefix = "omx", std::string_view extension = "");

    TempFile(TempFile&& other) noexcept;
    TempFile& operator=(TempFile&& other) noexcept;
    TempFile(const TempFile&) = delete;
    TempFile& operator=(const TempFile&) = delete;
    ~TempFile(); // removes the file (errors ignored)

    const std::filesystem::path& path() const { return m_path; }
    // Keeps the file; the caller becomes responsible for it.
    std::filesystem::path release();

private:
    explicit TempFile(std::filesystem::path path)
        : m_path(std::move(path))
    {
    }
    std::filesystem::path m_path;
};

class TempDir
{
public:
    // Creates an empty folder named <prefix><random>; throws like TempFile.
    static TempDir create(std::string_view prefix = "omx");

    TempDir(TempDir&& other) noexcept;
    TempDir& operator=(TempDir&& other) noexcept;
    TempDir(const TempDir&) = delete;
    TempDir& operator=(const TempDir&) = delete;
    ~TempDir(); // removes the folder with everything in it (errors ignored)

    const std::filesystem::path& path() const { return m_path; }
    std::filesystem::path release();

private:
    explicit TempDir(std::filesystem::path path)
        : m_path(std::move(path))
    {
    }
    std::filesystem::path m_path;
};

} // namespace omx
