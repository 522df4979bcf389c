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
    // Capitals of each folded range (Latin-1, Greek, Cyrillic, Latin
    // Extended-A), one folding leaves alone, stray and cut-off UTF-8 bytes.
    const std::vector<std::string> texts = {
        "",
        "Anna",
        "anna",
        "ANNA-Lena",
        "Ärger Über",
        "ärger über",
        "Σοφία",
        "ЁЖ",
        "ĀĹ",
        "İstanbul",
        "x\xFFy",
        "cut \xC3",
        "€ 5",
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
    EXPECT_TRUE(foldedEquals("ÄRGER", "ärger"));
    EXPECT_TRUE(foldedEquals("ЁЖ", "ёж"));
    EXPECT_FALSE(foldedEquals("ärger", "Ärger"));
}

} // namespace
} // namespace omx::db::test
