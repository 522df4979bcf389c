#include "db/sql_scan_p.h"

#include "db/text_util_p.h"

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
            words.push_back({ toUpperAscii(sql.substr(start, i - start)), start, depth });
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

} // namespace omx::db
