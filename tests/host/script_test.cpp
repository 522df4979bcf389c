/*
 * Tests the script reader, which turns script text into a Script holding a flat statement list, a
 * subroutine table and the declared rectangles. Block statements (If, Else, While, EndIf,
 * EndWhile) carry jump indexes into that statement list. parseScript stops at the first error and
 * throws a ScriptError with the file, the line and a message. readPublication reads the same text
 * leniently so an editor still gets the names. parseLine reads a single statement, and
 * compareValues evaluates the comparisons that If and While use.
 */
#include "host/script.h"

#include <gtest/gtest.h>

using namespace omx::host;

TEST(ScriptParser, StatementsSubroutinesAndObjects)
{
    // Comment and blank lines produce no statement, and the Rectangle line declares an object
    // instead of a statement. That leaves five statements: omxOpenTable, setvar, Echo, Return and
    // Return. Leading blanks and the trailing \r are dropped, and line numbers still count the
    // skipped lines.
    const Script s = parseScript("# comment\n"
                                 "\n"
                                 "  omxOpenTable \"db\" \"say \"\"hi\"\"\" \"\"\r\n"
                                 "Rectangle \"Grid1\" 10 20 300 -0\n"
                                 "setvar \"[x]\" \"1\"\n"
                                 ":Sub1\n"
                                 "Echo \"[x]\"\n"
                                 "Return\n"
                                 ": Ombix_OnError \n"
                                 "Return\n",
        "t.tqs");
    ASSERT_EQ(s.statements.size(), 5u);
    // The main part is statements 0 and 1, so it ends where Sub1's first statement, index 2,
    // begins.
    EXPECT_EQ(s.mainEnd, 2u);
    const Statement& call = s.statements[0];
    EXPECT_EQ(call.kind, StatementKind::Action);
    EXPECT_EQ(call.name, "omxOpenTable");
    EXPECT_EQ(call.line, 3);
    // Inside quotes a doubled quote stands for one quote, and a bare pair of quotes gives an empty
    // parameter.
    EXPECT_EQ(call.args, (std::vector<std::string> { "db", "say \"hi\"", "" }));
    // Keywords match regardless of case, as the lowercase setvar shows.
    EXPECT_EQ(s.statements[1].kind, StatementKind::SetVar);
    ASSERT_EQ(s.subroutines.size(), 2u);
    EXPECT_EQ(s.subroutines[0].name, "Sub1");
    EXPECT_EQ(s.subroutines[0].start, 2u);
    EXPECT_EQ(s.subroutines[1].name, "Ombix_OnError");
    // The lookup ignores case but needs the whole name. The label's blanks after the colon and at
    // the end were dropped when it was read.
    EXPECT_EQ(s.findSubroutine("OMBIX_ONERROR"), &s.subroutines[1]);
    EXPECT_EQ(s.findSubroutine("Ombix"), nullptr);
    ASSERT_EQ(s.objects.size(), 1u);
    EXPECT_EQ(s.objects[0].name, "Grid1");
    EXPECT_EQ(s.objects[0].left, 10);
    EXPECT_EQ(s.objects[0].width, 300);
}

TEST(ScriptParser, ConditionalsJumpToElseAndEndIf)
{
    const Script s = parseScript("If \"1\" \"=\" \"1\"\n" // 0
                                 "  If \"a\" \"<>\" \"b\"\n" // 1
                                 "  EndIf\n" // 2
                                 "Else\n" // 3
                                 "  Echo \"no\"\n" // 4
                                 "EndIf\n", // 5
        "t.tqs");
    // Jumps are statement indexes, and here each line is one statement. An If with an Else jumps
    // to that Else, an If without one jumps to its EndIf, and an Else jumps to its EndIf.
    EXPECT_EQ(s.statements[0].jump, 3u);
    EXPECT_EQ(s.statements[1].jump, 2u);
    EXPECT_EQ(s.statements[3].jump, 5u);
}

