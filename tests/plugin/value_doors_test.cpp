// Doors found by the code, not by hand: every total of a record's numbers
// and every writer and reader of a record's values, found by searching the
// source tree, goes through its one contract (the exact arithmetic of
// base/exact_decimal, the one list of fields of db::isDataValueType and
// TADOTableForm::RecordTextFields). A new door that goes round the
// contract fails here, naming its file.

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <map>
#include <regex>
#include <set>
#include <sstream>
#include <string>

namespace omx
{
namespace
{

namespace fs = std::filesystem;

std::string readText(const fs::path& path)
{
    std::ifstream in(path, std::ios::binary);
    std::ostringstream s;
    s << in.rdbuf();
    return s.str();
}

// The core's C++ files (relative path, text) whose text matches `door`.
std::map<std::string, std::string> filesMatching(const std::regex& door)
{
    std::map<std::string, std::string> found;
    const fs::path source(OMBREXA_SOURCE_DIR);
    for (const char* dir : { "base", "db", "plugin", "report", "controls" })
        for (const auto& e : fs::recursive_directory_iterator(source / dir)) {
            const auto ext = e.path().extension();
            if (ext != ".cpp" && ext != ".h")
                continue;
            std::string text = readText(e.path());
            if (std::regex_search(text, door))
                found.emplace(fs::relative(e.path(), source).string(), std::move(text));
        }
    return found;
}

// Every total of numbers (the aggregate actions, the report's SUM, AVG,
// MIN and MAX, a database's SUM asked for them) is computed where the
// exact arithmetic is at hand, and its average is that arithmetic's; no
// file but base/exact_decimal does decimal digit arithmetic of its own.
TEST(ValueDoors, EveryTotalGoesThroughTheExactArithmetic)
{
    const std::regex totals(R"("(SUM|AVG|TOTAL)\(|"AVG"|AggregateKind::Avg|\bfnAvg\b)");
    const auto found = filesMatching(totals);
    const std::set<std::string> expected { "plugin/core/database/table_data.cpp",
        "report/expr/function_library.cpp" };
    std::set<std::string> names;
    for (const auto& [file, text] : found) {
        names.insert(file);
        EXPECT_NE(text.find("#include \"base/exact_decimal.h\""), std::string::npos)
            << file << " totals numbers without the exact arithmetic";
        EXPECT_NE(text.find(".average("), std::string::npos)
            << file << " averages numbers without ExactDecimal::average";
    }
    EXPECT_EQ(names, expected) << "a door was added or lost: check it, then list it";

    const std::regex ownDigits(
        R"(class\s+ExactDecimal\b|\b(add|subtract|compare)Digits\s*\(|carry\s*=\s*\w+\s*/\s*10)");
    for (const auto& [file, text] : filesMatching(ownDigits))
        EXPECT_EQ(file.rfind("base/exact_decimal.", 0), 0u)
            << file << " does decimal digit arithmetic of its own";
}

// Every writer of a record's values (record texts, CSV rows, the grid's
// exports) and every reader that maps values by their place takes its
// fields from the one list: RecordTextFields in the table object, over
// db::isDataValueType, which the grid's exports take too. No door keeps a
// list of field types or a choice of columns of its own.
TEST(ValueDoors, EveryWriterAndReaderOfRecordValuesTakesTheSameFields)
{
    const std::regex doors(
        R"(\b(RecordToText|TextToRecord|ExportCSV|ImportCSV|buildColumns)\s*\()");
    // How each door chooses its fields.
    const std::map<std::string, std::string> chooses {
        { "plugin/core/database/table_data.cpp", "RecordTextFields(" },
        { "plugin/core/database/table_csv_transfer.cpp", "RecordTextFields(" },
        { "controls/db_export.cpp", "IsExportableFieldType(" },
        // Declarations and the actions' routes, which choose nothing.
        { "plugin/core/database/ado_table_form.h", "" },
        { "plugin/core/action_routes.cpp", "" },
        { "controls/db_export.h", "" },
    };
    for (const auto& [file, text] : filesMatching(doors)) {
        const auto how = chooses.find(file);
        if (how == chooses.end()) {
            ADD_FAILURE() << file << " writes or reads record values but is not listed";
            continue;
        }
        if (!how->second.empty()) {
            EXPECT_NE(text.find(how->second), std::string::npos)
                << file << " chooses its fields without " << how->second;
        }
    }
    // A choice of fields by kind and visibility made anywhere but in the
    // one list.
    const std::regex ownChoice(R"(IsDataField\([^;{]*visible|visible[^;{]*IsDataField\()");
    const std::regex typeList(R"(FieldType::TypedBinary[^;]*FieldType::Cursor[^;]*FieldType::ADT)");
    for (const auto& [file, text] : filesMatching(ownChoice)) {
        // The list itself, and the field names omxGetFieldNames lists.
        std::smatch m;
        std::string rest = text;
        int uses = 0;
        while (std::regex_search(rest, m, ownChoice)) {
            ++uses;
            rest = m.suffix();
        }
        EXPECT_EQ(file, "plugin/core/database/table_data.cpp") << file;
        EXPECT_LE(uses, 2) << file << " chooses record fields of its own";
    }
    for (const auto& [file, text] : filesMatching(typeList))
        EXPECT_TRUE(file == "db/field.cpp" || file == "controls/vel_grid_model.cpp")
            << file << " keeps a list of value types of its own";
}

} // namespace
} // namespace omx
