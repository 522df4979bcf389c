// The error channel: the error variable, the error display (host display or
// message box, switched by omxShowErrors and tqMessage 1) and the
// publication's error subroutine.

#include "tests/host/host_test_support.h"

#include <gtest/gtest.h>

using namespace omx::host;
using omx::test::runScript;
using omx::test::ScriptRunOptions;

namespace
{

// Counts the run's recorded Query calls whose code equals `code`, so a test can check how many
// times the host was asked one numbered question.
int countQueries(const omx::test::ScriptResult& r, int code)
{
    int n = 0;
    for (const auto& c : r.callsOf(CallKind::Query))
        n += c.code == code ? 1 : 0;
    return n;
}

} // namespace

// Each row sets the host kind, whether errors are shown and whether the script has the subroutine,
// then gives the expected error stream and whether the handler's Echo runs.
TEST(ErrorDisplay, Matrix)
{
    // Current and Old differ only in the version the host reports (552 against 408); NoQuery runs
    // the same script with provideQuery off.
    enum class Host { Current, Old, NoQuery };
    struct Case {
        Host host;
        bool shown; // errors shown (counter >= 0)
        bool subroutine; // the script has Ombix_OnError
        const char* err; // what the author sees
        // When true, "handler=..." must appear in the output ahead of "var=...".
        bool handlerRuns;
    };
    // What the current host shows: script name and line, the action, then the message.
    const char* hostDisplay = "test.tqs:1: omxCloseDatabase: Invalid database ID: X\n";
    const char* messageBox = "Error: Invalid database ID: X\n";
    const Case cases[] = {
        { Host::Current, true, true, hostDisplay, true },
        { Host::Current, true, false, hostDisplay, false },
        { Host::Current, false, true, "", true },
        { Host::Current, false, false, "", false },
        { Host::Old, true, true, messageBox, true },
        { Host::Old, true, false, messageBox, false },
        { Host::Old, false, true, "", true },
        { Host::Old, false, false, "", false },
        // Without the numbered query there is no host display, and no way to
        // learn the subroutine names: the subroutine never runs.
        { Host::NoQuery, true, true, messageBox, false },
        { Host::NoQuery, false, true, "", false },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(::testing::Message() << "host " << static_cast<int>(c.host) << " shown "
                                          << c.shown << " subroutine " << c.subroutine);
        // An empty prefix leaves errors shown; the "No" line turns them off before the close
        // fails.
        std::string script = c.shown ? "" : "omxShowErrors \"No\"\n";
        script += "omxCloseDatabase \"X\"\nEcho \"var=[omxError]\"\n";
        // The label comes after the main lines, so the subroutine runs only when the error starts
        // it, and its Return hands control back.
        if (c.subroutine)
            script += ":Ombix_OnError\nEcho \"handler=[omxError]\"\nReturn\n";
        ScriptRunOptions o;
        o.hostVersion = c.host == Host::Old ? "408" : "552";
        o.provideQuery = c.host != Host::NoQuery;
        const auto r = runScript(script, o);
        EXPECT_EQ(r.status, 0);
        EXPECT_EQ(r.err, c.err);
        // The handler line comes first, so the subroutine runs right after the failing close and
        // before the Echo that follows it.
        EXPECT_EQ(r.out,
            std::string(c.handlerRuns ? "handler=Invalid database ID: X\n" : "")
                + "var=Invalid database ID: X\n");
    }
}

TEST(ErrorDisplay, EveryActionEmptiesTheErrorVariableFirst)
{
    const auto r = runScript("omxCloseDatabase \"X\"\nomxShowErrors \"Yes\"\n");
    std::vector<std::string> sets;
    for (const auto& c : r.callsOf(CallKind::SetVariable))
        sets.push_back(c.name + "=" + c.value);
    // The close empties the variable and then stores its message; omxShowErrors empties it again
    // before it does its own work, so three sets in this order.
    EXPECT_EQ(sets,
        (std::vector<std::string> {
            "[omxError]=", "[omxError]=Invalid database ID: X", "[omxError]=" }));
    // An empty report shows nothing and asks nothing.
    EXPECT_EQ(countQueries(r, 5), 1);
    // The single failing close is the only error, so each of these codes is asked exactly once.
    EXPECT_EQ(countQueries(r, 9), 1);
}

