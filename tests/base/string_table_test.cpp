/*
 * Checks that a known id loads its text and reports present, while an unknown id gives empty text
 * and reports absent.
 */
#include "base/string_table.h"

#include <gtest/gtest.h>

TEST(StringTable, KnownAndUnknownIds)
{
    EXPECT_EQ(omx::LoadStr(106), "This feature requires Tessary %s or higher.");
    EXPECT_TRUE(omx::HasStr(106));
    EXPECT_EQ(omx::LoadStr(999999), "");
    EXPECT_FALSE(omx::HasStr(999999));
}
