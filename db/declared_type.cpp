/*
 * Maps a column's declared SQL type text to a field type, together with its size or its precision
 * and scale. The declaration is upper-cased and checked against an ordered table of words. The
 * first word found anywhere in it picks the type, so the table's order settles overlaps such as
 * DATE inside DATETIME. A number list after the first "(" then gives either the size or, for BCD,
 * the precision and scale. A BCD too wide for the plain decimal type becomes FMTBcd.
 */
#include "base/text.h"
#include "db/connection_backend_p.h"

#include <cstdlib>

namespace omx::db
{

namespace
{

struct TypeRule {
    std::string_view word; // found anywhere in the upper-cased declaration
    FieldType type;
};

// First match wins, so longer and more specific words come first.
constexpr TypeRule kTypeRules[] = {
    { "DATETIME", FieldType::DateTime },
    { "TIMESTAMP", FieldType::DateTime },
    { "DATE", FieldType::Date },
    { "TIME", FieldType::Time },
    { "BIGINT", FieldType::BigInt },
    { "INT8", FieldType::BigInt },
    { "SMALLINT", FieldType::SmallInt },
    { "TINYINT", FieldType::SmallInt },
    { "INT2", FieldType::SmallInt },
    { "COUNTER", FieldType::AutoInc },
    { "AUTOINC", FieldType::AutoInc },
    { "INT", FieldType::Integer },
    { "BOOL", FieldType::Boolean },
    { "BIT", FieldType::Boolean },
    { "GUID", FieldType::Guid },
    { "UUID", FieldType::Guid },
    { "VARCHAR", FieldType::String },
    { "VARYING", FieldType::String },
    { "CLOB", FieldType::Memo },
    // TEXT is SQLite's everyday string type (and "LONGTEXT", "NTEXT" elsewhere):
    // a string field that sorts and searches like one, of no fixed size.
    { "TEXT", FieldType::String },
    { "MEMO", FieldType::Memo },
    { "CHAR", FieldType::FixedChar },
    { "LONGBINARY", FieldType::Blob },
    { "VARBINARY", FieldType::VarBytes },
    { "BINARY", FieldType::Bytes },
    { "BLOB", FieldType::Blob },
    { "IMAGE", FieldType::Blob },
    { "BYTEA", FieldType::Blob },
    { "PICTURE", FieldType::Picture },
    { "GRAPHIC", FieldType::Picture },
    { "CURRENCY", FieldType::Currency },
    { "MONEY", FieldType::Currency },
    { "DECIMAL", FieldType::BCD },
    { "NUMERIC", FieldType::BCD },
    { "REAL", FieldType::Float },
    { "FLOA", FieldType::Float },
    { "DOUB", FieldType::Float },
};

} // namespace

// When no word matches, for example for an empty declaration, the type stays as DeclaredType
// default-constructs it, and only the parenthesised numbers can still be set.
DeclaredType fieldTypeFromDeclaration(std::string_view declaration)
{
    const std::string decl = upperCase(declaration);
    DeclaredType out;
    for (const TypeRule& r : kTypeRules)
        if (decl.find(r.word) != std::string::npos) {
            out.type = r.type;
            break;
        }
    // Worked cases: "DECIMAL(10,2)" gives first 10 and second 2, so precision 10 and scale 2.
    // "VARCHAR(40)" gives size 40. A single number with no comma leaves second at 0.
    const auto open = decl.find('(');
    if (open != std::string::npos) {
        const char* p = decl.c_str() + open + 1;
        char* end = nullptr;
        const long first = std::strtol(p, &end, 10);
        long second = 0;
        if (end && *end == ',')
            second = std::strtol(end + 1, nullptr, 10);
        if (out.type == FieldType::BCD) {
            out.precision = int(first);
            out.scale = int(second);
        } else {
            out.size = int(first);
        }
    }
    // For example, "NUMERIC(20,2)" has precision 20, which is over 18, and "DECIMAL(10,6)" has
    // scale 6, which is over 4, so both become FMTBcd. A BCD size is never set, since its numbers
    // went to precision and scale.
    if (out.type == FieldType::BCD && (out.precision > 18 || out.scale > 4))
        out.type = FieldType::FMTBcd;
    return out;
}

} // namespace omx::db
