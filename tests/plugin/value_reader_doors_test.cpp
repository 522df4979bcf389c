// Every door by which a text becomes a data value goes through the data
// reader (base/data_text.h, through FieldValueFromText and its kin in
// plugin/core/database/table_field_text.h). The source tree is searched for
// every call of the older, more lenient readers (TryStrToInt with its
// hexadecimal, the option words of TextToBoolean and IsTrueText, the
// locale readers TryStrToDate/TryStrToTime/TryStrToDateTime/TryStrToFloat,
// the ISO reader of db/value.cpp) and of the C library's and Qt's text to
// number conversions; each call must be one listed here, with what it reads
// (an option text, a server's own text, a report expression...). A new call,
// or one more in a listed file, fails the test until it is routed through
// the data reader or listed with its reason.

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <map>
#include <regex>
#include <set>
#include <sstream>
#include <string>
#include <utility>

namespace
{

namespace fs = std::filesystem;

struct Door {
    const char* file;
    const char* reader;
    int calls;
    const char* reads; // what the calls read: why no data value passes there
};

// The readers' own modules define and combine them: not searched.
const std::set<std::string> kReaderModules = {
    "base/number_format.cpp",
    "base/number_format.h",
    "base/date_format.cpp",
    "base/date_format.h",
    "base/option_text.cpp",
    "base/option_text.h",
    "base/data_text.cpp",
    "base/data_text.h",
    "db/value.cpp",
    "db/value.h",
    "db/field_convert_p.h",
};

const Door kDoors[] = {
    { "action_editor/action_wizard_form.cpp", "IsTrueText", 5, "option texts of the editor" },
    { "action_editor/action_wizard_form.cpp", "TryStrToInt", 2, "option texts of the editor" },
    { "action_editor/prop_edit_frame.cpp", "IsTrueText", 1, "option texts of the editor" },
    { "action_editor/prop_edit_frame.cpp", "TryStrToInt", 1, "option texts of the editor" },
    { "action_editor/radio_group_frame.cpp", "IsTrueText", 1, "option texts of the editor" },
    { "base/byte_stream.cpp", "stoul", 1, "the umask in /proc/self/status" },
    { "base/open_descriptors.cpp", "strtol", 1, "descriptor numbers of /proc/self/fd" },
    { "base/color.cpp", "TryStrToInt", 1, "colour option texts ($BBGGRR)" },
    { "base/settings_store.cpp", "TryStrToInt", 1, "the program's own settings file" },
    { "base/variant.cpp", "TryStrToDateTime", 1, "report expression values" },
    { "base/variant.cpp", "TryStrToFloat", 4, "report expression values" },
    { "base/variant.cpp", "TryStrToInt", 1, "report expression values" },
    { "controls/db_date_picker.cpp", "TryStrToDate", 1,
        "the picker's typed parts, put together as m/d/yyyy numbers" },
    { "controls/db_date_picker.cpp", "toInt", 3, "the digits of a pasted ISO date" },
    { "db/connection_string.cpp", "from_chars", 1, "connection string numbers" },
    { "db/declared_type.cpp", "strtol", 2, "sizes in a column's declared type" },
    { "db/field.cpp", "parseBooleanText", 4, "the servers' own Boolean texts" },
    { "db/field.cpp", "parseIsoDateTimeExact", 2, "the servers' own date texts" },
    { "db/odbc_backend.cpp", "TryStrToInt", 1, "a connection string's time-out" },
    { "db/odbc_backend.cpp", "atoi", 1, "a server's array bound" },
    { "db/odbc_backend.cpp", "parseIsoDateTimeExact", 1,
        "the servers' own date texts of procedure outputs" },
    { "db/odbc_params.cpp", "stoull", 1, "an unsigned value's digits, already read" },
    { "db/odbc_result.cpp", "parseIsoDateTimeExact", 1, "the servers' own date texts" },
    { "designer/core/designer_settings.cpp", "StrToIntDef", 1, "the designer's settings" },
    { "gui/spin_edit.cpp", "TryStrToFloat", 2, "a spin box's own number" },
    { "gui/spin_edit.cpp", "from_chars", 1, "a spin box's own number" },
    { "host/host_core.cpp", "from_chars", 1, "the host's numbered queries" },
    { "host/host_core.cpp", "strtoll", 1, "the host's numbered queries" },
    { "host/script.cpp", "from_chars", 2, "numbers of the script language" },
    { "plugin/core/action_routes.cpp", "IsTrueText", 3, "yes/no option words of actions" },
    { "plugin/core/database/ado_form_procs.cpp", "StrToIntDef", 1, "a parameter's size" },
    { "plugin/core/database/ado_table_form.cpp", "TryStrToInt", 1,
        "the record number of omxGotoRecord" },
    { "plugin/core/database/field_definition_text.cpp", "stoi", 1, "sizes in field definitions" },
    { "plugin/core/database/table_data.cpp", "TryStrToFloat", 1,
        "a schema's SQL default in the C form" },
    { "plugin/core/host_helpers.cpp", "atoi", 2, "width and precision of a format" },
    { "plugin/core/host_helpers.cpp", "from_chars", 1, "a measure option text" },
    { "plugin/core/prop_utils.cpp", "IsTrueText", 1, "yes/no field properties" },
    { "plugin/ui/database/report_runner.cpp", "IsTrueText", 1, "report options" },
    { "plugin/ui/database/report_runner.cpp", "TryStrToInt", 2, "report options" },
    { "plugin/ui/database/table_grid_actions.cpp", "IsTrueText", 8, "grid options" },
    { "plugin/ui/database/table_grid_actions.cpp", "TryStrToInt", 5, "grid options" },
    { "plugin/ui/popups.cpp", "TryStrToInt", 1, "popup options" },
    { "plugin/ui/popups.cpp", "TryTextToDate", 1, "the date selector's InitialDate option" },
    { "plugin/ui/ui_action_routes.cpp", "strtol", 1, "a script line number" },
    { "report/expr/expr_parser.cpp", "TryStrToDate", 2, "report expressions" },
    { "report/expr/expr_parser.cpp", "TryStrToFloat", 1, "report expressions" },
    { "report/expr/expr_parser.cpp", "TryStrToTime", 2, "report expressions" },
    { "report/expr/function_library.cpp", "StrToFloat", 2, "report expressions" },
    { "report/expr/function_library.cpp", "from_chars", 1, "an exact total's own C text" },
    { "report/expr/report_expressions.cpp", "TryStrToFloat", 1, "report expressions" },
    { "report/prepared_pages.cpp", "stoi", 1, "numbers inside prepared pages" },
};

std::string readText(const fs::path& p)
{
    std::ifstream in(p, std::ios::binary);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
}

using Calls = std::map<std::pair<std::string, std::string>, int>;

// The calls of the lenient readers in the source tree, by file and reader;
// comment lines are not code.
Calls lenientCalls(const fs::path& source)
{
    static const std::regex reader(
        R"(\b(TryStrToInt|StrToIntDef|TryStrToFloat|StrToFloat|TryStrToDate|TryStrToTime|)"
        R"(TryStrToDateTime|TryTextToDate|TextToBoolean|IsTrueText|IsFalseText|)"
        R"(parseIsoDateTimeExact|parseIsoDateTime|parseBooleanText|stoi|stol|stoll|stoul|)"
        R"(stoull|stod|stof|strtol|strtoll|strtoul|strtoull|strtod|atoi|atof|atol|)"
        R"(from_chars)\s*\()");
    // Qt's text to number conversions, in the layers that hold field values.
    static const std::regex qtReader(R"(\.(toInt|toLongLong|toULongLong|toUInt|toDouble)\()");
    Calls calls;
    for (const char* dir : { "base", "db", "plugin", "controls", "gui", "report", "host",
             "designer", "action_editor", "imaging" })
        for (const auto& e : fs::recursive_directory_iterator(source / dir)) {
            const auto ext = e.path().extension();
            if (ext != ".cpp" && ext != ".h")
                continue;
            const std::string file = fs::relative(e.path(), source).generic_string();
            if (kReaderModules.count(file))
                continue;
            const bool dataLayer = file.rfind("plugin/", 0) == 0 || file.rfind("controls/", 0) == 0;
            std::istringstream lines(readText(e.path()));
            for (std::string line; std::getline(lines, line);) {
                const auto first = line.find_first_not_of(" \t");
                if (first != std::string::npos && line.compare(first, 2, "//") == 0)
                    continue;
                for (std::sregex_iterator it(line.begin(), line.end(), reader), end; it != end;
                     ++it)
                    ++calls[{ file, (*it)[1].str() }];
                if (dataLayer)
                    for (std::sregex_iterator it(line.begin(), line.end(), qtReader), end;
                         it != end; ++it)
                        ++calls[{ file, (*it)[1].str() }];
            }
        }
    return calls;
}

TEST(ValueReaderDoors, EveryTextToValueDoorIsTheDataReaderOrAListedOptionReader)
{
    const Calls found = lenientCalls(fs::path(OMBREXA_SOURCE_DIR));
    Calls listed;
    for (const Door& d : kDoors)
        listed[{ d.file, d.reader }] = d.calls;
    for (const auto& [where, count] : found) {
        const auto it = listed.find(where);
        EXPECT_TRUE(it != listed.end() && it->second == count)
            << where.first << " calls " << where.second << " " << count
            << " time(s): route a data value through FieldValueFromText (or the readers of "
               "base/data_text.h), or list the call here with what it reads";
    }
    for (const auto& [where, count] : listed)
        EXPECT_TRUE(found.count(where))
            << where.first << " no longer calls " << where.second << ": drop it from the list";
}

// The data paths reach the reader: each file that turns a text into a
// field's value calls one of its doors.
TEST(ValueReaderDoors, TheDataPathsCallTheDataReader)
{
    const fs::path source(OMBREXA_SOURCE_DIR);
    static const std::regex door(
        R"(\b(FieldValueFromText|FieldValueFromShownText|VariableValue|NumberVariableValue|)"
        R"(SetFieldText|ReadDataInteger|ReadDataFloat|ReadDataNumber|ReadDataBoolean|)"
        R"(ReadDataDateTime)\s*\()");
    const std::pair<const char*, const char*> paths[] = {
        { "plugin/core/database/table_record_vars.cpp", "record variables" },
        { "plugin/core/database/ado_table_form.cpp", "variables after a refused save, defaults" },
        { "plugin/core/database/table_data.cpp", "omxVarToRecord, replacing values" },
        { "plugin/core/database/table_csv_transfer.cpp", "CSV import, the server's bulk copy" },
        { "plugin/core/database/ado_form_procs.cpp", "stored procedure parameters" },
        { "plugin/ui/database/table_grid_window.cpp", "grid cells" },
        { "plugin/ui/popups.cpp", "located keys of the popup lists" },
        { "db/field.cpp", "setAsString" },
    };
    for (const auto& [file, what] : paths)
        EXPECT_TRUE(std::regex_search(readText(source / file), door))
            << file << " (" << what << ") reads no value through the data reader";
}

} // namespace
