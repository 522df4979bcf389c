// The option grid's lines without a display: names and values, key checks,
// row settings that travel with their lines, and the pick-list rules.

#include "controls/value_list_strings.h"

#include <gtest/gtest.h>

using namespace omx::controls;

namespace omx
{
namespace
{

class RecordingOwner : public TValueListOwner
{
public:
    TKeyOptions options = 0;
    int changing = 0;
    int changed = 0;
    int propChanges = 0;
    TKeyOptions valueListKeyOptions() const override { return options; }
    void valueListChanging() override { ++changing; }
    void valueListChanged() override { ++changed; }
    void itemPropChanged() override { ++propChanges; }
};

// Each line splits at its first '=' only, so later equals signs and line breaks stay in the value.
// A line without '=' is all value with an empty name.
TEST(ValueListLines, NameAndValueSplitAtTheFirstEquals)
{
    struct Case {
        const char* line;
        const char* name;
        const char* value;
    };
    const Case cases[] = {
        { "A=b=c", "A", "b=c" },
        { "Key=", "Key", "" },
        { "=value", "", "value" },
        { "no equals", "", "no equals" },
        { "Sql=SELECT 1\r\nFROM t", "Sql", "SELECT 1\r\nFROM t" },
        { "", "", "" },
    };
    for (const auto& c : cases) {
        // Streaming the line into the failure message names the case that failed, since one loop
        // runs every case.
        EXPECT_EQ(LineName(c.line), c.name) << c.line;
        EXPECT_EQ(LineValue(c.line), c.value) << c.line;
    }
}

// Names are compared without case, including the accented É. The first match wins, so the later
// "font=Courier" is never found by name.
TEST(ValueListLines, IndexOfNameIgnoresCaseAndFindsTheFirst)
{
    TValueListStrings lines;
    lines.SetLines({ "Font=Arial", "Élan=1", "font=Courier" });
    EXPECT_EQ(lines.IndexOfName("FONT"), 0);
    EXPECT_EQ(lines.IndexOfName("éLAN"), 1);
    EXPECT_EQ(lines.IndexOfName("Font "), -1); // names are not trimmed
}

// With no key options, a name containing '=' throws because the line would split at that sign,
// while a duplicate name still passes. Setting keyUnique on the owner makes duplicates invalid.
TEST(ValueListKeys, EqualsSignAlwaysRaisesDuplicatesOnlyUnderKeyUnique)
{
    RecordingOwner owner;
    TValueListStrings lines(&owner);
    lines.SetLines({ "Color=Red" });
    EXPECT_THROW(lines.KeyIsValid("a=b", false), OptionGridError);
    EXPECT_TRUE(lines.KeyIsValid("color", true));

    // The lines read the owner's options at each check, so changing the field takes effect without
    // telling the lines.
    owner.options = keyUnique;
    EXPECT_FALSE(lines.KeyIsValid("color", false));
    // An empty key stays valid even under keyUnique.
    EXPECT_TRUE(lines.KeyIsValid("", true));
    // Add goes through the same check and quotes the name as given, COLOR, not the stored Color.
    try {
        lines.Add("COLOR=Blue");
        FAIL() << "a duplicate key was accepted";
    } catch (const OptionGridError& e) {
        EXPECT_STREQ(e.what(), "A key with the name of \"COLOR\" already exists");
    }
    // A line may keep its own name; it may not take another line's.
    lines.Add("Size=10");
    EXPECT_NO_THROW(lines.Put(0, "Color=Blue"));
    EXPECT_THROW(lines.Put(1, "color=3"), OptionGridError);
    EXPECT_EQ(lines.Lines(), (std::vector<std::string> { "Color=Blue", "Size=10" }));
}

// Each row's settings stay with their line through every reorder. FindItemProp returns null for a
// row that has no settings, while ItemProp creates them.
TEST(ValueListSettings, TravelWithTheirLines)
{
    TValueListStrings lines;
    lines.SetLines({ "A=1", "B=2", "C=3" });
    lines.ItemProp(0).SetKeyDesc("first");
    lines.ItemProp(2).SetKeyDesc("third");

    // After the swap the order is C, B, A, and A's "first" now sits on row 2.
    lines.Exchange(0, 2);
    EXPECT_EQ(lines.FindItemProp(0)->KeyDesc(), "third");
    EXPECT_EQ(lines.FindItemProp(2)->KeyDesc(), "first");

    // Moving row 2 to the top shifts C and B down one, giving A, C, B.
    lines.Move(2, 0); // A back to the top
    EXPECT_EQ(lines.Get(0), "A=1");
    EXPECT_EQ(lines.FindItemProp(0)->KeyDesc(), "first");

    // Sorting descending gives C, B, A. C's "third" lands on row 0, and B, which never had
    // settings, leaves row 1 empty.
    lines.CustomSort([](const std::string& a, const std::string& b) { return a > b; });
    EXPECT_EQ(lines.Lines(), (std::vector<std::string> { "C=3", "B=2", "A=1" }));
    EXPECT_EQ(lines.FindItemProp(0)->KeyDesc(), "third");
    EXPECT_EQ(lines.FindItemProp(1), nullptr);

    // Inserting at 1 gives C, New, B, A, which pushes A's settings from row 2 to row 3.
    lines.Insert(1, "New=");
    EXPECT_EQ(lines.FindItemProp(1), nullptr); // an empty slot opens
    EXPECT_EQ(lines.FindItemProp(3)->KeyDesc(), "first");

    // Deleting row 0 drops C's settings and moves each later row up one, so "first" goes from row
    // 3 to row 2.
    lines.Delete(0);
    EXPECT_EQ(lines.FindItemProp(2)->KeyDesc(), "first");
}

// Assign copies the lines and builds a separate settings object for each row that has one. Rows
// without settings stay without in the copy.
TEST(ValueListSettings, AssignCopiesLinesAndSettingsRowByRow)
{
    TValueListStrings source;
    source.SetLines({ "A=1", "B=2" });
    TItemProp& prop = source.ItemProp(1);
    prop.SetPickList({ "x", "y" });
    prop.SetActive(true);

    TValueListStrings copy;
    copy.Assign(source);
    EXPECT_EQ(copy.Lines(), source.Lines());
    EXPECT_EQ(copy.FindItemProp(0), nullptr);
    ASSERT_NE(copy.FindItemProp(1), nullptr);
    EXPECT_NE(copy.FindItemProp(1), source.FindItemProp(1));
    EXPECT_EQ(copy.FindItemProp(1)->PickList(), prop.PickList());
    // Unlike TItemProp::Assign, which leaves Active alone, the list's Assign carries the flag
    // over.
    EXPECT_TRUE(copy.FindItemProp(1)->Active());
}

// TItemProp::Assign copies mask, length, read-only flag and description but not Active. A
// non-empty pick list turns esSimple into esPickList, and an empty one turns esPickList back into
// esSimple.
TEST(ItemProp, AssignLeavesActiveAndPickListSwitchesTheStyle)
{
    TItemProp source;
    source.SetEditMask("!99;1;_");
    source.SetMaxLength(4);
    source.SetReadOnly(true);
    source.SetKeyDesc("Caption");
    source.SetActive(true);
    TItemProp target;
    target.Assign(source);
    EXPECT_EQ(target.EditMask(), "!99;1;_");
    EXPECT_EQ(target.MaxLength(), 4);
    EXPECT_TRUE(target.ReadOnly());
    EXPECT_EQ(target.KeyDesc(), "Caption");
    EXPECT_FALSE(target.Active());

    TItemProp prop;
    prop.SetPickList({ "a" });
    EXPECT_EQ(prop.EditStyle(), esPickList);
    prop.SetPickList({});
    EXPECT_EQ(prop.EditStyle(), esSimple);
    prop.SetEditStyle(esColor);
    prop.SetPickList({ "a" });
    EXPECT_EQ(prop.EditStyle(), esColor); // only esSimple switches
    prop.SetPickList({});
    EXPECT_EQ(prop.EditStyle(), esColor);
}

// Outside an update, each Add sends one changing and one changed notice. Between BeginUpdate and
// EndUpdate nothing is sent, and EndUpdate then sends a single changed notice with no further
// changing.
TEST(ValueListNotices, UpdatesFoldChangesIntoOneNotice)
{
    RecordingOwner owner;
    TValueListStrings lines(&owner);
    lines.Add("A=1");
    EXPECT_EQ(owner.changing, 1);
    EXPECT_EQ(owner.changed, 1);
    lines.BeginUpdate();
    lines.Add("B=2");
    lines.Add("C=3");
    EXPECT_EQ(owner.changed, 1);
    lines.EndUpdate();
    EXPECT_EQ(owner.changing, 1);
    EXPECT_EQ(owner.changed, 2);
    // Changes to a row's settings reach the owner through itemPropChanged, not the list notices.
    lines.ItemProp(0).SetReadOnly(true);
    EXPECT_EQ(owner.propChanges, 1);
}

// The shown part of an item ends at its first '~'. Text matches an item equal to it, the item's
// shown part, or a middle part such as B in "Both~B~LR". Empty text matches nothing.
TEST(PickItems, ShownPartAndTheItemATextSelects)
{
    EXPECT_EQ(PickShownPart("Left~L"), "Left");
    EXPECT_EQ(PickShownPart("Plain"), "Plain");
    EXPECT_EQ(PickShownPart("~hidden"), "");

    const std::vector<std::string> items { "Left~L", "Right~R", "Both~B~LR", "R" };
    struct Case {
        const char* text;
        int index;
    };
    const Case cases[] = {
        { "", -1 },
        { "R", 3 }, // an equal item comes first
        { "Right", 1 },
        { "Both", 2 },
        { "B", 2 },
        { "LR", -1 }, // the last part does not count
        { "Up", -1 },
    };
    for (const auto& c : cases)
        EXPECT_EQ(FindPickItem(items, c.text), c.index) << c.text;
}

// Each key is appended to the search text. The result is the first item beginning with that text,
// compared without case, or -1 when none does.
TEST(PickItems, TypingSearchRestartsAfterTwoSeconds)
{
    const std::vector<std::string> items { "Left~L", "Right~R", "Rim" };
    PickListSearch search;
    // "r" finds Right at index 1, before Rim; "ri" still does, and only "rim" reaches Rim.
    EXPECT_EQ(search.Type("r", 10000, items), 1);
    EXPECT_EQ(search.Type("i", 10500, items), 1);
    EXPECT_EQ(search.Type("m", 11000, items), 2);
    EXPECT_EQ(search.Text(), "rim");
    // 13001 is 2001 after the last key, past the two-second limit, so the text restarts as "l" and
    // finds Left.
    EXPECT_EQ(search.Type("l", 13001, items), 0);
    EXPECT_EQ(search.Text(), "l");
    // Just 100 later the key joins the text, and no item begins with it.
    EXPECT_EQ(search.Type("x", 13100, items), -1);

    search.Reset();
    // Forty keys one apart stay inside the time limit, so only the length cap stops the text
    // growing, counted in characters so none is cut.
    for (int i = 0; i < 40; ++i)
        search.Type("é", 20000 + i, items);
    EXPECT_EQ(search.Text().size(), 32u * 2); // 32 characters of two bytes
}

} // namespace
} // namespace omx
