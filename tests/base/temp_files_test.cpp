/*
 * Tests TempFile and TempDir against a private folder that each test makes with mkdtemp and names
 * in TMPDIR, so created paths can be checked to sit directly inside it. SetUp saves the earlier
 * TMPDIR, and TearDown restores it (or unsets it) and then deletes the folder with anything a test
 * left behind. The tests check permission bits, unique names, removal on destruction, release and
 * moves, that a prefix keeps the file in the folder, and the error thrown when TMPDIR names no
 * usable folder.
 */
#include "base/temp_files.h"

#include <cstdlib>
#include <fstream>
#include <gtest/gtest.h>
#include <sys/stat.h>

namespace omx
{
namespace
{

unsigned modeOf(const std::filesystem::path& p)
{
    struct stat st {
    };
    // Masks to the permission and special bits so that 0600 compares exactly; 0xFFFF, which no
    // masked mode can equal, marks a failed stat.
    return ::stat(p.c_str(), &st) == 0 ? (st.st_mode & 07777) : 0xFFFF;
}

// Points $TMPDIR at a private folder for the test's lifetime.
class TempFilesTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        const char* old = std::getenv("TMPDIR");
        m_old = old ? old : "";
        // Kept apart from m_old because an unset variable and an empty one have to be restored
        // differently.
        m_hadOld = old != nullptr;
        char tmpl[] = "/tmp/omx-root-XXXXXX";
        ASSERT_NE(::mkdtemp(tmpl), nullptr);
        m_root = tmpl;
        ::setenv("TMPDIR", tmpl, 1);
    }
    void TearDown() override
    {
        if (m_hadOld)
            ::setenv("TMPDIR", m_old.c_str(), 1);
        else
            ::unsetenv("TMPDIR");
        std::filesystem::remove_all(m_root);
    }
    std::filesystem::path m_root;
    std::string m_old;
    bool m_hadOld = false;
};

TEST_F(TempFilesTest, FilesArePrivateAndRemoved)
{
    std::filesystem::path kept;
    {
        auto a = TempFile::create("pic", ".png");
        auto b = TempFile::create("pic", ".png");
        EXPECT_EQ(a.path().parent_path(), m_root);
        EXPECT_EQ(a.path().extension(), ".png");
        EXPECT_NE(a.path(), b.path());
        EXPECT_EQ(modeOf(a.path()), 0600u);
        TempFile moved = std::move(b);
        EXPECT_TRUE(std::filesystem::exists(moved.path()));
        // The test expects release to keep a's file on disk after scope exit, while the moved-to b
        // is deleted, so exactly one entry is left in the folder.
        kept = a.release();
    }
    EXPECT_TRUE(std::filesystem::exists(kept));
    int left = 0;
    for ([[maybe_unused]] const auto& e : std::filesystem::directory_iterator(m_root))
        ++left;
    EXPECT_EQ(left, 1);
}

TEST_F(TempFilesTest, FoldersArePrivateAndRemovedWithTheirContent)
{
    std::filesystem::path dirPath;
    {
        auto d = TempDir::create("work");
        dirPath = d.path();
        EXPECT_EQ(modeOf(dirPath), 0700u);
        std::filesystem::create_directories(dirPath / "sub");
        std::ofstream(dirPath / "sub" / "f.txt") << "x";
    }
    EXPECT_FALSE(std::filesystem::exists(dirPath));
}

TEST_F(TempFilesTest, PrefixCannotLeaveTheFolder)
{
    // The prefix's ../ parts must not take the file out of TMPDIR; the test checks only the parent
    // folder.
    auto f = TempFile::create("../../evil");
    EXPECT_EQ(f.path().parent_path(), m_root);
}

TEST_F(TempFilesTest, UnusableFolderThrows)
{
    ::setenv("TMPDIR", (m_root / "missing").c_str(), 1);
    EXPECT_THROW(TempFile::create(), std::filesystem::filesystem_error);
    EXPECT_THROW(TempDir::create(), std::filesystem::filesystem_error);
}

} // namespace
} // namespace omx
