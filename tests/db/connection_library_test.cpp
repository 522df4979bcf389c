// No connection text a script can give makes an ODBC driver load a library:
// the SQLite driver's LoadExt option is refused however it is hidden.

#include "db_test_support.h"

#include "db/connection.h"
#include "db/connection_string.h"
#include "db/database_error.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <dlfcn.h>

namespace omx::db::test
{
namespace
{

class LibraryMark : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // translateConnection throws DatabaseError for a driver that is not installed; it only
        // translates the text and does not open the database.
        if (!isDriverRegistered("SQLite3"))
            GTEST_SKIP() << "the SQLite3 ODBC driver is not registered";
        // The mark path reaches the library through OMX_MARK_FILE; the first test shows that
        // loading the library creates that file.
        m_mark = m_dir.file("mark");
        ::setenv("OMX_MARK_FILE", m_mark.c_str(), 1);
        m_database = m_dir.file("x.db");
        createDatabaseFile(m_database);
    }
    // Removing the variable keeps the mark path from reaching later tests.
    void TearDown() override { ::unsetenv("OMX_MARK_FILE"); }

    static bool isDriverRegistered(const std::string& name)
    {
        try {
            translateConnection("DRIVER=" + name + ";Database=/nonexistent");
            return true;
        } catch (const DatabaseError&) {
            return false;
        }
    }

    TempDir m_dir;
    std::string m_mark;
    std::string m_database;
};

TEST_F(LibraryMark, TheMarkLibraryLeavesItsMarkWhenLoaded)
{
    // The fixture itself: loading the library does leave the mark.
    void* handle = ::dlopen(OMX_MARK_LIBRARY, RTLD_NOW | RTLD_LOCAL);
    // dlerror explains why the fixture library failed to load.
    ASSERT_NE(handle, nullptr) << ::dlerror();
    EXPECT_TRUE(fileExists(m_mark));
    ::dlclose(handle);
}

TEST_F(LibraryMark, NoConnectionTextLoadsALibrary)
{
    const std::string lib = OMX_MARK_LIBRARY;
    const std::string db = m_database;
    writeFile(m_dir.file("evil.dsn"),
        "[ODBC]\nDRIVER=SQLite3\nDatabase=" + db + "\n  loadext = " + lib + "\n");
    writeFile(m_dir.file("evil.udl"),
        "[oledb]\n; Everything after this line is an OLE DB initstring\n"
        "Provider=MSDASQL.1;Extended Properties=\"DRIVER=SQLite3;Database="
            + db + ";Timeout={1;LoadExt=" + lib + ";x=}\"\n");
    // Each text hides LoadExt in a different way: in braces, double or single quotes, inside the
    // Database value, as a spaced upper-case key, in a repeated key, in OLE DB Extended
    // Properties, or in a file DSN or data-link file given by path or key.
    const std::string texts[] = {
        "DRIVER=SQLite3;Database=" + db + ";Timeout={1000;LoadExt=" + lib + ";x=}",
        "DRIVER=SQLite3;Database=" + db + ";Timeout=\"1000;LoadExt=" + lib + "\"",
        "DRIVER=SQLite3;Database=" + db + ";Timeout='1000;loadext=" + lib + "'",
        "DRIVER=SQLite3;Database={" + db + ";LoadExt=" + lib + "}",
        "DRIVER=SQLite3;Database=" + db + "; LOADEXT =" + lib,
        "DRIVER=SQLite3;Database=" + db + ";Timeout=1;Timeout={2;LoadExt=" + lib + "}",
        "Provider=MSDASQL;Extended Properties=\"DRIVER=SQLite3;Database=" + db
            + ";StepAPI={0;LoadExt=" + lib + "}\"",
        m_dir.file("evil.dsn"),
        "FILEDSN=" + m_dir.file("evil.dsn"),
        m_dir.file("evil.udl"),
        "FILE NAME=" + m_dir.file("evil.udl"),
    };
    for (const std::string& text : texts) {
        // Each text gets a fresh Connection; if open succeeds, error stays empty, the find fails,
        // and the message shows the text.
        Connection connection;
        std::string error;
        try {
            connection.open(text);
        } catch (const DatabaseError& e) {
            error = e.text();
        }
        EXPECT_NE(error.find("LoadExt is not allowed"), std::string::npos)
            << text << " -> " << error;
        // No mark file shows that no library was loaded, even though open failed.
        EXPECT_FALSE(fileExists(m_mark)) << text;
    }
}

TEST_F(LibraryMark, HarmlessBracedValuesStillOpen)
{
    Connection connection;
    // Braced values that hold no LoadExt must still be accepted and open.
    connection.open("DRIVER={SQLite3};Database={" + m_database + "};Timeout={1000}");
    EXPECT_TRUE(connection.isOpen());
}

} // namespace
} // namespace omx::db::test
