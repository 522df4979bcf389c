// Expansion of a script line: each "[name]" whose name is a variable or a
// character code becomes its value, and everything else stays as written;
// a line of many "[" gives the same as the plain reading of the rule below,
// which looks at each "[" in turn.

#include "host/host_core.h"

#include <gtest/gtest.h>

#include <random>
#include <string>

namespace omx::host
{
namespace
{

// The rule read one "[" at a time: the name runs to the next "]"; a
// character code or a variable (whose name holds no "[") is replaced, and
// otherwise the "[" stays and the reading goes on after it.
std::string expandOneAtATime(const Host& host, const std::string& text)
{
    std::string out;
    std::size_t pos = 0;
    while (pos < text.size()) {
        const std::size_t open = text.find('[', pos);
        const std::size_t close
            = open == std::string::npos ? std::string::npos : text.find(']', open + 1);
        if (close == std::string::npos)
            break;
        out.append(text, pos, open - pos);
        const std::string name = text.substr(open + 1, close - open - 1);
        const std::string single = host.expand("[" + name + "]");
        if (name.find('[') == std::string::npos && single != "[" + name + "]") {
            out += single;
            pos = close + 1;
        } else {
            out += '[';
            pos = open + 1;
        }
    }
    return out + text.substr(pos);
}

std::string repeated(const std::string& piece, int count)
{
    std::string s;
    for (int i = 0; i < count; ++i)
        s += piece;
    return s;
}

class ExpandTest : public ::testing::Test
{
protected:
    ExpandTest()
    {
        host.setVariable("name", "Ada");
        host.setVariable("quoted", "[name]");
    }
    Host host { HostOptions {} };
};

TEST_F(ExpandTest, NestedAndUnclosedBracketsStayAsWritten)
{
    const struct {
        std::string text, expanded;
    } cases[] = {
        { "[name]", "Ada" },
        { "Hello [name]!", "Hello Ada!" },
        { "[[name]", "[Ada" },
        { "[[[name]]", "[[Ada]" },
        { "[x[name]", "[xAda" },
        { "[x[y[name]z]", "[x[yAdaz]" },
        { "[name", "[name" },
        { "[name][name", "Ada[name" },
        { "[[", "[[" },
        { "]]][name]]", "]]]Ada]" },
        { "[]", "[]" },
        { "[unknown]", "[unknown]" },
        { "[unknown][name]", "[unknown]Ada" },
        { "[#65][[#66]]", "A[B]" },
        { "[#0][#xyz]", "[#0][#xyz]" },
        { "[quoted]", "[name]" }, // a value is not expanded again
        { "", "" },
        // Many brackets, as the earlier reading of each "[" took the
        // square of the line's length for.
        { std::string(100000, '[') + "name]", std::string(99999, '[') + "Ada" },
        { repeated("[x", 50000) + "]", repeated("[x", 50000) + "]" },
        { repeated("[x] ", 50000), repeated("[x] ", 50000) },
        { repeated("[name] ", 50000), repeated("Ada ", 50000) },
        { repeated("[", 50000) + repeated("]", 50000),
            repeated("[", 50000) + repeated("]", 50000) },
        { repeated("[[name]", 30000), repeated("[Ada", 30000) },
    };
    for (const auto& c : cases)
        EXPECT_EQ(host.expand(c.text), c.expanded) << c.text.substr(0, 40);
}

TEST_F(ExpandTest, LinesOfManyBracketsExpandAsTheRuleReadOneBracketAtATime)
{
    // Texts of brackets, names and letters in every order.
    const std::string pieces[] = { "[", "]", "name", "x", "#65", "[name]", "quoted", " " };
    std::mt19937 random(49);
    for (int line = 0; line < 2000; ++line) {
        std::string text;
        const int length = 1 + int(random() % 60);
        for (int i = 0; i < length; ++i)
            text += pieces[random() % std::size(pieces)];
        ASSERT_EQ(host.expand(text), expandOneAtATime(host, text)) << text;
    }
}

} // namespace
} // namespace omx::host
