#include "db/sql_scan_p.h"

#include "base/text.h"

#include <algorithm>
#include <cctype>

namespace omx::db
{

std::vector<SqlWord> scanSqlWords(std::string_view sql)
{
    std::vector<SqlWord> words;
    int depth = 0;
    std::size_t i = 0;
    const auto isWordChar = [](char c) {
        return std::isalnum(static_cast<unsigned char>(c)) || c == '_' || (c & 0x80);
    };
    while (i < sql.size()) {
        const char c = sql[i];
        if (c == '\'' || c == '"' || c == '`' || c == '[') {
            const char close = c == '[' ? ']' : c;
            const std::size_t start = i++;
            while (i < sql.size() && sql[i] != close)
                ++i;
            ++i;
            // A quoted name counts as a word (so "FROM [t]" has a table word).
            words.push_back({ "\"", start, depth });
        } else if (c == '-' && i + 1 < sql.size() && sql[i + 1] == '-') {
            while (i < sql.size() && sql[i] != '\n')
                ++i;
        } else if (c == '/' && i + 1 < sql.size() && sql[i + 1] == '*') {
            const std::size_t end = sql.find("*/", i + 2);
            i = end == std::string_view::npos ? sql.size() : end + 2;
        } else if (c == '(') {
            ++depth;
            ++i;
        } else if (c == ')') {
            --depth;
            ++i;
        } else if (c == ',' || c == ';') {
            words.push_back({ std::string(1, c), i, depth });
            ++i;
        } else if (isWordChar(c)) {
            const std::size_t start = i;
            while (i < sql.size() && isWordChar(sql[i]))
                ++i;
            words.push_back({ upperCase(sql.substr(start, i - start)), start, depth });
        } else {
            ++i;
        }
    }
    return words;
}

std::size_t plainSelectFromOffset(std::string_view sql)
{
    static constexpr std::string_view kRefused[]
        = { "GROUP", "HAVING", "UNION", "INTERSECT", "EXCEPT", "WINDOW", "JOIN", "VALUES" };
    const std::vector<SqlWord> words = scanSqlWords(sql);
    if (words.size() < 3 || words[0].word != "SELECT" || words[1].word == "DISTINCT"
        || words[1].word == "ALL")
        return std::string_view::npos;
    std::size_t from = std::string_view::npos;
    bool afterFrom = false;
    for (std::size_t k = 0; k < words.size(); ++k) {
        const SqlWord& w = words[k];
        if (w.depth != 0)
            continue;
        if (w.word == ";" && k + 1 != words.size())
            return std::string_view::npos; // several statements
        if (std::find(std::begin(kRefused), std::end(kRefused), w.word) != std::end(kRefused))
            return std::string_view::npos;
        if (w.word == "FROM" && from == std::string_view::npos) {
            from = w.offset;
            afterFrom = true;
            continue;
        }
        if (afterFrom && (w.word == "WHERE" || w.word == "ORDER" || w.word == "LIMIT"))
            afterFrom = false;
        if (afterFrom && w.word == ",")
            return std::string_view::npos; // several tables
    }
    return from;
}

namespace
{

std::size_t skipBlanks(std::string_view sql, std::size_t i)
{
    while (i < sql.size()) {
        if (std::isspace(static_cast<unsigned char>(sql[i]))) {
            ++i;
        } else if (sql.compare(i, 2, "--") == 0) {
            const std::size_t end = sql.find('\n', i);
            i = end == std::string_view::npos ? sql.size() : end + 1;
        } else if (sql.compare(i, 2, "/*") == 0) {
            const std::size_t end = sql.find("*/", i + 2);
            i = end == std::string_view::npos ? sql.size() : end + 2;
        } else {
            break;
        }
    }
    return i;
}

// One name at `i`, quoted or bare; answers its unquoted text and moves `i`
// past it; empty when there is none.
std::string readName(std::string_view sql, std::size_t& i)
{
    if (i >= sql.size())
        return {};
    const char c = sql[i];
    if (c == '"' || c == '`' || c == '[') {
        const char close = c == '[' ? ']' : c;
        std::string name;
        std::size_t k = i + 1;
        for (; k < sql.size(); ++k) {
            if (sql[k] == close) {
                if (close != ']' && k + 1 < sql.size() && sql[k + 1] == close) {
                    name += close;
                    ++k;
                    continue;
                }
                break;
            }
            name += sql[k];
        }
        if (k >= sql.size())
            return {};
        i = k + 1;
        return name;
    }
    std::size_t k = i;
    while (k < sql.size()
        && (std::isalnum(static_cast<unsigned char>(sql[k])) || sql[k] == '_' || (sql[k] & 0x80)))
        ++k;
    std::string name(sql.substr(i, k - i));
    i = k;
    return name;
}

bool isClauseWord(const std::string& upper)
{
    static constexpr std::string_view kWords[] = { "WHERE", "ORDER", "LIMIT", "INDEXED", "NOT",
        "GROUP", "HAVING", "WINDOW", "UNION", "EXCEPT", "INTERSECT", "JOIN", "LEFT", "RIGHT",
        "FULL", "INNER", "CROSS", "NATURAL", "OFFSET", "ON", "USING", "RETURNING" };
    return std::find(std::begin(kWords), std::end(kWords), upper) != std::end(kWords);
}

} // namespace

std::optional<SingleTable> singleTableOf(std::string_view sql)
{
    const std::size_t from = plainSelectFromOffset(sql);
    if (from == std::string_view::npos)
        return std::nullopt;
    SingleTable out;
    out.fromOffset = from;
    std::size_t i = skipBlanks(sql, from + 4);
    const std::size_t nameStart = i;
    std::string first = readName(sql, i);
    if (first.empty())
        return std::nullopt;
    if (i < sql.size() && sql[i] == '.') {
        ++i;
        out.schema = std::move(first);
        out.table = readName(sql, i);
        if (out.table.empty())
            return std::nullopt;
    } else {
        out.table = std::move(first);
    }
    out.qualifier = std::string(sql.substr(nameStart, i - nameStart));
    std::size_t k = skipBlanks(sql, i);
    if (k < sql.size() && sql[k] == '(')
        return std::nullopt; // a table-valued function
    std::size_t after = k;
    std::string word = readName(sql, after);
    if (upperCase(word) == "AS") {
        k = skipBlanks(sql, after);
        after = k;
        word = readName(sql, after);
        if (word.empty())
            return std::nullopt;
    }
    if (!word.empty() && !isClauseWord(upperCase(word)))
        out.qualifier = std::string(sql.substr(k, after - k));
    out.plainColumns = true;
    for (const SqlWord& w : scanSqlWords(sql.substr(0, from)))
        if (w.depth != 0)
            out.plainColumns = false;
    return out;
}

} // namespace omx::db
