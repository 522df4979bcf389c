/*
 * Holds the report engine's text helpers: it recognizes connection strings and builds them for
 * data files, picks tokens from a list, writes hex words, creates unique temporary files, fits a
 * size into a box, and holds the preview's UI labels and date-word patterns.
 * ConnectionStringForFile finds the file's extension in a table of builders, which quote the name
 * or its folder with connectionValue. Temporary names come from the packed local date and time
 * plus a process-wide counter, written as eight hex digits. The labels live in one static array
 * that every caller shares, filled from the defaults on first use.
 */
#include "report/text_utils.h"

#include "base/rounding.h"
#include "base/temp_files.h"
#include "base/text.h"
#include "db/connection_string.h"

#include <cerrno>
#include <climits>
#include <ctime>
#include <fcntl.h>
#include <filesystem>
#include <unistd.h>

namespace omx::report
{
namespace
{

// A text counts as a connection string when any of these keys occurs anywhere in its upper-cased
// form, including inside a longer word.
constexpr std::string_view kConnectionKeys[] = {
    "DRIVER=",
    "PROVIDER=",
    "FILE NAME=",
    "DSN=",
    "SOURCE=",
    "DRIVERID=",
    "DBQ=",
    "SOURCETYPE=",
    "SOURCEDB=",
    "UID=",
    "PWD=",
    "USER ID=",
    "PASSWORD=",
    "SYSTEMDB=",
    "SERVER=",
    "DATABASE=",
    "NETWORK=",
    "ADDRESS=",
    "CONNECTSTRING=",
    "SYSTEM=",
    "CATALOG=",
};

// A file name or folder as a connection-string value: unchanged unless it
// holds characters that would end or confuse the pair.
std::string connectionValue(const std::string& value)
{
    return db::quoteConnectionValue(value);
}

// Keeps the trailing slash, so "/data/t.dbf" gives "/data/"; a name without a slash gives an empty
// folder.
std::string folderOf(const std::string& fileName)
{
    const auto slash = fileName.find_last_of('/');
    return slash == std::string::npos ? std::string() : fileName.substr(0, slash + 1);
}

std::string jet(const std::string& source)
{
    return "Provider=Microsoft.Jet.OLEDB.4.0;Data Source=" + connectionValue(source) + ";";
}

std::string jetMdb(const std::string& f)
{
    return jet(f);
}
std::string aceAccdb(const std::string& f)
{
    return "Provider=Microsoft.ACE.OLEDB.12.0;Data Source=" + connectionValue(f) + ";";
}
std::string fileName(const std::string& f)
{
    return "FILE NAME=" + connectionValue(f);
}
std::string dbase(const std::string& f)
{
    return jet(folderOf(f)) + "Extended Properties=dBase IV;Persist Security Info=False;";
}
std::string paradox(const std::string& f)
{
    return jet(folderOf(f)) + "Extended Properties=Paradox 5.x;";
}
std::string excel(const std::string& f)
{
    return jet(f) + "Extended Properties=\"Excel 8.0;HDR=Yes;\";";
}
std::string text(const std::string& f)
{
    return jet(folderOf(f)) + "Extended Properties=\"text;HDR=Yes;FMT=Delimited;\";";
}
std::string sqlite(const std::string& f)
{
    return "Data Source=" + connectionValue(f) + ";";
}

// ".db" was the Paradox table extension; today it is mostly SQLite, so the
// file's own header decides.
std::string dbFile(const std::string& f)
{
    return db::hasSqliteHeader(f) ? sqlite(f) : paradox(f);
}

struct ExtensionRule {
    std::string_view extension;
    std::string (*build)(const std::string&);
};

// Searched in order and compared exactly with fileExtension's result; an extension not listed
// gives an empty connection string.
constexpr ExtensionRule kExtensionRules[] = {
    { ".mdb", jetMdb },
    { ".accdb", aceAccdb },
    { ".udl", fileName },
    { ".dsn", fileName },
    { ".dbf", dbase },
    { ".db", dbFile },
    { ".xls", excel },
    { ".xlr", excel },
    { ".asc", text },
    { ".csv", text },
    { ".tab", text },
    { ".txt", text },
    { ".sqlite", sqlite },
    { ".sqlite3", sqlite },
    { ".db3", sqlite },
};

// The MS-DOS packed date and time of now: date in the high word (years since
// 1980, month, day), time in the low word (hours, minutes, seconds / 2).
std::uint32_t dosDateTimeNow()
{
    const std::time_t now = std::time(nullptr);
    std::tm t {};
    localtime_r(&now, &t);
    const auto date
        = static_cast<std::uint32_t>(((t.tm_year - 80) << 9) | ((t.tm_mon + 1) << 5) | t.tm_mday);
    // For example, 14:30:46 packs as (14 << 11) | (30 << 5) | 23 = 0x73D7; the seconds lose their
    // lowest bit.
    const auto time
        = static_cast<std::uint32_t>((t.tm_hour << 11) | (t.tm_min << 5) | (t.tm_sec / 2));
    return (date << 16) | (time & 0xFFFF);
}

// One counter for the whole process, advanced by each attempt of CreateUniqueTempFile, so names
// made within the same two seconds still differ.
int& tempCounter()
{
    static int counter = 0;
    return counter;
}

const char* const kDefaultLabels[kReportUiLabelCount] = {
    "Report Preview",
    "Print",
    "Zoom",
    "First",
    "Previous",
    "Next",
    "Last",
    "Close",
    "Fit Page",
    "Fit Width",
    "Facing Pages",
    "Page",
    "Preparing Report",
    "Cancel",
    "Performing First Pass",
    "Performing Final Pass",
    "Page %p of %t",
    "Printing Report",
};

// Index for index in the order of kDefaultLabels, so ReportUiLabelKey(i) names the label
// ReportUiLabels()[i].
constexpr std::string_view kLabelKeys[kReportUiLabelCount] = {
    "Title",
    "Print",
    "Zoom",
    "First",
    "Previous",
    "Next",
    "Last",
    "Close",
    "FitPage",
    "FitWidth",
    "FacingPages",
    "Page",
    "PreparingReport",
    "Cancel",
    "PerformingFirstPass",
    "PerformingFinalPass",
    "PageXOfY",
    "PrintingReport",
};

ReportUiLabelArray defaultLabels()
{
    ReportUiLabelArray labels;
    for (int i = 0; i < kReportUiLabelCount; ++i)
        labels[i] = kDefaultLabels[i];
    return labels;
}

bool isPickSeparator(char c)
{
    return c == ' ' || c == ',' || c == ';';
}

} // namespace

bool IsConnectionString(std::string_view text)
{
    // Blanks between a key and its "=" ("PWD = secret") leave it a key, as
    // the connection-string reader takes it.
    std::string upper;
    // Example: "pwd = x" becomes "PWD= X", which holds the key "PWD="; blanks after the "=" stay.
    for (char c : upperCase(text)) {
        if (c == '=')
            while (!upper.empty() && (upper.back() == ' ' || upper.back() == '\t'))
                upper.pop_back();
        upper += c;
    }
    for (auto key : kConnectionKeys)
        if (upper.find(key) != std::string::npos)
            return true;
    return false;
}

std::string ConnectionStringForFile(const std::string& fileName)
{
    const std::string ext = fileExtension(fileName);
    for (const auto& rule : kExtensionRules)
        if (rule.extension == ext)
            return rule.build(fileName);
    return {};
}

// Returns the 1-based index-th token of text split at blanks, commas and semicolons; double quotes
// are dropped and keep separators inside a token, and runs of separators make no empty tokens.
// Example: index 2 of a, "b c";d is b c, since the blank after the comma ends no token. An index
// below 1, too few tokens or an empty token gives fallback.
std::string PickToken(std::string_view text, int index, std::string_view fallback)
{
    if (index < 1)
        return std::string(fallback);
    int count = 0;
    std::string token;
    bool inToken = false;
    bool quoted = false;
    // Counts the current token only if one has begun, and is true once the wanted token is
    // complete; otherwise it clears the token for the next one.
    auto finish = [&]() {
        if (inToken && ++count == index)
            return true;
        token.clear();
        inToken = false;
        return false;
    };
    for (char c : text) {
        if (c == '"') {
            quoted = !quoted;
            inToken = true;
        } else if (!quoted && isPickSeparator(c)) {
            if (finish())
                break;
        } else {
            token += c;
            inToken = true;
        }
    }
    // The last token has no separator after it, so it is finished here.
    if (count != index && !finish())
        return std::string(fallback);
    return token.empty() ? std::string(fallback) : token;
}

std::string HexWord(std::uint16_t value)
{
    return hexText(value, 4);
}

// High word first: 0x12345678 gives HexWord(0x1234) followed by HexWord(0x5678).
std::string HexLongWord(std::uint32_t value)
{
    return HexWord(static_cast<std::uint16_t>(value >> 16))
        + HexWord(static_cast<std::uint16_t>(value & 0xFFFF));
}

bool CreateUniqueTempFile(std::string_view extension, std::string& fileName)
{
    std::string folder = tempRoot().string();
    if (folder.empty() || folder.back() != '/')
        folder += '/';
    int& counter = tempCounter();
    if (counter > 0x3FFFFFFE)
        counter = 0;
    while (counter < INT_MAX) {
        const std::uint32_t value = dosDateTimeNow() + static_cast<std::uint32_t>(counter);
        ++counter;
        fileName = folder + HexLongWord(value) + "." + std::string(extension);
        // O_EXCL makes checking and creating one step, so a name made by another process is never
        // reused; the empty file is left in place, and fileName keeps the last name tried even on
        // failure.
        const int fd = ::open(fileName.c_str(), O_RDWR | O_CREAT | O_EXCL | O_CLOEXEC, 0600);
        if (fd >= 0) {
            ::close(fd);
            return true;
        }
        // Only a name that is taken is worth another try; a folder that
        // cannot be written would otherwise keep us here for 2^31 attempts.
        if (errno != EEXIST)
            return false;
    }
    return false;
}

void FitSizeInBox(int maxWidth, int maxHeight, int& width, int& height)
{
    if (width <= maxWidth && height <= maxHeight)
        return;
    // A zero or negative side has no ratio, so each side is only capped by its maximum.
    if (width <= 0 || height <= 0) {
        width = IntMin(width, maxWidth);
        height = IntMin(height, maxHeight);
        return;
    }
    // Shrinks the width one unit at a time, deriving the height from the original ratio, until
    // both fit or the width is 1. Example: 400 by 200 in a 100 by 100 box has ratio 2; the width
    // falls to 100, where the height is 50.
    const double ratio = static_cast<double>(width) / height;
    auto scaledHeight = [ratio](int w) { return static_cast<int>(Round(w / ratio)); };
    while (width > 1 && (width > maxWidth || scaledHeight(width) > maxHeight))
        --width;
    height = scaledHeight(width);
}

ReportUiLabelArray& ReportUiLabels()
{
    // Built from the defaults on the first call; every caller shares and may change this one
    // array, and ResetReportUiLabels restores it.
    static ReportUiLabelArray labels = defaultLabels();
    return labels;
}

std::string_view ReportUiLabelKey(int index)
{
    // An index outside the table gives an empty key.
    return index >= 0 && index < kReportUiLabelCount ? kLabelKeys[index] : std::string_view();
}

void ResetReportUiLabels()
{
    ReportUiLabels() = defaultLabels();
}

const char* ReportDateWordPattern(std::string_view name)
{
    static constexpr struct {
        const char* name;
        const char* pattern;
    } kDateWords[] = {
        { "DateShort", "ddddd" },
        { "DateLong", "dddddd" },
        { "Time", "h:nn:ss ampm" },
        { "Time24", "h:nn:ss" },
        { "Hour", "h" },
        { "Minute", "nn" },
        { "Second", "ss" },
        { "Month", "mmmm" },
        { "MonthNum", "m" },
        { "Day", "dddd" },
        { "DayNum", "d" },
        { "Year", "yyyy" },
    };
    // Names are compared with ansiSameText; an unknown word gives nullptr.
    for (const auto& word : kDateWords)
        if (ansiSameText(name, word.name))
            return word.pattern;
    return nullptr;
}

} // namespace omx::report
