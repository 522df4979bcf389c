/*
 * Reads SQL text into tokens and uses them to decide whether a statement is a plain SELECT of one
 * table. SqlLexer::next skips blanks and comments, then chooses quoted(), wordOrNumber() or a
 * one-byte symbol by the first byte, and each of these moves m_pos past its token. scanSqlWords
 * keeps the words with their parenthesis depth, plainSelectFromOffset checks them, and
 * singleTableOf lexes again from FROM to read the name and alias.
 */
#include "db/sql_scan.h"
#include "db/sql_scan_p.h"

#include "base/text.h"

#include <algorithm>

namespace omx::db
{

namespace
{

bool isBlank(char c)
{
    return c == ' ' || c == '\t' || c == '\r' || c == '\n' || c == '\v' || c == '\f';
}

bool isDigit(char c)
{
    return c >= '0' && c <= '9';
}

bool isWordChar(char c)
{
    // Bytes 0x80 and above count as word characters, so a multi-byte UTF-8 name is never split
    // into symbols.
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || isDigit(c) || c == '_' || c == '$'
        || c == '#' || c == '@' || (static_cast<unsigned char>(c) & 0x80);
}

// The end of the digits that start at `i`.
std::size_t digitsEnd(std::string_view s, std::size_t i)
{
    while (i < s.size() && isDigit(s[i]))
        ++i;
    return i;
}

// The end of a number at `i` (a digit): digits, an optional fraction and an
// optional exponent that has digits.
std::size_t numberEnd(std::string_view s, std::size_t i)
{
    i = digitsEnd(s, i);
    if (i < s.size() && s[i] == '.')
        i = digitsEnd(s, i + 1);
    // An exponent counts only when digits follow its optional sign: for "2e" the number ends
    // before the e, and wordOrNumber then finds a word character after it and keeps a word.
    if (i < s.size() && (s[i] == 'e' || s[i] == 'E')) {
        std::size_t k = i + 1;
        if (k < s.size() && (s[k] == '+' || s[k] == '-'))
            ++k;
        if (k < s.size() && isDigit(s[k]))
            i = digitsEnd(s, k);
    }
    return i;
}

} // namespace

bool SqlToken::isWord(std::string_view word) const
{
    return kind == SqlTokenKind::Word && sameText(written, word);
}

std::string SqlToken::text() const
{
    if (kind != SqlTokenKind::Quoted)
        return std::string(written);
    const char close = quote == '[' ? ']' : quote;
    std::string_view inner = written.substr(1);
    if (closed)
        inner.remove_suffix(1);
    // Inside brackets nothing is doubled, so the inner text is returned as it is; for other quotes
    // each pair of closing characters reads as one, so 'it''s' gives it's.
    if (close == ']')
        return std::string(inner);
    std::string out;
    for (std::size_t i = 0; i < inner.size(); ++i) {
        out += inner[i];
        if (inner[i] == close && i + 1 < inner.size() && inner[i + 1] == close)
            ++i;
    }
    return out;
}

SqlLexer::SqlLexer(std::string_view sql, SqlLexOptions options)
    : m_sql(sql)
    , m_options(options)
{
}

SqlToken SqlLexer::next()
{
    skipBlanksAndComments();
    if (m_pos >= m_sql.size())
        return { SqlTokenKind::End, m_sql.size(), {}, 0, true };
    const std::size_t start = m_pos;
    const char c = m_sql[start];
    if (c == '\'' || c == '"' || c == '`' || c == '[')
        return quoted(start);
    if (isWordChar(c))
        return wordOrNumber(start);
    m_pos = start + 1;
    return { SqlTokenKind::Symbol, start, m_sql.substr(start, 1), 0, true };
}

void SqlLexer::skipBlanksAndComments()
{
    while (m_pos < m_sql.size()) {
        if (isBlank(m_sql[m_pos]))
            ++m_pos;
        else if (!skipComment())
            return;
    }
}

// Moves past a comment that starts at the current position; false when
// none does.
bool SqlLexer::skipComment()
{
    const std::string_view rest = m_sql.substr(m_pos);
    const bool line
        = rest.substr(0, 2) == "--" || (m_options.slashLineComments && rest.substr(0, 2) == "//");
    if (line) {
        const std::size_t end = m_sql.find('\n', m_pos);
        // With no newline left, the comment runs to the end of the text; otherwise scanning
        // resumes after the newline.
        m_pos = end == std::string_view::npos ? m_sql.size() : end + 1;
        return true;
    }
    if (rest.substr(0, 2) == "/*") {
        const std::size_t end = m_sql.find("*/", m_pos + 2);
        m_pos = end == std::string_view::npos ? m_sql.size() : end + 2;
        return true;
    }
    return false;
}

SqlToken SqlLexer::quoted(std::size_t start)
{
    const char open = m_sql[start];
    const char close = open == '[' ? ']' : open;
    std::size_t i = start + 1;
    bool closed = false;
    while (i < m_sql.size()) {
        // i has already moved past the compared byte, so on a match it points just after the
        // closing character.
        if (m_sql[i++] != close)
            continue;
        // A second closing character right after the first is an escape, so 'a''b' stays one
        // token; brackets never escape, so ]] ends at the first ].
        if (close != ']' && i < m_sql.size() && m_sql[i] == close) {
            ++i; // a doubled quote stands for one
            continue;
        }
        closed = true;
        break;
    }
    // An unclosed quote leaves i at the text's size, so the token takes the rest of the text and
    // closed stays false.
    m_pos = i;
    return { SqlTokenKind::Quoted, start, m_sql.substr(start, i - start), open, closed };
}

SqlToken SqlLexer::wordOrNumber(std::size_t start)
{
    std::size_t end = start;
    while (end < m_sql.size() && isWordChar(m_sql[end]))
        ++end;
    SqlTokenKind kind = SqlTokenKind::Word;
    if (isDigit(m_sql[start])) {
        const std::size_t number = numberEnd(m_sql, start);
        // A number is complete when no word character follows it directly.
        if (number >= end && (number == m_sql.size() || !isWordChar(m_sql[number]))) {
            kind = SqlTokenKind::Number;
            end = number;
        }
    }
    m_pos = end;
    return { kind, start, m_sql.substr(start, end - start), 0, true };
}

std::size_t parameterMarks(std::string_view sql)
{
    SqlLexer lexer(sql);
    std::size_t count = 0;
    for (SqlToken t = lexer.next(); t.kind != SqlTokenKind::End; t = lexer.next())
        if (t.isSymbol('?'))
            ++count;
    return count;
}

std::vector<SqlToken> sqlTokens(std::string_view sql, SqlLexOptions options)
{
    std::vector<SqlToken> tokens;
    SqlLexer lexer(sql, options);
    for (SqlToken t = lexer.next(); t.kind != SqlTokenKind::End; t = lexer.next())
        tokens.push_back(t);
    return tokens;
}

// ---- the one table a plain SELECT reads ---------------------------------------

std::vector<SqlWord> scanSqlWords(std::string_view sql)
{
    std::vector<SqlWord> words;
    int depth = 0;
    for (const SqlToken& t : sqlTokens(sql)) {
        switch (t.kind) {
        case SqlTokenKind::Quoted:
            // A quoted name counts as a word (so "FROM [t]" has a table word).
            words.push_back({ "\"", t.offset, depth });
            break;
        case SqlTokenKind::Word:
        case SqlTokenKind::Number:
            words.push_back({ upperCase(t.written), t.offset, depth });
            break;
        default:
            // Parentheses only change depth and are not recorded; a surplus ) makes depth
            // negative, and the depth checks then skip those words.
            if (t.isSymbol('('))
                ++depth;
            else if (t.isSymbol(')'))
                --depth;
            else if (t.isSymbol(',') || t.isSymbol(';'))
                words.push_back({ std::string(t.written), t.offset, depth });
            break;
        }
    }
    return words;
}

std::size_t plainSelectFromOffset(std::string_view sql)
{
    static constexpr std::string_view kRefused[]
        = { "GROUP", "HAVING", "UNION", "INTERSECT", "EXCEPT", "WINDOW", "JOIN", "VALUES" };
    const std::vector<SqlWord> words = scanSqlWords(sql);
    // The first word must be SELECT and the second must not be DISTINCT or ALL; fewer than three
    // words are refused.
    if (words.size() < 3 || words[0].word != "SELECT" || words[1].word == "DISTINCT"
        || words[1].word == "ALL")
        return std::string_view::npos;
    std::size_t from = std::string_view::npos;
    bool afterFrom = false;
    for (std::size_t k = 0; k < words.size(); ++k) {
        const SqlWord& w = words[k];
        // Words inside parentheses, such as a subquery's, are ignored, so a JOIN or GROUP there
        // does not refuse the statement.
        if (w.depth != 0)
            continue;
        // A trailing ; is allowed; one with more words after it means another statement.
        if (w.word == ";" && k + 1 != words.size())
            return std::string_view::npos; // several statements
        if (std::find(std::begin(kRefused), std::end(kRefused), w.word) != std::end(kRefused))
            return std::string_view::npos;
        // Only the first top-level FROM is kept; afterFrom marks its table list, which WHERE,
        // ORDER or LIMIT ends, and a comma inside that list means a second table.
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

// The unquoted text of a name token: a bare word or a name in double
// quotes, back quotes or brackets, closed and not empty. False for anything
// else (strings in single quotes among them).
bool nameOf(const SqlToken& t, std::string& name)
{
    const bool bare = t.kind == SqlTokenKind::Word || t.kind == SqlTokenKind::Number;
    // Single-quoted tokens are strings, and an unclosed quote is never taken as a name.
    const bool quotedName = t.kind == SqlTokenKind::Quoted && t.closed && t.quote != '\'';
    if (!bare && !quotedName)
        return false;
    name = t.text();
    return !name.empty();
}

bool isClauseWord(const std::string& upper)
{
    static constexpr std::string_view kWords[] = { "WHERE", "ORDER", "LIMIT", "INDEXED", "NOT",
        "GROUP", "HAVING", "WINDOW", "UNION", "EXCEPT", "INTERSECT", "JOIN", "LEFT", "RIGHT",
        "FULL", "INNER", "CROSS", "NATURAL", "OFFSET", "ON", "USING", "RETURNING" };
    return std::find(std::begin(kWords), std::end(kWords), upper) != std::end(kWords);
}

// "[schema.]table" at the lexer, whose text is `sql`: the parts of a
// qualified name are written without blanks around the dot. Fills the
// schema, the table and the qualifier (the name as written); false when
// there is no name.
bool readTableName(std::string_view sql, SqlLexer& lexer, SingleTable& out)
{
    const SqlToken first = lexer.next();
    if (!nameOf(first, out.table))
        return false;
    std::size_t end = first.end();
    SqlLexer ahead = lexer;
    const SqlToken dot = ahead.next();
    // The dot must touch both names: "s.t" is qualified, while "s . t" is read as the table s.
    if (dot.isSymbol('.') && dot.offset == end) {
        const SqlToken second = ahead.next();
        // The first name moves into schema before the second is read, so a false return leaves out
        // half filled; singleTableOf then discards it.
        out.schema = std::move(out.table);
        if (second.offset != dot.end() || !nameOf(second, out.table))
            return false;
        end = second.end();
        lexer = ahead;
    }
    out.qualifier = std::string(sql.substr(first.offset, end - first.offset));
    return true;
}

} // namespace

std::optional<SingleTable> singleTableOf(std::string_view sql)
{
    const std::size_t from = plainSelectFromOffset(sql);
    if (from == std::string_view::npos)
        return std::nullopt;
    SingleTable out;
    out.fromOffset = from;
    // Lexing restarts just past the four letters of FROM, so offsets from this lexer count from
    // rest, not from sql.
    const std::string_view rest = sql.substr(from + 4);
    SqlLexer lexer(rest);
    if (!readTableName(rest, lexer, out))
        return std::nullopt;
    SqlToken t = lexer.next();
    if (t.isSymbol('('))
        return std::nullopt; // a table-valued function
    std::string alias;
    // An explicit AS must be followed by a name, or there is no single-table reading.
    if (nameOf(t, alias) && upperCase(alias) == "AS") {
        t = lexer.next();
        if (!nameOf(t, alias))
            return std::nullopt;
    }
    // A bare word after the table becomes the qualifier unless it starts a clause: FROM t x WHERE
    // gives x, while FROM t WHERE keeps t.
    if (nameOf(t, alias) && !isClauseWord(upperCase(alias)))
        out.qualifier = std::string(t.written);
    out.plainColumns = true;
    // Only words recorded inside parentheses clear plainColumns, so f(a) clears it while count(*),
    // with no word inside, does not.
    for (const SqlWord& w : scanSqlWords(sql.substr(0, from)))
        if (w.depth != 0)
            out.plainColumns = false;
    return out;
}

} // namespace omx::db
