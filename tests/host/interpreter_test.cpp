// The script interpreter of the host, run against the real run-time library.

#include "tests/host/host_test_support.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>

using omx::host::CallKind;
using omx::test::runScript;
using omx::test::ScriptRunOptions;

// Names match without regard to case, and a name set without brackets is used with them; unknown
// references stay as written, and [#34] and [#9] give a quote and a tab. In "[[name]]" only the
// inner reference expands, giving "[Ada]", and the unclosed "[name" stays as it is.
TEST(Interpreter, VariablesExpandAndKeepUnknownReferences)
{
    const auto r = runScript(R"(
SetVar "[Name]" "Ada"
SetVar "greeting" "Hello [name]"
Echo "[GREETING]!"
Echo "[missing] and [Order Details] stay; [#34]quoted[#34] [#9]tab [#233]"
Echo "[[name]] [name"
)");
    ASSERT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(r.out,
        "Hello Ada!\n"
        "[missing] and [Order Details] stay; \"quoted\" \ttab \xC3\xA9\n"
        "[Ada] [name\n");
    EXPECT_EQ(r.var("[greeting]"), "Hello Ada");
    EXPECT_EQ(r.var("NAME"), "Ada");
}

// Labels match without regard to case, and the main part ends at the first label. The first call
// finds n at 0, sets it to 1 and returns inside the If; the second call finds 1 and sets 2, so the
// test prints "two" and not "big".
TEST(Interpreter, SubroutinesAndConditionals)
{
    const auto r = runScript(R"(
SetVar "[n]" "0"
GoSub "Count"
GoSub "count"
If "[n]" "=" "2"
  Echo "two"
Else
  Echo "not two: [n]"
EndIf
If "[n]" ">" "10"
  Echo "big"
EndIf
Echo "end"
:Count
If "[n]" "=" "0"
  SetVar "[n]" "1"
  Return
EndIf
SetVar "[n]" "2"
Return
:Never
Echo "the main part ends at the first label"
Return
)");
    ASSERT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(r.out, "two\nend\n");
}

// "[PubDir]" is the script's folder with a trailing slash, and the given variables are set before
// the first line runs.
TEST(Interpreter, PubDirIsTheScriptFolderAndVarsOverride)
{
    ScriptRunOptions o;
    o.scriptPath = "/some/where/pub.tqs";
    o.variables = { { "[User]", "me" } };
    const auto r = runScript("Echo \"[PubDir]|[User]\"\n", o);
    EXPECT_EQ(r.out, "/some/where/|me\n");
}

// "[db]" expands to "Main", but the result-variable parameter is passed as "[result]".
TEST(Interpreter, VariableParametersAreNotExpanded)
{
    // omxTableExists: Database ID, table name, result variable (kind 6).
    const auto r = runScript(R"(
SetVar "[db]" "Main"
SetVar "[result]" "old"
omxTableExists "[db]" "[db]" "[result]"
)");
    const auto exec = r.callsOf(CallKind::ExecAction);
    ASSERT_EQ(exec.size(), 1u);
    EXPECT_EQ(exec[0].code, 274);
    EXPECT_EQ(exec[0].params, (std::vector<std::string> { "Main", "Main", "[result]" }));
}

// One parameter is passed, with no padding up to the action's full count.
TEST(Interpreter, ShortParameterListsPassTheirOwnCount)
{
    const auto r = runScript("omxCloseTable \"nope\"\n");
    const auto exec = r.callsOf(CallKind::ExecAction);
    ASSERT_EQ(exec.size(), 1u);
    EXPECT_EQ(exec[0].params.size(), 1u);
    EXPECT_EQ(r.var("omxError"), "Invalid database ID: nope");
}

// An unknown action rejects the whole script before any line runs, so "before" is never echoed.
TEST(Interpreter, ActionsAreCheckedAgainstTheRegistration)
{
    auto r = runScript("Echo \"before\"\nomxNoSuchAction \"a\"\n");
    EXPECT_EQ(r.status, omx::host::exitSyntaxError);
    EXPECT_EQ(r.out, "");
    EXPECT_EQ(r.err, "test.tqs:2: unknown action omxNoSuchAction\n");

    r = runScript("omxCloseDatabase \"a\" \"b\"\n");
    EXPECT_EQ(r.status, omx::host::exitSyntaxError);
    EXPECT_EQ(r.err, "test.tqs:1: omxCloseDatabase takes 1 parameter, not 2\n");

    // Action names are matched without regard to case.
    r = runScript("OMXCLOSEDATABASE \"a\"\n");
    EXPECT_EQ(r.status, 0);
}

TEST(Interpreter, RuntimeErrorsStopTheScript)
{
    // GoSub's name is expanded first, so the error names "Nowhere".
    auto r = runScript("SetVar \"[to]\" \"Nowhere\"\nGoSub \"[to]\"\nEcho \"not reached\"\n");
    EXPECT_EQ(r.status, omx::host::exitScriptError);
    EXPECT_EQ(r.out, "");
    EXPECT_EQ(r.err, "test.tqs:2: no subroutine named Nowhere\n");

    // A script that begins with a label has an empty main part, so the endless recursion never
    // starts.
    r = runScript(":Loop\nGoSub \"Loop\"\nReturn\n");
    EXPECT_EQ(r.status, 0); // the main part is empty

    // Here the recursion does run, and it stops at the nesting limit with a script error.
    r = runScript("GoSub \"Loop\"\n:Loop\nGoSub \"Loop\"\nReturn\n");
    EXPECT_EQ(r.status, omx::host::exitScriptError);
    EXPECT_NE(r.err.find("subroutines nested more than 256 deep"), std::string::npos);
}

