// The host helper layer with callbacks installed directly (no library).

#include "plugin/core/host_helpers.h"

#include "db/database_error.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <map>
#include <stdexcept>

using namespace omx;
using namespace omx::plugin;

namespace
{

// The fake host's variable store, shared by getVariable and setVariable and read directly by the
// tests to see what the helpers wrote.
std::map<std::string, std::string> g_variables;

// Answers like the host's getter: an unknown name leaves *slot null, a known one gets a strdup
// copy allocated with malloc.
void getVariable(const char* name, char** slot)
{
    auto it = g_variables.find(name);
    *slot = nullptr;
    if (it != g_variables.end())
        *slot = strdup(it->second.c_str());
}

void setVariable(const char* name, const char* value)
{
    g_variables[name] = value;
}

class HostHelpers : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // ResetHostHelpers also removes installed callbacks (see WithoutCallbacksNothingHappens),
        // so the callbacks are installed only after it; clearing the store keeps one test's
        // variables out of the next.
        ResetHostHelpers();
        g_variables.clear();
        hostCallbacks().HostGetVariable = &getVariable;
        hostCallbacks().HostSetVariable = &setVariable;
        // No query callback: errors would go to a message box; keep them hidden.
        ShowErrorsCounter() = -1;
    }
    // Resetting here leaves no callback pointing at this file's store once the suite ends.
    void TearDown() override { ResetHostHelpers(); }
};

} // namespace

TEST_F(HostHelpers, JoinPath)
{
    // An empty directory gives the name alone; a separator is added only when the directory lacks
    // a trailing one, and a trailing backslash counts as one.
    EXPECT_EQ(JoinPath("", "a.db"), "a.db");
    EXPECT_EQ(JoinPath("/data/", "a.db"), "/data/a.db");
    EXPECT_EQ(JoinPath("/data", "a.db"), "/data/a.db");
    EXPECT_EQ(JoinPath("C:\\Data\\", "a.mdb"), "C:\\Data\\a.mdb");
}

TEST_F(HostHelpers, ResolvePubPath)
{
    // A bare name is joined to [PubDir] and a leading '!' is stripped; a name holding a separator
    // is kept as written, after the '!' is removed.
    g_variables["[PubDir]"] = "/pub/";
    EXPECT_EQ(ResolvePubPath("a.db"), "/pub/a.db");
    EXPECT_EQ(ResolvePubPath("!a.db"), "/pub/a.db");
    EXPECT_EQ(ResolvePubPath("sub/a.db"), "sub/a.db");
    EXPECT_EQ(ResolvePubPath("!/abs/a.db"), "/abs/a.db");
    EXPECT_EQ(ResolvePubPath("!sub\\a.db"), "sub\\a.db");
    g_variables["[PubDir]"] = "/pub";
    EXPECT_EQ(ResolvePubPath("a.db"), "/pub/a.db");
    g_variables.clear();
    // With [PubDir] unset, or with no getter installed, the name comes back unchanged.
    EXPECT_EQ(ResolvePubPath("!a.db"), "a.db");
    hostCallbacks().HostGetVariable = nullptr;
    EXPECT_EQ(ResolvePubPath("a.db"), "a.db");
}

TEST_F(HostHelpers, LineBreaksAndReferences)
{
    // Each bar becomes CR LF, so "||" gives an empty line; SqlTextFromParameter uses a lone CR
    // instead and turns an existing CR LF into one CR.
    EXPECT_EQ(BarsToLineBreaks("a|b||c"), "a\r\nb\r\n\r\nc");
    EXPECT_EQ(SqlTextFromParameter("SELECT *|FROM t"), "SELECT *\rFROM t");
    EXPECT_EQ(SqlTextFromParameter("a\r\nb|c"), "a\rb\rc");
    // A reference needs a bracketed name; a lone ']' is not one.
    EXPECT_TRUE(ContainsVariableRef("x [v] y"));
    EXPECT_FALSE(ContainsVariableRef("x ] y"));
}

TEST_F(HostHelpers, DateOrderOf)
{
    // An empty or unrecognisable format gives 0 ("%/%") or 2 ("xyz"), and letters match in either
    // case ("MDY" as "m/d/y").
    const std::pair<const char*, int> cases[] = {
        { "m/d/y", 0 },
        { "d/m/y", 1 },
        { "dd.mm.yyyy", 1 },
        { "yyyy-mm-dd", 2 },
        { "e/m/d", 2 },
        { "", 0 },
        { "%/%", 0 },
        { "xyz", 2 },
        { "MDY", 0 },
    };
    // The format is streamed with a failure so the failing case is named.
    for (const auto& [format, order] : cases)
        EXPECT_EQ(DateOrderOf(format), order) << format;
}

TEST_F(HostHelpers, FormatText)
{
    // Conversions are checked against the argument types: too few arguments, a text for %d, a
    // number for %s and an unknown conversion all throw.
    EXPECT_EQ(FormatText("Invalid database ID: %s", { "Main" }), "Invalid database ID: Main");
    EXPECT_EQ(FormatText("%d of %d, 100%%", { 3, 7 }), "3 of 7, 100%");
    EXPECT_EQ(FormatText("[%5s|%-5s]", { "ab", "cd" }), "[   ab|cd   ]");
    EXPECT_EQ(FormatText("%.2f %x", { 2.5, 255 }), "2.50 ff");
    EXPECT_THROW(FormatText("%s and %s", { "one" }), std::runtime_error);
    EXPECT_THROW(FormatText("%d", { "text" }), std::runtime_error);
    EXPECT_THROW(FormatText("%s", { 3 }), std::runtime_error);
    EXPECT_THROW(FormatText("%q", { 3 }), std::runtime_error);
}

TEST_F(HostHelpers, ReportErrorFmtAndVersionRequired)
{
    // Reports land in [omxError] through the setter callback installed in SetUp.
    ReportErrorFmt("The table %s is not open.", std::string("Tracks"));
    EXPECT_EQ(g_variables["[omxError]"], "The table Tracks is not open.");
    ReportVersionRequired("4.0.9");
    EXPECT_EQ(g_variables["[omxError]"], "This feature requires Tessary 4.0.9 or higher.");
}

TEST_F(HostHelpers, DatabaseErrorsLoseTheirSource)
{
    // A database error keeps only its message, not its source name; an empty message becomes
    // "Unknown error.".
    ReportException(db::DatabaseError("SQLite", "no such table: x"));
    EXPECT_EQ(g_variables["[omxError]"], "no such table: x");
    ReportException(db::DatabaseError("ODBC", ""));
    EXPECT_EQ(g_variables["[omxError]"], "Unknown error.");
    // Other exceptions keep their whole message.
    ReportException(std::runtime_error("Provider: not a database error"));
    EXPECT_EQ(g_variables["[omxError]"], "Provider: not a database error");
}

TEST_F(HostHelpers, WithoutCallbacksNothingHappens)
{
    // Without callbacks the getter gives an empty text, setting and running do nothing, AskHost
    // fails without touching its answer, and HostVersion falls back to 400, so the 4.0.9 check
    // fails.
    ResetHostHelpers();
    EXPECT_EQ(GetHostVariable("[x]"), "");
    SetHostVariable("[x]", "1");
    RunHostScript("GoSub \"x\"");
    std::string answer = "untouched";
    EXPECT_FALSE(AskHost(hqHostVersion, "", answer));
    EXPECT_EQ(answer, "untouched");
    EXPECT_EQ(HostVersion(), 400);
    EXPECT_FALSE(HostVersionAtLeast409());
}
