/*
 * Serves numbered texts from an array filled by a generated include, copied once into a hash map
 * on first use; LoadStr returns a reference into that map or to a shared empty string.
 */
#include "base/string_table.h"

#include <algorithm>
#include <iterator>
#include <string_view>
#include <unordered_map>

namespace omx
{
namespace
{

struct StringEntry {
    int id;
    std::string_view text;
};

constexpr StringEntry kEntries[] = {
    { 0, "" },
#include "generated/strings_all.inc"
};

const std::unordered_map<int, std::string>& table()
{
    static const std::unordered_map<int, std::string> map = [] {
        std::unordered_map<int, std::string> m;
        m.reserve(std::size(kEntries));
        // emplace keeps the first text when an id repeats.
        for (const auto& e : kEntries)
            m.emplace(e.id, std::string(e.text));
        return m;
    }();
    return map;
}

} // namespace

const std::string& LoadStr(int id)
{
    static const std::string empty;
    const auto& t = table();
    auto it = t.find(id);
    return it == t.end() ? empty : it->second;
}

bool HasStr(int id)
{
    return id != 0 && table().count(id) != 0;
}

} // namespace omx