TEST(ScriptParser, WhileJumpsPastEndWhileAndBack)
{
    const Script s = parseScript("While \"1\" \"=\" \"1\"\n" // 0
                                 "  If \"a\" \"<>\" \"b\"\n" // 1
                                 "    While \"[x]\" \"<\" \"3\"\n" // 2
                                 "    EndWhile\n" // 3
                                 "  EndIf\n" // 4
                                 "EndWhile\n", // 5
        "t.tqs");
    // A While jumps forward to its matching EndWhile, and that EndWhile jumps back to the While.
    // Blocks nested inside an If pair up innermost first.
    EXPECT_EQ(s.statements[0].jump, 5u);
    EXPECT_EQ(s.statements[5].jump, 0u);
    EXPECT_EQ(s.statements[1].jump, 4u);
    EXPECT_EQ(s.statements[2].jump, 3u);
    EXPECT_EQ(s.statements[3].jump, 2u);
}

TEST(ScriptParser, SyntaxErrorsNameFileAndLine)
{
    struct Case {
        const char* text;
        int line;
        const char* message;
    };
    const Case cases[] = {
        { "Echo \"a\"\nEcho \"unterminated\n", 2, "missing closing double quote" },
        { "Echo bare\n", 1, "parameters are written in double quotes: bare" },
        { "Echo \"a\"\"b\n", 1, "missing closing double quote" },
        { "Echo \"a\"\"\"b\"\n", 1, "a quoted parameter must be followed by a blank" },
        { "Echo \"a\" \"b\"\n", 1, "Echo takes 1 parameter" },
        { "SetVar \"[x]\"\n", 1, "SetVar takes 2 parameters" },
        { "If \"a\" \"==\" \"b\"\nEndIf\n", 1, "unknown comparison \"==\"" },
        { "If \"a\" \"=\" \"b\"\n", 1, "If without EndIf" },
        { "Else\n", 1, "Else without If" },
        { "If \"a\" \"=\" \"b\"\nElse\nElse\nEndIf\n", 3, "Else without If" },
        { "EndIf\n", 1, "EndIf without If" },
        { "While \"a\" \"=\" \"b\"\n", 1, "While without EndWhile" },
        { "EndWhile\n", 1, "EndWhile without While" },
        { "While \"a\" \"=\" \"b\"\nIf \"a\" \"=\" \"b\"\nEndWhile\nEndIf\n", 3,
            "EndWhile without While" },
        { "If \"a\" \"=\" \"b\"\nWhile \"a\" \"=\" \"b\"\nElse\nEndWhile\nEndIf\n", 3,
            "Else without If" },
        { "While \"a\" \"=\"\nEndWhile\n", 1, "While takes 3 parameters" },
        { "While \"a\" \"~\" \"b\"\nEndWhile\n", 1, "unknown comparison \"~\"" },
        { "Return\n", 1, "Return outside a subroutine" },
        { ":A\nEcho \"x\"\n:B\nReturn\n", 2, "subroutine A does not end with Return" },
        { ":A\nReturn\n:a\nReturn\n", 3, "subroutine a is defined twice" },
        { ":\n", 1, "a label needs a name" },
        { "GoSub \"Missing\"\n", 1, "no subroutine named Missing" },
        { "Rectangle \"R\" 1 2 3\n", 1,
            "Rectangle takes a quoted name and four numbers: left top width height" },
        { "Rectangle \"R\" 1 2 x 4\n", 1, "Rectangle: \"x\" is not a whole number" },
        { "Rectangle \"R\" 1 2 3 4\nRectangle \"r\" 1 2 3 4\n", 2, "object r is declared twice" },
        { "\"omxNext\" \"a\"\n", 1, "a statement begins with a name, not a quoted text" },
        { "Quit \"now\"\n", 1, "Quit takes 0 parameters" },
    };
    // The line is 1-based. A block left open is reported at its opening line, while a closer that
    // crosses another block is reported at the closer itself. Subroutine and object names are
    // compared without case when checking for duplicates, so :a clashes with :A.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        try {
            parseScript(c.text, "dir/x.tqs");
            ADD_FAILURE() << "no error";
        } catch (const ScriptError& e) {
            EXPECT_EQ(e.file(), "dir/x.tqs");
            EXPECT_EQ(e.line(), c.line);
            EXPECT_EQ(e.message(), c.message);
            // what() joins the three parts as file:line: message.
            EXPECT_EQ(
                std::string(e.what()), "dir/x.tqs:" + std::to_string(c.line) + ": " + c.message);
        }
    }
}

