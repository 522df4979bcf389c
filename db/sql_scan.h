#pragma once

#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

namespace omx::db
{

// The one reading of SQL text into tokens, for everything that looks into a
// statement without running it: the data layer's keyset and editability
// decisions and the database object's SQL text handling. It is a lexer, not
// a parser: it never fails, and every byte of the text ends up in a token, a
// comment or blank space.
//
// The rules:
// - Blank space is ASCII white space (space, tab, CR, LF, VT, FF).
// - "--" starts a comment to the end of the line, "/*" one to the next "*/"
//   (not nested); a comment left open runs to the end of the text. With
//   `SqlLexOptions::slashLineComments`, "//" starts a line comment too.
// - A quoted token starts with ' " ` or [ and runs to its closing character
//   (] for [). Inside ' " and ` a doubled closing character stands for one;
//   inside [ ] nothing is doubled. Comment marks and other quotes inside are
//   plain text. A quote left open runs to the end of the text.
// - A word is a run of ASCII letters and digits, "_", "$", "#", "@" and every
//   byte from 0x80 up (so UTF-8 letters stay whole). A run that starts with a
//   digit is a number when it is digits with an optional fraction and
//   exponent (12, 1.5, 2e-3); otherwise ("2nd", "0x1F") it is a word.
// - Any other byte is a symbol of its own: ( ) , ; . * = < > ? : and so on.
//   Parameter markers are read as they are written: "?" is a symbol, ":name"
//   the symbol ":" and the word "name", "@name" and "$1" words.

enum class SqlTokenKind {
    End, // no token left
    Word, // keyword or bare name
    Quoted, // quoted string or name
    Number,
    Symbol, // one byte
};

struct SqlToken {
    SqlTokenKind kind = SqlTokenKind::End;
    std::size_t offset = 0; // of the first byte in the text
    std::string_view written; // the token as written, quotes included
    char quote = 0; // the opening character of a quoted token
    bool closed = true; // false for a quoted token left open at the end

    std::size_t end() const { return offset + written.size(); }
    // The symbol `c`.
    bool isSymbol(char c) const { return kind == SqlTokenKind::Symbol && written[0] == c; }
    // A word equal to `word`, ASCII letters compared without case.
    bool isWord(std::string_view word) const;
    // Quoted tokens: the text between the quotes, doubled quotes read as one;
    // others: the token as written.
    std::string text() const;
};

struct SqlLexOptions {
    bool slashLineComments = false; // "//" starts a comment to the end of the line
};

// Reads tokens one at a time. The text must outlive the lexer and its
// tokens (they view into it).
class SqlLexer
{
public:
    explicit SqlLexer(std::string_view sql, SqlLexOptions options = {});

    // The next token; End (at the text's size) once the text is used up, and
    // again on every later call.
    SqlToken next();

private:
    void skipBlanksAndComments();
    bool skipComment();
    SqlToken quoted(std::size_t start);
    SqlToken wordOrNumber(std::size_t start);

    std::string_view m_sql;
    SqlLexOptions m_options;
    std::size_t m_pos = 0;
};

// Every token of the text, End not included.
std::vector<SqlToken> sqlTokens(std::string_view sql, SqlLexOptions options = {});

// The "?" parameter marks of the text (not those in strings or comments).
std::size_t parameterMarks(std::string_view sql);

} // namespace omx::db
