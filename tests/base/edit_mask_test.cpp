// Edit masks: shown texts, validation and the values they give back.

#include "base/edit_mask.h"

#include <gtest/gtest.h>

namespace omx
{
namespace
{

TEST(EditMask, FormatValidateAndRead)
{
    const FormatSettings fs = FormatSettings::fixed();
    struct Case {
        const char* mask;
        const char* value; // field value
        const char* shown; // FormatText
        int invalidAt; // InvalidPosition of the shown text
        const char* back; // ValueOf the shown text
    } cases[] = {
        { "", "anything", "anything", -1, "anything" },
        { "!99/99/0000;1;_", "12/31/1999", "12/31/1999", -1, "12/31/1999" },
        { "!99/99/0000;0;_", "12311999", "12/31/1999", -1, "12311999" },
        { "00000;1;_", "123", "123__", 3, "123" }, // required digits missing
        { ">LL<ll;1;_", "abCD", "ABcd", -1, "ABcd" },
        { "LL;1;_", "a1", "a1", 1, "a1" }, // a digit where a letter must be
        { "(000) 000-0000;0;*", "5551234567", "(555) 123-4567", -1, "5551234567" },
        { "\\A00;1;_", "A12", "A12", -1, "A12" }, // escaped literal
        { "#99;1;_", "-5", "-5_", -1, "-5" }, { "90:00;1;_", "09:30", "09:30", -1, "09:30" },
        { "90:00;1;_", "1", "1_:__", 1, "1 :" }, // the locale's time separator stays
    };
    for (const auto& c : cases) {
        const EditMask m(c.mask, fs);
        const std::string shown = m.FormatText(c.value);
        EXPECT_EQ(shown, c.shown) << c.mask;
        EXPECT_EQ(m.InvalidPosition(shown), c.invalidAt) << c.mask;
        EXPECT_EQ(m.ValueOf(shown), c.back) << c.mask;
    }
}

TEST(EditMask, SectionsAndSeparators)
{
    FormatSettings fs = FormatSettings::fixed();
    fs.DateSeparator = '.';
    const EditMask m("99/99;0;#", fs);
    EXPECT_FALSE(m.saveLiterals());
    EXPECT_EQ(m.blank(), '#');
    EXPECT_EQ(m.FormatText("3"), "3#.##") << "the date separator of the locale";
    EXPECT_TRUE(EditMask("", fs).empty());
    EXPECT_TRUE(EditMask("0;1;_", fs).saveLiterals());
}

TEST(EditMask, TypingAtAPosition)
{
    const EditMask m(">L0\\-l;1;_", FormatSettings::fixed());
    ASSERT_EQ(m.length(), 4);
    struct Case {
        int position;
        char typed;
        char becomes; // 0: refused
    } cases[] = {
        { 0, 'a', 'A' }, // upper case from the start
        { 0, '1', 0 }, // a letter is required
        { 1, '7', '7' }, { 1, 'x', 0 }, // a digit
        { 2, '-', 0 }, // a literal takes nothing typed
        { 3, 'q', 'Q' }, { 4, 'a', 0 }, { -1, 'a', 0 }, // outside the mask
    };
    for (const Case& c : cases)
        EXPECT_EQ(m.Typed(c.position, c.typed), c.becomes) << c.position << c.typed;
    EXPECT_TRUE(m.IsLiteral(2));
    EXPECT_FALSE(m.IsLiteral(1));
    EXPECT_FALSE(m.IsLiteral(9));
}

} // namespace
} // namespace omx
