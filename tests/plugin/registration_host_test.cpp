// Registration as the host sees it, for both libraries.

#include "tests/host/host_test_support.h"

#include <gtest/gtest.h>

#include <map>

using namespace omx::host;

namespace
{

// Each call builds and loads a separate Host with the test options for design or run time, so the
// lists from two calls never share state.
std::vector<Registration> registrationsOf(bool design)
{
    Host host(omx::test::hostOptions(design));
    host.load();
    return host.registrations();
}

// Searches linearly and returns the first match or nullptr. The pointer is valid only while `list`
// lives.
const Registration* find(const std::vector<Registration>& list, int id)
{
    for (const auto& r : list)
        if (r.id == id)
            return &r;
    return nullptr;
}

} // namespace

// Entries with id 0 are category headers; the other entries are actions. The expected sizes add up
// to 86 actions, and with the 15 headers that gives 101 entries.
TEST(Registration, FifteenCategoriesAndTheirActionsInOrder)
{
    const auto list = registrationsOf(true);
    ASSERT_EQ(list.size(), 101u);
    const std::vector<std::string> names
        = { "Database", "Tables", "Grids", "Navigation", "Add/Modify", "Advanced Add/Modify",
              "Search/Query", "Advanced SQL", "Sort/Index", "Simple Reporting",
              "Advanced Reporting", "Import/Export", "Stored Procedures", "Math", "Misc." };
    const std::vector<int> sizes = { 5, 14, 15, 5, 6, 3, 4, 1, 5, 4, 3, 8, 6, 4, 3 };
    std::vector<std::string> headers;
    std::vector<int> counted;
    // Each action is counted against the most recent header. An action before any header fails at
    // once.
    for (const auto& r : list) {
        if (r.id == 0) {
            headers.push_back(r.name);
            counted.push_back(0);
            EXPECT_EQ(r.hint, "");
            EXPECT_EQ(r.count, 0);
            EXPECT_EQ(r.kinds, (std::vector<std::uint8_t> { 0 }));
        } else {
            ASSERT_FALSE(counted.empty()) << "action before the first header";
            ++counted.back();
        }
    }
    EXPECT_EQ(headers, names);
    EXPECT_EQ(counted, sizes);
    // Entry 1 is the first action under the first header.
    EXPECT_EQ(list[1].id, 200);
    EXPECT_EQ(list[1].name, "omxOpenDatabase");
    EXPECT_EQ(list.back().id, 286);
    EXPECT_EQ(list.back().name, "omxPopupDateSelector");
}

TEST(Registration, EveryIdOnceAnd230Never)
{
    const auto list = registrationsOf(false);
    std::map<int, int> seen;
    for (const auto& r : list)
        if (r.id != 0)
            ++seen[r.id];
    // The size is checked before the loop because `seen[id]` in the loop inserts a zero entry for
    // every missing id. Ids 200 to 286 are 87 numbers, and leaving out 230 gives 86.
    EXPECT_EQ(seen.size(), 86u);
    for (int id = 200; id <= 286; ++id)
        EXPECT_EQ(seen[id], id == 230 ? 0 : 1) << id;
}

TEST(Registration, ParameterKinds)
{
    const auto list = registrationsOf(false);
    using K = std::vector<std::uint8_t>;
    // Each vector holds one kind per parameter, and the check below requires `count` to equal its
    // length.
    const std::map<int, K> expected = {
        { 200, { 1, 1 } }, // omxOpenDatabase
        { 282, { 1, 5, 1 } }, // omxPreviewReport: report file
        { 283, { 1, 5, 1 } }, // omxPrintReport
        { 280, { 1, 1, 5 } }, // omxSetGridBackground: picture file
        { 216, { 1, 1, 8 } }, // omxShowGrid: host object
        { 225, { 1, 1, 3 } }, // omxGotoRecord: number
        { 281, { 1, 1, 6, 6 } }, // omxGetGridClientInfo: two variables
        { 247, { 1, 1, 1, 6, 1 } }, // omxFieldToVar: variable, then options
        { 213, { 1, 1, 1, 1, 1, 1 } },
        { 286, { 1, 6 } },
    };
    for (const auto& [id, kinds] : expected) {
        const Registration* r = find(list, id);
        ASSERT_NE(r, nullptr) << id;
        EXPECT_EQ(r->kinds, kinds) << r->name;
        EXPECT_EQ(r->count, static_cast<int>(kinds.size())) << r->name;
    }
    // Every result variable is declared as a variable: the actions whose
    // names start with omxGet, plus the existence tests and aggregates.
    for (const auto& r : list) {
        // Comparing `rfind(..., 0)` with 0 tests whether the name starts with "omxGet".
        const bool getter = r.name.rfind("omxGet", 0) == 0 || r.name == "omxTableExists"
            || r.name == "omxFieldExists" || r.name == "omxSum" || r.name == "omxMin"
            || r.name == "omxMax" || r.name == "omxAvg";
        if (getter) {
            EXPECT_EQ(r.kinds.back(), 6) << r.name;
        }
    }
}

// Design and run-time loads must list the same entries in the same order, differing only in their
// hints. Headers have empty hints in both.
TEST(Registration, DesignTimeHintsAndEmptyRunTimeHints)
{
    const auto design = registrationsOf(true);
    const auto runtime = registrationsOf(false);
    ASSERT_EQ(design.size(), runtime.size());
    for (std::size_t i = 0; i < design.size(); ++i) {
        EXPECT_EQ(design[i].id, runtime[i].id);
        EXPECT_EQ(design[i].name, runtime[i].name);
        EXPECT_EQ(design[i].kinds, runtime[i].kinds);
        EXPECT_EQ(runtime[i].hint, "") << runtime[i].name;
        if (design[i].id != 0) {
            EXPECT_NE(design[i].hint, "") << design[i].name;
        }
    }
    EXPECT_EQ(find(design, 211)->hint,
        "Turn the display of database error messages on or off. The most recent error is "
        "also stored in the global [omxError] variable.");
    // The expected text, including its trailing space, must match exactly.
    EXPECT_EQ(find(design, 285)->hint,
        "Compress a Microsoft Access (MDB,ACCDB) database and remove space occupied by "
        "deleted records. ");
}
