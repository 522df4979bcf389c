// Every action that takes a file name finds a name without a folder in the
// publication folder (not in the current folder of the process).

#include "tests/host/host_test_support.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

using omx::test::runScript;
using omx::test::ScriptRunOptions;

namespace
{

TEST(FileNames, NamesWithoutAFolderAreInThePublicationFolder)
{
    namespace fs = std::filesystem;
    // The process ID keeps parallel runs apart, and the folder is removed first in case an earlier
    // run left it behind.
    const fs::path pub = fs::temp_directory_path() / ("omx-pub-" + std::to_string(::getpid()));
    fs::remove_all(pub);
    fs::create_directories(pub);
    ScriptRunOptions o;
    // The script's own path makes pub the publication folder, while the process keeps its current
    // folder; a file made there would fail the checks below.
    o.scriptPath = (pub / "names.tqs").string();
    const auto r = runScript(R"S(omxShowErrors "No"
omxCreateAccessDatabase "made.sqlite" ""
omxOpenDatabase "D" "made.sqlite"
omxExecSQL "D" "CREATE TABLE t (id INTEGER PRIMARY KEY, name VARCHAR(9), pic BLOB)" ""
omxExecSQL "D" "INSERT INTO t (name, pic) VALUES ('a', x'89504E470D0A1A0A')" ""
omxOpenTable "D" "t" ""
omxExportToCSV "D" "t" "out.csv" ""
omxImportFromCSV "D" "t" "out.csv" ""
Echo "records: [D.t.$RecCount] [omxError]"
omxExportBlob "D" "t" "pic" "pic.png"
omxImportFromCSV "D" "t" "missing.csv" ""
Echo "missing: [omxError]"
omxCreateAccessDatabase "made.txt" ""
Echo "txt: [omxError]"
omxCompactAccessDatabase "gone.db" ""
Echo "compact: [omxError]"
)S",
        o);
    const std::string dir = pub.string();
    EXPECT_TRUE(fs::exists(pub / "made.sqlite"));
    EXPECT_TRUE(fs::exists(pub / "out.csv"));
    EXPECT_TRUE(fs::exists(pub / "pic.png"));
    EXPECT_FALSE(fs::exists("made.sqlite"));
    EXPECT_FALSE(fs::exists("out.csv"));
    // Two records, the inserted one and the one imported from the exported CSV, with an empty
    // error; every message names the full path inside the publication folder.
    EXPECT_EQ(r.out,
        "records: 2 \n"
        "missing: Cannot open file \""
            + dir + "/missing.csv\". No such file or directory\n" + "txt: Cannot create " + dir
            + "/made.txt: a database file name ends in .db, .sqlite, .sqlite3 or .db3\n"
            + "compact: Database file " + dir + "/gone.db does not exist.\n");
    // The refused .txt name leaves no file behind.
    EXPECT_FALSE(fs::exists(pub / "made.txt"));
    fs::remove_all(pub);
}

} // namespace