TEST(ScriptParser, APublicationBeingWrittenGivesTheEditorItsNames)
{
    // Open blocks, a line being typed, a GoSub to a subroutine not yet
    // written, a subroutine without its Return, names twice: tqhost --edit
    // still reads the subroutines, variables and objects.
    const std::string text = "Rectangle \"Albums\" 1 2 3 4\n"
                             "SetVar \"[Total]\" \"0\"\n"
                             "If \"[Total]\" \"=\" \"0\"\n"
                             "  While \"[i]\" \"<\" \"3\"\n"
                             "  omxSort \"Shop\n"
                             "  GoSub \"NotYet\"\n"
                             ":Sub1\n"
                             "SetVar \"[inner]\" \"1\"\n"
                             "Else\n"
                             ":Sub2\n"
                             "Return\n"
                             "Rectangle \"albums\" 1 2 3 4\n"
                             "Rectangle \"Tracks\" 1 2 x\n"
                             ":sub1\n";
    // The strict parse fails on the first problem, while readPublication keeps reading past open
    // blocks, broken lines and the unknown GoSub target.
    EXPECT_THROW(parseScript(text, "t.tqs"), ScriptError);
    const Script s = readPublication(text, "t.tqs");
    EXPECT_EQ(s.path, "t.tqs");
    // When names differ only in case the first one wins, so sub1 and albums are dropped. The
    // Rectangle with a non-numeric size is dropped as well.
    ASSERT_EQ(s.subroutines.size(), 2u);
    EXPECT_EQ(s.subroutines[0].name, "Sub1");
    EXPECT_EQ(s.subroutines[1].name, "Sub2");
    ASSERT_EQ(s.objects.size(), 1u);
    EXPECT_EQ(s.objects[0].name, "Albums");
    std::vector<std::string> variables;
    for (const Statement& st : s.statements)
        if (st.kind == StatementKind::SetVar)
            variables.push_back(st.args.at(0));
    // SetVar statements inside the unclosed If and inside Sub1, which has no Return, still count.
    EXPECT_EQ(variables, (std::vector<std::string> { "[Total]", "[inner]" }));
}

TEST(ScriptParser, GoSubWithAVariableIsCheckedWhenItRuns)
{
    // A bracketed target is a variable, so it is not checked against the subroutine table at parse
    // time.
    EXPECT_NO_THROW(parseScript("GoSub \"[target]\"\n", "t.tqs"));
}

TEST(ScriptParser, SingleLinesForTheRunScriptCallback)
{
    const Statement s = parseLine("GoSub \"Ombix_OnError\"", "p.tqs", 0);
    EXPECT_EQ(s.kind, StatementKind::GoSub);
    EXPECT_EQ(s.args[0], "Ombix_OnError");
    // Return, labels and block openers need the surrounding script, so a single line holding one
    // of them is refused.
    EXPECT_THROW(parseLine("Return", "p.tqs", 0), ScriptError);
    EXPECT_THROW(parseLine(":Label", "p.tqs", 0), ScriptError);
    EXPECT_THROW(parseLine("If \"a\" \"=\" \"a\"", "p.tqs", 0), ScriptError);
    EXPECT_THROW(parseLine("While \"a\" \"=\" \"a\"", "p.tqs", 0), ScriptError);
}

TEST(ScriptCompare, NumbersWhenBothSidesAreNumbers)
{
    struct Case {
        const char* a;
        const char* op;
        const char* b;
        bool result;
    };
    // Both sides are compared as numbers when each parses as one after surrounding blanks are
    // trimmed; otherwise they are compared as exact text. For example, "10" against "9x" falls
    // back to text, and '1' sorts before '9', so the result is true.
    const Case cases[] = {
        { "10", ">", "9", true }, // numeric, not text order
        { "10", "<", "9", false },
        { "1.0", "=", "1", true },
        { " 2 ", "=", "2", true },
        { "-3", "<", "-2.5", true },
        { "abc", "<", "abd", true }, // text
        { "10", "<", "9x", true }, // one side is no number: text order
        { "a", "<>", "A", true }, // text compares exactly
        { "", "=", "", true },
        { "", "<", "0", true }, // empty is no number
        { "5", "<=", "5", true },
        { "5", ">=", "6", false },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.a) + " " + c.op + " " + c.b);
        EXPECT_EQ(compareValues(c.a, c.op, c.b), c.result);
    }
    // An unknown operator throws std::invalid_argument rather than the parser's ScriptError.
    EXPECT_THROW(compareValues("a", "=>", "b"), std::invalid_argument);
}
