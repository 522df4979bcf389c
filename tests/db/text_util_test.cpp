#include "db/text_util_p.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace omx::db::test
{
namespace
{

TEST(FoldedEquals, AnswersWhatComparingTheFoldedCopyWould)
{
    // Capitals of each folded range, a character folding leaves alone, stray
    // and cut-off UTF-8 bytes.
    const std::vector<std::string> texts = {
        "",
        "Anna",
        "anna",
        "ANNA-Lena",
        "\xC3\x84rger \xC3\x9C" "ber", // Ärger Über
        "\xC3\xA4rger \xC3\xBC" "ber", // ärger über
        "\xCE\xA3\xCE\xBF\xCF\x86\xCE\xAF\xCE\xB1", // Σοφία
        "\xD0\x81\xD0\x96", // ЁЖ
        "\xC4\x80\xC4\xB9", // Latin Extended-A capitals
        "\xC4\xB0stanbul", // a capital folding leaves as it is
        "x\xFFy",
        "cut \xC3",
        "\xE2\x82\xAC 5", // €
    };
    for (const std::string& s : texts) {
        const std::string folded = foldCase(s);
        for (const std::string& other : texts) {
            const std::string want = foldCase(other);
            EXPECT_EQ(foldedEquals(s, want), folded == want) << s << " / " << other;
            EXPECT_EQ(foldedEquals(s, want, true), folded.compare(0, want.size(), want) == 0)
                << s << " / " << other;
        }
        // Every byte prefix, also those that end inside a character.
        for (std::size_t n = 0; n <= folded.size(); ++n) {
            EXPECT_TRUE(foldedEquals(s, folded.substr(0, n), true)) << s << " " << n;
            EXPECT_EQ(foldedEquals(s, folded.substr(0, n)), n == folded.size()) << s << " " << n;
        }
        EXPECT_FALSE(foldedEquals(s, folded + "z", true)) << s;
    }
    EXPECT_TRUE(foldedEquals("\xC3\x84RGER", "\xC3\xA4rger"));
    EXPECT_TRUE(foldedEquals("\xD0\x81\xD0\x96", "\xD1\x91\xD0\xB6"));
    EXPECT_FALSE(foldedEquals("\xC3\xA4rger", "\xC3\x84rger"));
}

} // namespace
} // namespace omx::db::test
