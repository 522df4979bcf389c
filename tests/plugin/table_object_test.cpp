// The table object on real SQLite files: record variables after moves,
// the read-back of edited variables (auto-edit), saving and cancelling,
// defaults of new records, subroutines and closing.

#include "table_fixture.h"

#include "db/connection.h"
#include "db/dataset.h"

namespace omx
{
namespace
{

class TableObject : public test::TableTest
{
};

TEST_F(TableObject, MovesPublishPositionStateAndFields)
{
    auto& db = openChinook();
    auto& t = openTable(db, "Artist");
    EXPECT_EQ(var("Music.Artist.$RecNum"), "1");
    EXPECT_EQ(var("Music.Artist.$RecCount"), "275");
    EXPECT_EQ(var("Music.Artist.$State"), "Browse");
    EXPECT_EQ(var("Music.Artist.Name"), "AC/DC");
    EXPECT_EQ(var("Music.Artist.ArtistId"), "1");
    t.Next();
    EXPECT_EQ(var("Music.Artist.$RecNum"), "2");
    EXPECT_EQ(var("Music.Artist.Name"), "Accept");
    t.Last();
    EXPECT_EQ(var("Music.Artist.$RecNum"), "275");
    t.Prior();
    EXPECT_EQ(var("Music.Artist.$RecNum"), "274");
    t.First();
    EXPECT_EQ(var("Music.Artist.Name"), "AC/DC");
    for (const auto& [text, expected] :
        std::vector<std::pair<std::string, std::string>> { { "3", "3" }, { "0", "1" },
            { "-5", "1" }, { "abc", "1" }, { "9999", "275" }, { " 10 ", "10" } }) {
        t.GotoRecord(text);
        EXPECT_EQ(var("Music.Artist.$RecNum"), expected) << text;
    }
    EXPECT_EQ(lastError(), "");
}

TEST_F(TableObject, ChangedVariableIsWrittenBeforeTheMove)
{
    auto& db = openChinook();
    auto& t = openTable(db, "Artist");
    setVar("Music.Artist.Name", "AC-DC");
    t.Next();
    EXPECT_EQ(var("Music.Artist.Name"), "Accept");
    EXPECT_EQ(
        db.connection().scalar("SELECT Name FROM Artist WHERE ArtistId = 1").asText(), "AC-DC");
    EXPECT_EQ(lastError(), "");
}

} // namespace
} // namespace omx
