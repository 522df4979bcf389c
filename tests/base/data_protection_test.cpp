#include "base/data_protection.h"
#include "base/temp_files.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

namespace omx
{
namespace
{

class DataProtectionTest : public ::testing::Test
{
protected:
    TempDir m_dir = TempDir::create("omx-protect");
    std::filesystem::path m_key = m_dir.path() / "cfg" / "user.key";
};

TEST_F(DataProtectionTest, RoundTripWithAFreshKey)
{
    const DataProtector p(m_key);
    const std::string plain = "Provider=MSDASQL;DSN=shop;PWD=s3cret;é";
    const std::string sealed = p.protect(plain);
    EXPECT_TRUE(DataProtector::isProtected(sealed));
    EXPECT_EQ(sealed.find("s3cret"), std::string::npos);
    EXPECT_EQ(
        sealed.find_first_of("\r\n;="), std::string::npos); // safe in INI values and option texts
    EXPECT_NE(p.protect(plain), sealed); // a fresh nonce each time
    EXPECT_EQ(p.unprotect(sealed), plain);
    EXPECT_EQ(DataProtector(m_key).unprotect(p.protect("")), "");

    struct stat st {
    };
    ASSERT_EQ(::stat(m_key.c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 0777, 0600u);
    EXPECT_EQ(st.st_size, 32);
}

TEST_F(DataProtectionTest, ForeignOrDamagedTextsDoNotOpen)
{
    const DataProtector mine(m_key);
    const DataProtector theirs(m_dir.path() / "other.key");
    const std::string sealed = mine.protect("secret");
    EXPECT_FALSE(theirs.unprotect(sealed));

    std::string damaged = sealed;
    damaged[damaged.size() - 3] = damaged[damaged.size() - 3] == 'A' ? 'B' : 'A';
    EXPECT_FALSE(mine.unprotect(damaged));
    EXPECT_FALSE(mine.unprotect("omxp1:"));
    EXPECT_FALSE(mine.unprotect("omxp1:***"));
    EXPECT_FALSE(mine.unprotect(sealed.substr(0, 20)));
    // Plain values of earlier versions carry no mark.
    EXPECT_FALSE(DataProtector::isProtected("C:\\Data\\a.mdb"));
    EXPECT_FALSE(mine.unprotect("C:\\Data\\a.mdb"));
    // Reading never creates a key.
    EXPECT_FALSE(DataProtector(m_dir.path() / "none.key").unprotect(sealed));
    EXPECT_FALSE(std::filesystem::exists(m_dir.path() / "none.key"));
}

TEST_F(DataProtectionTest, UnusableKeyFolderThrows)
{
    const DataProtector p("/proc/omx-no-such-folder/user.key");
    EXPECT_THROW(p.protect("x"), DataProtectionError);
}

} // namespace
} // namespace omx
