#include "base/data_protection.h"
#include "base/temp_files.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <dlfcn.h>

#include <filesystem>
#include <fstream>
#include <regex>
#include <sstream>
#include <vector>

namespace omx
{
namespace
{

bool sodiumLoaded()
{
    void* handle = dlopen("libsodium.so.23", RTLD_NOW | RTLD_NOLOAD);
    if (handle)
        dlclose(handle);
    return handle != nullptr;
}

// Taken before main, before any test of this process (which links base).
const bool sodiumAtStart = sodiumLoaded();

std::string readSource(const std::filesystem::path& path)
{
    std::ifstream in(path, std::ios::binary);
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
}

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
// libsodium is loaded when a text is first sealed or opened, not at start.
// The doors to it are found in the sources: only data_protection.cpp names
// its header, every call of the library there goes through the table it
// loaded, and no build file links it.
TEST_F(DataProtectionTest, TheLibraryIsLoadedAtTheFirstSeal)
{
    EXPECT_FALSE(sodiumAtStart) << "libsodium is loaded at start";
    const DataProtector p(m_key);
    EXPECT_EQ(p.unprotect(p.protect("x")), "x");
    EXPECT_TRUE(sodiumLoaded());

    namespace fs = std::filesystem;
    const fs::path source(OMBREXA_SOURCE_DIR);
    const std::regex header(R"(#\s*include\s*[<"]sodium(/\w+)?\.h[>"])");
    const std::regex linked(R"(PkgConfig::SODIUM|\bsodium\b\s*\)|-lsodium\b|\bSODIUM_LIBRARIES\b)");
    std::vector<std::string> naming;
    for (const auto& e : fs::recursive_directory_iterator(source)) {
        const fs::path rel = fs::relative(e.path(), source);
        const std::string top = rel.begin()->string();
        if (top == "build" || top.rfind('.', 0) == 0 || !e.is_regular_file())
            continue;
        const auto ext = e.path().extension();
        if (ext == ".cpp" || ext == ".h" || ext == ".c") {
            if (std::regex_search(readSource(e.path()), header))
                naming.push_back(rel.string());
        } else if (e.path().filename() == "CMakeLists.txt" || ext == ".cmake") {
            EXPECT_FALSE(std::regex_search(readSource(e.path()), linked))
                << rel.string() << " links libsodium";
        }
    }
    EXPECT_EQ(naming, std::vector<std::string> { "base/data_protection.cpp" });
    // Outside the table's loader, the library's functions are called
    // through the table alone (its constants and types stay).
    const std::string code = readSource(source / "base/data_protection.cpp");
    const std::string calls = code.substr(code.find("const Sodium& initSodium()"));
    const std::regex direct(R"(\b(sodium_\w+|randombytes_\w+|crypto_\w+_(easy|keygen))\s*\()");
    std::smatch m;
    EXPECT_FALSE(std::regex_search(calls, m, direct)) << "called directly: " << m.str();
}

} // namespace omx