// A subroutine the plug-in runs (a table's record-change subroutine) that
// does not exist stops the script at the line of the action that ran it.
TEST(Interpreter, AMissingSubroutineThePluginRunsNamesTheActionsLine)
{
    const std::filesystem::path dir = std::filesystem::temp_directory_path()
        / ("omx_interpreter_" + std::to_string(::getpid()));
    std::filesystem::create_directories(dir);
    std::ofstream(dir / "shop.sqlite").flush(); // an empty file is an empty database
    ScriptRunOptions o;
    o.scriptPath = (dir / "test.tqs").string();
    const auto r = runScript(R"s(omxOpenDatabase "Shop" "shop.sqlite"
omxExecSQL "Shop" "CREATE TABLE Items (id INTEGER PRIMARY KEY, name TEXT)" ""
omxExecSQL "Shop" "INSERT INTO Items (name) VALUES ('pen')" ""
omxOpenTable "Shop" "Items" "Typo"
Echo "not reached"
:Moved
Return
)s",
        o);
    EXPECT_EQ(r.status, omx::host::exitScriptError);
    EXPECT_EQ(r.out, "");
    std::filesystem::remove_all(dir);
    EXPECT_EQ(r.err, o.scriptPath + ":4: no subroutine named Typo\n");
}

TEST(Interpreter, QuitEndsTheRunWithoutAnError)
{
    // From a subroutine inside a loop: nothing after it runs, the loop and
    // the main part included.
    const auto r = runScript(R"(Echo "one"
While "a" "=" "a"
  GoSub "Stop"
  Echo "not reached"
EndWhile
Echo "not reached"
:Stop
quit
Return
)");
    EXPECT_EQ(r.status, omx::host::exitOk);
    EXPECT_EQ(r.out, "one\n");
    EXPECT_EQ(r.err, "");
}

TEST(Interpreter, WhileLoopsUntilTheComparisonFails)
{
    // A counter without arithmetic: the loop walks a list of texts; a Return
    // inside a loop ends the subroutine.
    const auto r = runScript(R"(
SetVar "[n]" "a"
While "[n]" "<>" "aaaa"
  Echo "[n]"
  SetVar "[n]" "[n]a"
EndWhile
While "1" ">" "2"
  Echo "never"
EndWhile
GoSub "Find"
Echo "found at [n]"
:Find
SetVar "[n]" ""
While "0" "=" "0"
  SetVar "[n]" "[n]x"
  If "[n]" "=" "xxx"
    Return
  EndIf
EndWhile
Return
)");
    ASSERT_EQ(r.status, 0) << r.err;
    // The loop prints a, aa and aaa and stops at aaaa; Find builds x, xx and xxx and returns from
    // inside the loop.
    EXPECT_EQ(r.out, "a\naa\naaa\nfound at xxx\n");
}

TEST(Interpreter, ErrorsNameScriptLineAndAction)
{
    // Also errors reported inside the error subroutine name their own line;
    // "[$ErrorLine]" is the line of the action whose error came last, also
    // while errors are hidden.
    const auto r = runScript(R"(Echo "before: [$ErrorLine]"
omxCloseDatabase "A"
Echo "after: [$ErrorLine]"
omxShowErrors "No"
omxCloseTable "B" "T"
Echo "hidden: [$ErrorLine]"
omxShowErrors "Yes"
omxFirst "C" "T"
Echo "handled: [$ErrorLine]"
:Ombix_OnError
Echo "handler sees [$ErrorLine]"
If "[$ErrorLine]" "=" "8"
  omxCloseDatabase "Inner"
EndIf
Return
)");
    ASSERT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(r.out,
        "before: 0\n"
        "handler sees 2\n"
        "after: 2\n"
        "handler sees 5\n"
        "hidden: 5\n"
        "handler sees 8\n"
        "handled: 13\n");
    EXPECT_EQ(r.err,
        "test.tqs:2: omxCloseDatabase: Invalid database ID: A\n"
        "test.tqs:8: omxFirst: Invalid database ID: C\n"
        "test.tqs:13: omxCloseDatabase: Invalid database ID: Inner\n");
}

// With recording off, the call list stays empty over the loop's five runs, while the last error's
// line and omxError are still kept.
TEST(Interpreter, CallbacksAreRecordedOnlyWhenAsked)
{
    omx::host::HostOptions o = omx::test::hostOptions();
    o.recordCalls = false;
    omx::host::Host h(o);
    omx::test::OutputCapture capture;
    const int status = omx::host::runScriptFile(h,
        "SetVar \"[n]\" \"\"\nWhile \"[n]\" \"<>\" \"xxxxx\"\nSetVar \"[n]\" "
        "\"[n]x\"\nomxCloseDatabase \"A\"\nEndWhile\n",
        "t.tqs");
    capture.stop();
    EXPECT_EQ(status, 0);
    EXPECT_EQ(h.registrations().size(), 101u);
    EXPECT_TRUE(h.calls().empty());
    EXPECT_EQ(h.lastErrorLine(), 4);
    EXPECT_EQ(h.variable("omxError"), "Invalid database ID: A");
}

// A plug-in that cannot be loaded ends the run with exitLoadError and a message on standard error,
// and the script's Echo never writes.
TEST(Interpreter, LoadFailureGivesExitStatus3)
{
    omx::host::HostOptions o;
    o.pluginPath = "/nonexistent/Ombrexa.tqr";
    omx::host::Host h(o);
    omx::test::OutputCapture capture;
    const int status = omx::host::runScriptFile(h, "Echo \"x\"\n", "t.tqs");
    capture.stop();
    EXPECT_EQ(status, omx::host::exitLoadError);
    EXPECT_NE(
        capture.err().find("cannot load the plug-in /nonexistent/Ombrexa.tqr"), std::string::npos);
    EXPECT_EQ(capture.out(), "");
}
