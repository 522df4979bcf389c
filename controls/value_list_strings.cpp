/*
 * Keeps the option grid's lines, each with optional settings, and reports changes to the owner.
 * Every change to the lines calls changing(), alters m_lines, then calls changed(). Both calls
 * stay silent while BeginUpdate holds a count. Settings setters report through propChanged to
 * itemPropChanged. New keys pass KeyIsValid, which applies the owner's keyUnique option. The
 * pick-list helpers match editor text against items split by "~", and PickListSearch builds a
 * timed type-ahead text.
 */
#include "controls/value_list_strings.h"

#include "base/text.h"

#include <algorithm>

namespace omx::controls
{

// ---- TItemProp ---------------------------------------------------------------

void TItemProp::Assign(const TItemProp& source)
{
    m_editMask = source.m_editMask;
    m_editStyle = source.m_editStyle;
    m_pickList = source.m_pickList;
    m_maxLength = source.m_maxLength;
    m_readOnly = source.m_readOnly;
    m_secret = source.m_secret;
    m_keyDesc = source.m_keyDesc;
    // A single notification for the whole copy; m_active is left as it was.
    changed();
}

void TItemProp::SetEditMask(const std::string& mask)
{
    m_editMask = mask;
    changed();
}

void TItemProp::SetEditStyle(TEditStyleEx style)
{
    m_editStyle = style;
    changed();
}

void TItemProp::SetPickList(const std::vector<std::string>& items)
{
    m_pickList = items;
    // Items switch a plain style to a pick list, and no items switch it back; other styles are
    // kept.
    if (!m_pickList.empty() && m_editStyle == esSimple)
        m_editStyle = esPickList;
    else if (m_pickList.empty() && m_editStyle == esPickList)
        m_editStyle = esSimple;
    changed();
}

void TItemProp::SetMaxLength(int length)
{
    m_maxLength = length;
    changed();
}

void TItemProp::SetReadOnly(bool readOnly)
{
    m_readOnly = readOnly;
    changed();
}

void TItemProp::SetSecret(bool secret)
{
    m_secret = secret;
    changed();
}

void TItemProp::changed()
{
    // Settings made without an owning list report nothing.
    if (m_owner)
        m_owner->propChanged();
}

// ---- lines -------------------------------------------------------------------

std::string LineName(std::string_view line)
{
    const auto eq = line.find('=');
    // Examples: "Color=red" gives name "Color" and value "red"; "a=b=c" gives value "b=c"; "abc"
    // has name "" and value "abc".
    return eq == std::string_view::npos ? std::string() : std::string(line.substr(0, eq));
}

std::string LineValue(std::string_view line)
{
    const auto eq = line.find('=');
    return std::string(eq == std::string_view::npos ? line : line.substr(eq + 1));
}

int TValueListStrings::IndexOfName(std::string_view name) const
{
    for (int i = 0; i < Count(); ++i) {
        if (ansiSameText(Name(i), name))
            return i;
    }
    return -1;
}

std::vector<std::string> TValueListStrings::Lines() const
{
    std::vector<std::string> lines;
    lines.reserve(m_lines.size());
    for (const auto& line : m_lines)
        lines.push_back(line.text);
    return lines;
}

bool TValueListStrings::KeyIsValid(std::string_view key, bool raiseError) const
{
    // A key holding "=" always throws, even when raiseError is false.
    if (key.find('=') != std::string_view::npos)
        throw OptionGridError("Key may not contain equals sign (\"=\")");
    // Without an owner there are no options, so duplicates are allowed. An empty key never counts
    // as a duplicate.
    const TKeyOptions options = m_owner ? m_owner->valueListKeyOptions() : 0;
    if ((options & keyUnique) && !key.empty() && IndexOfName(key) >= 0) {
        if (raiseError)
            throw OptionGridError(
                "A key with the name of \"" + std::string(key) + "\" already exists");
        return false;
    }
    return true;
}

void TValueListStrings::checkNewKey(const std::string& line, int ownIndex) const
{
    const std::string key = LineName(line);
    if (ownIndex >= 0 && IndexOfName(key) == ownIndex)
        return; // the line keeps its own name
    KeyIsValid(key, true);
}

void TValueListStrings::Put(int index, const std::string& line)
{
    // The key is checked before changing(), so a refused line leaves both the list and the owner
    // untouched.
    checkNewKey(line, index);
    changing();
    m_lines.at(index).text = line;
    changed();
}

void TValueListStrings::Insert(int index, const std::string& line)
{
    if (index < 0 || index > Count())
        throw std::out_of_range("line index out of range");
    checkNewKey(line, -1);
    changing();
    // An index equal to Count() appends. A new line starts without settings.
    m_lines.insert(m_lines.begin() + index, Line { line, nullptr });
    changed();
}

int TValueListStrings::Add(const std::string& line)
{
    Insert(Count(), line);
    return Count() - 1;
}

void TValueListStrings::Delete(int index)
{
    if (index < 0 || index >= Count())
        throw std::out_of_range("line index out of range");
    changing();
    m_lines.erase(m_lines.begin() + index);
    changed();
}

void TValueListStrings::Exchange(int index1, int index2)
{
    changing();
    std::swap(m_lines.at(index1), m_lines.at(index2));
    changed();
}

void TValueListStrings::Move(int from, int to)
{
    if (from == to)
        return;
    changing();
    Line line = std::move(m_lines.at(from));
    m_lines.erase(m_lines.begin() + from);
    // The clamp uses the count after the erase. Example: Move(0, 5) on three lines puts the line
    // at index 2, the end.
    m_lines.insert(m_lines.begin() + std::clamp(to, 0, Count()), std::move(line));
    changed();
}

void TValueListStrings::Clear()
{
    // Clearing an empty list sends no notifications.
    if (m_lines.empty())
        return;
    changing();
    m_lines.clear();
    changed();
}

void TValueListStrings::Assign(const TValueListStrings& source)
{
    // Without this guard, clearing m_lines would destroy the lines being copied.
    if (&source == this)
        return;
    changing();
    m_lines.clear();
    for (const auto& line : source.m_lines) {
        Line copy { line.text, nullptr };
        if (line.prop) {
            // The copies are owned by this list. Assign skips Active, so it is copied separately.
            // Each copied setting also reports through propChanged.
            copy.prop = std::make_unique<TItemProp>(this);
            copy.prop->Assign(*line.prop);
            copy.prop->SetActive(line.prop->Active());
        }
        m_lines.push_back(std::move(copy));
    }
    changed();
}

void TValueListStrings::SetLines(const std::vector<std::string>& lines)
{
    // The update count keeps each Add silent; EndUpdate then sends one valueListChanged. The catch
    // restores the count when Add refuses a key.
    BeginUpdate();
    try {
        Clear();
        for (const auto& line : lines)
            Add(line);
    } catch (...) {
        EndUpdate();
        throw;
    }
    EndUpdate();
}

void TValueListStrings::CustomSort(
    const std::function<bool(const std::string&, const std::string&)>& less)
{
    changing();
    // A stable sort keeps equal lines in order, and settings travel with their lines.
    std::stable_sort(m_lines.begin(), m_lines.end(),
        [&](const Line& a, const Line& b) { return less(a.text, b.text); });
    changed();
}

TItemProp& TValueListStrings::ItemProp(int index)
{
    auto& line = m_lines.at(index);
    // Settings are created on first request, inactive.
    if (!line.prop)
        line.prop = std::make_unique<TItemProp>(this);
    return *line.prop;
}

TItemProp* TValueListStrings::FindItemProp(int index) const
{
    if (index < 0 || index >= Count())
        return nullptr;
    return m_lines[index].prop.get();
}

void TValueListStrings::EndUpdate()
{
    // Extra EndUpdate calls are ignored. Only the outermost one notifies, and it sends changed
    // without changing.
    if (m_updateCount > 0 && --m_updateCount == 0)
        changed();
}

void TValueListStrings::propChanged()
{
    if (m_owner)
        m_owner->itemPropChanged();
}

void TValueListStrings::changing()
{
    if (m_updateCount == 0 && m_owner)
        m_owner->valueListChanging();
}

void TValueListStrings::changed()
{
    if (m_updateCount == 0 && m_owner)
        m_owner->valueListChanged();
}

// ---- pick-list items ---------------------------------------------------------

std::string PickShownPart(std::string_view item)
{
    return std::string(item.substr(0, item.find('~')));
}

int FindPickItem(const std::vector<std::string>& items, std::string_view text)
{
    if (text.empty())
        return -1;
    for (std::size_t i = 0; i < items.size(); ++i) {
        // An exact match wins over any "~" part.
        if (items[i] == text)
            return static_cast<int>(i);
    }
    // Example: for item "Red~1~R", text "1" builds "~1~", which "~Red~1~R" contains. The leading
    // "~" also lets the shown part match: "Red" finds "Red~1". The search runs backwards, so the
    // last match wins.
    const std::string needle = "~" + std::string(text) + "~";
    for (std::size_t i = items.size(); i-- > 0;) {
        if (("~" + items[i]).find(needle) != std::string::npos)
            return static_cast<int>(i);
    }
    return -1;
}

namespace
{
int characterCount(std::string_view text)
{
    // Counts code points by skipping UTF-8 continuation bytes (10xxxxxx).
    return static_cast<int>(std::count_if(text.begin(), text.end(),
        [](char c) { return (static_cast<unsigned char>(c) & 0xC0) != 0x80; }));
}
} // namespace

int PickListSearch::Type(
    const std::string& character, std::int64_t ms, const std::vector<std::string>& items)
{
    // A pause of more than 2000 ms starts a new search text.
    if (ms - m_lastMs > 2000)
        m_text.clear();
    m_lastMs = ms;
    // At 32 characters, new ones are dropped, but the search still runs on the text kept so far.
    if (characterCount(m_text) < 32)
        m_text += character;
    const std::string prefix = ansiUpperCase(m_text);
    for (std::size_t i = 0; i < items.size(); ++i) {
        // Both sides are upper-cased, so the prefix test ignores case.
        if (ansiUpperCase(items[i]).starts_with(prefix))
            return static_cast<int>(i);
    }
    return -1;
}

} // namespace omx::controls
