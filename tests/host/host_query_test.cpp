// The host's answers to the editor's numbered queries without a display:
// what they are built from, and no answer where no picker is attached.

#include "host/host_core.h"
#include "plugin/core/tq_abi.h"

#include <gtest/gtest.h>

#include <cstdlib>

namespace omx::host
{
namespace
{

TEST(HostQueries, FileOptionsRequestReadsItsFiveLines)
{
    const FileOptionsRequest r
        = ParseFileOptionsRequest("a.csv\r/data\rCSV Files|*.csv\rTrue\rfalse");
    EXPECT_EQ(r.file, "a.csv");
    EXPECT_EQ(r.folder, "/data");
    EXPECT_EQ(r.filter, "CSV Files|*.csv");
    EXPECT_TRUE(r.writesFile);
    EXPECT_FALSE(r.readsFile);
    const FileOptionsRequest shortOne = ParseFileOptionsRequest("only.db");
    EXPECT_EQ(shortOne.file, "only.db");
    EXPECT_FALSE(shortOne.writesFile);
    EXPECT_TRUE(shortOne.filter.empty());
}

TEST(HostQueries, PublicationRelativePath)
{
    struct Case {
        const char* file;
        const char* folder;
        const char* expected;
    } cases[] = {
        { "/pub/data/a.db", "/pub/", "[PubDir]data/a.db" },
        { "/pub/a.db", "/pub", "[PubDir]a.db" },
        { "/public/a.db", "/pub/", "/public/a.db" }, // a name that only begins alike
        { "/pub/", "/pub/", "/pub/" }, // the folder itself is no file
        { "/pub/a.db", "", "/pub/a.db" },
    };
    for (const Case& c : cases)
        EXPECT_EQ(PublicationRelativePath(c.file, c.folder), c.expected) << c.file;
}

TEST(HostQueries, PathVariablesAndTheScriptsVariablesAreOffered)
{
    Host host(HostOptions {});
    host.setScript(parseScript(
        "SetVar \"[b]\" \"1\"\nSetVar \"a\" \"2\"\nSetVar \"[B]\" \"3\"\n", "/tmp/pub/p.tqs"));
    const auto names = host.publicationVariables();
    ASSERT_GE(names.size(), 4u);
    EXPECT_EQ(names.front(), "[PubDir]");
    EXPECT_EQ(std::vector<std::string>(names.end() - 2, names.end()),
        (std::vector<std::string> { "[b]", "[a]" }));
    // The host's own path variables have values, and a script's wins.
    EXPECT_EQ(names.size(), 6u);
    const std::string home = std::getenv("HOME") ? std::getenv("HOME") : "";
    ::setenv("HOME", "/nowhere-at-all", 1);
    EXPECT_EQ(host.variable("MyDocuments"), "/nowhere-at-all/");
    ::setenv("HOME", home.c_str(), 1);
    ASSERT_TRUE(host.variable("[TempDir]"));
    EXPECT_EQ(host.variable("[TempDir]")->back(), '/');
    EXPECT_EQ(host.expand("[CurrentDir]").back(), '/');
    host.setVariable("TempDir", "/mine/");
    EXPECT_EQ(host.variable("tempdir"), "/mine/");
    // They are not the publication's variables: --dump-vars lists none.
    for (const auto& [name, value] : host.variables())
        EXPECT_NE(name, "CurrentDir");
}

TEST(HostQueries, WithoutPickersTheEditorsQueriesGetNoAnswer)
{
    Host host(HostOptions {});
    std::string answer;
    for (int code : { TQ_QUERY_PICK_OBJECT, TQ_QUERY_PICK_COLOR, TQ_QUERY_PICK_VARIABLE,
             TQ_QUERY_FILE_OPTIONS })
        EXPECT_FALSE(host.answerQuery(code, "x", answer)) << code;
}

TEST(HostQueries, PickersGetWhatTheQueryCarries)
{
    HostOptions options;
    Color started = 0;
    FileOptionsRequest request;
    options.pickColor = [&](Color& c) {
        started = c;
        c = rgbColor(1, 2, 3);
        return true;
    };
    options.fileOptions = [&](const FileOptionsRequest& r, std::string& a) {
        request = r;
        a = "chosen.csv";
        return true;
    };
    Host host(options);
    host.setScript(parseScript("", "/tmp/pub/p.tqs"));
    std::string answer;
    // A system colour is resolved before the dialog starts; the answer is
    // the colour in decimal.
    ASSERT_TRUE(host.answerQuery(TQ_QUERY_PICK_COLOR, std::to_string(clWindow), answer));
    EXPECT_EQ(started, ColorToRGB(clWindow));
    EXPECT_EQ(answer, std::to_string(rgbColor(1, 2, 3)));
    ASSERT_TRUE(host.answerQuery(TQ_QUERY_FILE_OPTIONS, "f.csv\r/d\rF|*.csv\rFalse\rTrue", answer));
    EXPECT_EQ(answer, "chosen.csv");
    EXPECT_TRUE(request.readsFile);
    EXPECT_EQ(request.publicationFolder, "/tmp/pub/");
}

} // namespace
} // namespace omx::host
