/*
 * Turns text settings into the data layer's terms: a field type name into its index, a provider
 * and connection string into a database kind, and the plug-in's pseudo-options into cursor and
 * lock settings. The rest of the connection string is left for the provider.
 */
#include "plugin/core/prop_utils.h"

#include "base/text.h"
#include "db/field.h"

namespace omx::plugin
{

int FieldDataTypeFromName(std::string_view text)
{
    return static_cast<int>(db::fieldTypeFromName(text));
}

// ----------------------------------------------------- database kinds

db::DatabaseKind DatabaseKindFromProvider(
    std::string_view provider, std::string_view connectionString)
{
    // Upper-cased once and searched for upper-case markers; the provider is compared with
    // startsWithText.
    const std::string upper = ansiUpperCase(connectionString);
    if (startsWithText(provider, "Microsoft.Jet") || startsWithText(provider, "Microsoft.ACE"))
        return upper.find("EXTENDED PROPERTIES=\"EXCEL") != std::string::npos
            ? db::DatabaseKind::Excel
            : db::DatabaseKind::Access;
    if (startsWithText(provider, "MSDASQL"))
        return upper.find("SQLITE") != std::string::npos ? db::DatabaseKind::Sqlite
                                                         : db::DatabaseKind::Odbc;
    return db::DatabaseKind::Other;
}

void SplitConnectionOptions(
    std::string_view connectionString, CursorLocation& cursor, LockType& lock, std::string& cleaned)
{
    cleaned.clear();
    bool first = true;
    std::size_t pos = 0;
    std::string token;
    while (NextToken(connectionString, pos, ';', false, token)) {
        const auto eq = token.find('=');
        // Blanks after the ";" before a name are common in connection strings.
        const std::string name = trim(std::string_view(token).substr(0, eq));
        std::string value;
        if (eq != std::string::npos) {
            // The value stops at a second "=": "A=b=c" reads value "b", but the whole token is
            // kept in cleaned.
            const auto next = token.find('=', eq + 1);
            value = token.substr(
                eq + 1, next == std::string::npos ? std::string::npos : next - eq - 1);
        }
        if (sameText(name, "CursorLocation")) {
            if (sameText(trim(value), "Server"))
                cursor = clUseServer;
        } else if (sameText(name, "MultiUser")) {
            if (IsTrueText(value))
                lock = ltPessimistic;
        } else {
            // Other tokens keep their order and blanks. "Provider=X; CursorLocation=Server;Data
            // Source=y" leaves "Provider=X;Data Source=y" with the server cursor.
            if (!first)
                cleaned += ';';
            cleaned += token;
            first = false;
        }
    }
    // Applied last, so pessimistic locking overrides a client cursor however the options were
    // ordered.
    if (lock == ltPessimistic)
        cursor = clUseServer;
}

} // namespace omx::plugin
