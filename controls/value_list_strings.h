#pragma once

// The lines of the key/value option grid and the settings of each row,
// without Qt: a line is name, "=", value; each line may own one TItemProp
// (how its value is edited, whether its option is on). The pick-list helpers
// read items that hold a shown part and further parts after "~".

#include <cstdint>
#include <functional>
#include <memory>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

namespace omx::controls
{

enum TEditStyleEx : std::uint8_t {
    esSimple,
    esEllipsis,
    esPickList,
    esBoolean,
    esColor,
    esFont,
    esCustom,
    esGradient,
};

enum TDisplayOption : unsigned {
    doColumnTitles = 1,
    doAutoColResize = 2,
    doKeyColFixed = 4,
};
using TDisplayOptions = unsigned;

enum TKeyOption : unsigned {
    keyEdit = 1,
    keyAdd = 2,
    keyDelete = 4,
    keyUnique = 8,
};
using TKeyOptions = unsigned;

// A refused key or an unknown key name.
class OptionGridError : public std::runtime_error
{
public:
    using std::runtime_error::runtime_error;
};

class TValueListStrings;

// The settings of one row. Owned by its line; `owner` (may be null) hears of
// changes that concern the editor.
class TItemProp
{
public:
    explicit TItemProp(TValueListStrings* owner = nullptr)
        : m_owner(owner)
    {
    }

    // Copies everything but Active.
    void Assign(const TItemProp& source);

    const std::string& EditMask() const { return m_editMask; }
    void SetEditMask(const std::string& mask);
    TEditStyleEx EditStyle() const { return m_editStyle; }
    void SetEditStyle(TEditStyleEx style);
    const std::string& KeyDesc() const { return m_keyDesc; }
    void SetKeyDesc(const std::string& desc) { m_keyDesc = desc; }
    // Items of the drop-down. Getting items switches esSimple to
    // esPickList; becoming empty switches esPickList back to esSimple.
    const std::vector<std::string>& PickList() const { return m_pickList; }
    void SetPickList(const std::vector<std::string>& items);
    int MaxLength() const { return m_maxLength; }
    void SetMaxLength(int length);
    bool ReadOnly() const { return m_readOnly; }
    void SetReadOnly(bool readOnly);
    // A password: the grid shows the value masked and edits it in a masked box.
    bool Secret() const { return m_secret; }
    void SetSecret(bool secret);
    bool Active() const { return m_active; }
    void SetActive(bool active) { m_active = active; }

private:
    void changed();

    TValueListStrings* m_owner;
    std::string m_editMask;
    TEditStyleEx m_editStyle = esSimple;
    std::string m_keyDesc;
    std::vector<std::string> m_pickList;
    int m_maxLength = 0;
    bool m_readOnly = false;
    bool m_secret = false;
    bool m_active = false;
};

// What the list asks of the grid that owns it.
class TValueListOwner
{
public:
    virtual ~TValueListOwner() = default;
    virtual TKeyOptions valueListKeyOptions() const = 0;
    // Before and after every change made outside BeginUpdate/EndUpdate.
    virtual void valueListChanging() = 0;
    virtual void valueListChanged() = 0;
    // A row's editing settings changed.
    virtual void itemPropChanged() = 0;
};

// The name part of a line: the text before its first "=" ("" without one).
std::string LineName(std::string_view line);
// The value part: the text after the first "=" (the whole line without one).
std::string LineValue(std::string_view line);

class TValueListStrings
{
public:
    explicit TValueListStrings(TValueListOwner* owner = nullptr)
        : m_owner(owner)
    {
    }
    TValueListStrings(const TValueListStrings&) = delete;
    TValueListStrings& operator=(const TValueListStrings&) = delete;

    int Count() const { return static_cast<int>(m_lines.size()); }
    const std::string& Get(int index) const { return m_lines.at(index).text; }
    std::string Name(int index) const { return LineName(Get(index)); }
    std::string ValueFromIndex(int index) const { return LineValue(Get(index)); }
    // The first line whose name equals `name` without regard to case; -1.
    int IndexOfName(std::string_view name) const;
    std::vector<std::string> Lines() const;

    // Each checks the new line's key; Put raises when the name exists at
    // another index, Insert opens an empty settings slot.
    void Put(int index, const std::string& line);
    void Insert(int index, const std::string& line);
    int Add(const std::string& line);
    void Delete(int index);
    void Exchange(int index1, int index2);
    void Move(int from, int to);
    void Clear();
    // Lines and settings (copied row by row) of another list.
    void Assign(const TValueListStrings& source);
    // Plain lines, without settings.
    void SetLines(const std::vector<std::string>& lines);
    // Stable sort by `less`; each line keeps its settings.
    void CustomSort(const std::function<bool(const std::string&, const std::string&)>& less);

    // A key holding "=" always raises. Under keyUnique a non-empty key that
    // is present already is invalid and raises when `raiseError`.
    bool KeyIsValid(std::string_view key, bool raiseError) const;

    // The settings of line `index`, created (inactive) when missing.
    TItemProp& ItemProp(int index);
    // The settings when the line has them; null otherwise.
    TItemProp* FindItemProp(int index) const;

    void BeginUpdate() { ++m_updateCount; }
    void EndUpdate();
    int UpdateCount() const { return m_updateCount; }

    void propChanged();

private:
    struct Line {
        std::string text;
        std::unique_ptr<TItemProp> prop;
    };
    void checkNewKey(const std::string& line, int ownIndex) const;
    void changing();
    void changed();

    TValueListOwner* m_owner;
    std::vector<Line> m_lines;
    int m_updateCount = 0;
};

// ---- pick-list items ---------------------------------------------------------

// The part of an item before its first "~" (the whole item without one).
std::string PickShownPart(std::string_view item);
// The item an editor text selects: none (-1) for an empty text; the first
// item equal to the text; else the last item such that "~" + item contains
// "~" + text + "~".
int FindPickItem(const std::vector<std::string>& items, std::string_view text);

// The drop-down list's typing search: characters typed within 2000 ms of each
// other build up a search text of at most 32 characters.
class PickListSearch
{
public:
    // Adds a typed character at time `ms` and answers the first item that
    // begins with the search text without regard to case (-1 when none).
    int Type(const std::string& character, std::int64_t ms, const std::vector<std::string>& items);
    void Reset() { m_text.clear(); }
    const std::string& Text() const { return m_text; }

private:
    std::string m_text;
    std::int64_t m_lastMs = 0;
};

} // namespace omx::controls