TEST(ErrorDisplay, HostIsAskedOnceForVersionAndSubroutineNames)
{
    const auto r = runScript(R"(
omxCloseDatabase "A"
omxCloseDatabase "B"
omxCloseDatabase "C"
:Ombix_OnError
omxCloseDatabase "Inside"
Return
)");
    // Three outer errors each start the subroutine, and each run fails once more inside it: six
    // errors give six queries of code 9, but codes 5 and 6 are still asked only once.
    EXPECT_EQ(countQueries(r, 5), 1);
    EXPECT_EQ(countQueries(r, 6), 1);
    // Three outer errors start the subroutine three times; the errors inside
    // it are shown but start nothing.
    const auto scripts = r.callsOf(CallKind::RunScript);
    ASSERT_EQ(scripts.size(), 3u);
    EXPECT_EQ(scripts[0].value, "GoSub \"Ombix_OnError\"");
    EXPECT_EQ(countQueries(r, 9), 6);
    // The last error raised is the one inside the third run of the subroutine, so that message is
    // what remains.
    EXPECT_EQ(r.var("omxError"), "Invalid database ID: Inside");
}

TEST(ErrorDisplay, NoErrorNoQuestions)
{
    // Neither action fails, so although the subroutine exists the host is never asked codes 5 or 6
    // and no script is started.
    const auto r
        = runScript("omxShowErrors \"No\"\nomxShowErrors \"Yes\"\n:Ombix_OnError\nReturn\n");
    EXPECT_EQ(countQueries(r, 5), 0);
    EXPECT_EQ(countQueries(r, 6), 0);
    EXPECT_TRUE(r.callsOf(CallKind::RunScript).empty());
}

TEST(ErrorDisplay, SubroutineNamesMatchWholeLinesOnly)
{
    // One label only begins with the subroutine name and the other only ends with it; neither
    // equals it, so no GoSub is run and neither Echo prints.
    const auto r = runScript("omxCloseDatabase \"X\"\n"
                             ":Ombix_OnErrorHandler\nEcho \"wrong one\"\nReturn\n"
                             ":My_Ombix_OnError\nEcho \"wrong too\"\nReturn\n");
    EXPECT_EQ(r.out, "");
    EXPECT_TRUE(r.callsOf(CallKind::RunScript).empty());
}

TEST(ErrorDisplay, HostVersions)
{
    struct Case {
        const char* version;
        const char* err;
    };
    // 409 and above get the host display and "408.9" the message box, so the boundary lies between
    // them; blanks around the number are ignored.
    const Case cases[] = {
        { "409", "test.tqs:1: omxCloseDatabase: Invalid database ID: X\n" },
        { "554", "test.tqs:1: omxCloseDatabase: Invalid database ID: X\n" },
        { "408.9", "Error: Invalid database ID: X\n" },
        { " 552 ", "test.tqs:1: omxCloseDatabase: Invalid database ID: X\n" },
        // No answer at all counts as 408.
        { "", "Error: Invalid database ID: X\n" },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.version);
        ScriptRunOptions o;
        o.hostVersion = c.version;
        const auto r = runScript("omxCloseDatabase \"X\"\n", o);
        EXPECT_EQ(r.err, c.err);
    }
}

TEST(ErrorDisplay, VersionThatIsNoNumberFailsTheAction)
{
    ScriptRunOptions o;
    o.hostVersion = "4.0.9";
    const auto r = runScript("omxCloseDatabase \"X\"\n", o);
    // A version that is no number makes the close itself fail with the conversion message instead
    // of counting as 408, and its single ExecAction call stays unanswered.
    EXPECT_EQ(r.var("omxError"), "'4.0.9' is not a valid floating point value");
    const auto exec = r.callsOf(CallKind::ExecAction);
    ASSERT_EQ(exec.size(), 1u);
    EXPECT_FALSE(exec[0].answered);
}
