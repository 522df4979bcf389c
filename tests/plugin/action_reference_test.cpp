// The action table, its routes and the action reference agree: every
// registered action has exactly one route and every route a registration,
// and docs/actions.md has an entry for every registered action whose
// generated part matches the table.
//
// The generated parts of docs/actions.md (between the "generated" marks)
// come from the action table; the notes after them are written by hand.
// After a change to the table, run this test with OMBREXA_UPDATE_DOCS=1:
// it rewrites the generated parts, keeps the notes and adds an empty entry
// for a new action (which then fails until its notes are written).

#include "base/string_table.h"
#include "plugin/core/action_routes.h"
#include "plugin/core/action_table.h"
#include "plugin/core/prop_utils.h"
#include "plugin/core/string_ids.h"
#include "plugin/ui/ui_action_routes.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>
#include <map>
#include <set>
#include <sstream>

namespace
{

using namespace omx;
using namespace omx::plugin;

constexpr const char* kBegin
    = "<!-- generated from the action table: edit plugin/core/action_table.cpp -->";
constexpr const char* kEnd = "<!-- end of the generated part -->";

std::string docPath()
{
    return std::string(OMBREXA_SOURCE_DIR) + "/docs/actions.md";
}

std::string readFile(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
}

const char* kindName(char letter)
{
    switch (letter) {
    case 'n':
        return "number";
    case 'f':
        return "file";
    case 'v':
        return "variable (receives the result; its name is passed as written)";
    case 'o':
        return "page object";
    default:
        return "text";
    }
}

std::vector<std::string> paramNames(const ActionInfo& a)
{
    std::vector<std::string> names;
    std::string text = a.params;
    std::size_t pos = 0;
    while (pos <= text.size()) {
        std::size_t end = text.find("; ", pos);
        if (end == std::string::npos)
            end = text.size();
        names.push_back(text.substr(pos, end - pos));
        pos = end + 2;
    }
    return names;
}

std::string generatedPart(const ActionInfo& a)
{
    const auto names = paramNames(a);
    std::ostringstream s;
    s << kBegin << "\n`" << a.name;
    for (const auto& n : names)
        s << " \"" << n << '"';
    s << "` (id " << static_cast<int>(a.id) << ")\n\n| # | parameter | kind |\n|---|---|---|\n";
    for (std::size_t i = 0; i < names.size(); ++i)
        s << "| " << i + 1 << " | " << names[i] << " | " << kindName(a.kinds[i]) << " |\n";
    s << "\n> " << LoadStr(sidFirstActionHint + static_cast<int>(a.id) - kFirstActionId) << "\n"
      << kEnd << "\n";
    return s.str();
}

std::string typeNamesPart()
{
    std::string s = std::string(kBegin) + "\n";
    for (const auto& w : FieldTypeWords())
        s += (s.back() == '\n' ? "" : ", ") + std::string("`") + w + "`";
    return s + "\n" + kEnd + "\n";
}

// The document cut into its parts: what comes before the generated list of
// type names, and for each "### name" heading after it its generated part
// and the notes that follow.
struct Reference {
    std::string intro;
    std::map<std::string, std::string> generated; // action -> its generated part
    std::map<std::string, std::string> notes; // action -> hand-written notes
};

Reference parse(const std::string& text)
{
    Reference r;
    const std::size_t typeNames = text.find(kBegin);
    r.intro = text.substr(0, typeNames == std::string::npos ? text.size() : typeNames);
    std::size_t pos = text.find("\n### ", text.find("\n## ", r.intro.size()));
    while (pos != std::string::npos) {
        const std::size_t nameEnd = text.find('\n', pos + 5);
        const std::string name = text.substr(pos + 5, nameEnd - pos - 5);
        std::size_t next = text.find("\n### ", nameEnd);
        const std::size_t nextCategory = text.find("\n## ", nameEnd);
        const std::size_t stop = std::min(next, nextCategory);
        const std::string body = text.substr(
            nameEnd + 1, stop == std::string::npos ? std::string::npos : stop - nameEnd);
        const std::size_t b = body.find(kBegin);
        const std::size_t e = body.find(kEnd);
        if (b != std::string::npos && e != std::string::npos && e > b) {
            r.generated[name] = body.substr(b, e + std::string(kEnd).size() + 1 - b);
            r.notes[name] = body.substr(e + std::string(kEnd).size() + 1);
        } else {
            r.notes[name] = body;
        }
        pos = next;
    }
    return r;
}

std::string trimmed(const std::string& text)
{
    const auto b = text.find_first_not_of(" \n");
    const auto e = text.find_last_not_of(" \n");
    return b == std::string::npos ? std::string() : text.substr(b, e - b + 1);
}

// The whole reference: the intro (ending with the words that introduce the
// type names), the type names, then every category with its actions in
// registration order.
std::string compose(const Reference& old)
{
    std::string s = trimmed(old.intro) + "\n\n" + typeNamesPart();
    int category = -1;
    for (const auto& a : RegisteredActions()) {
        if (a.category != category) {
            category = a.category;
            s += "\n## " + ActionCategoryName(category) + "\n";
        }
        s += "\n### " + std::string(a.name) + "\n\n" + generatedPart(a);
        const auto notes = old.notes.find(a.name);
        const std::string text = notes == old.notes.end() ? std::string() : trimmed(notes->second);
        s += text.empty() ? "" : "\n" + text + "\n";
    }
    return s;
}

bool registered(const std::string& name)
{
    for (const auto& a : RegisteredActions())
        if (name == a.name)
            return true;
    return false;
}

} // namespace

TEST(ActionTable, IdsAndNamesAreUniqueAndNamed)
{
    std::set<int> ids;
    std::set<std::string> names;
    for (const auto& a : RegisteredActions()) {
        EXPECT_TRUE(ids.insert(a.id).second) << a.name;
        EXPECT_TRUE(names.insert(a.name).second) << a.name;
        EXPECT_EQ(ActionName(a.id), a.name);
        EXPECT_EQ(paramNames(a).size(), std::string(a.kinds).size()) << a.name;
    }
    EXPECT_EQ(ids.size(), static_cast<std::size_t>(kRegisteredActionCount));
    EXPECT_EQ(ActionName(aidImportFromXML), "omxImportFromXML");
    EXPECT_EQ(FindAction(aidImportFromXML), nullptr);
}

TEST(ActionRoutes, EveryRegisteredActionHasExactlyOneRouteAndEveryRouteARegistration)
{
    std::map<int, int> routes;
    for (const auto& r : ActionRoutes()) {
        ++routes[r.id];
        EXPECT_TRUE(r.preLookup || r.database) << r.id;
        EXPECT_NE(FindAction(r.id), nullptr) << "route without a registration: " << r.id;
    }
    for (const auto& a : RegisteredActions())
        EXPECT_EQ(routes[a.id], 1) << a.name;
    EXPECT_EQ(FindRoute(aidImportFromXML), nullptr);
    EXPECT_EQ(FindRoute(aidOpenDatabase)->database, nullptr);
    EXPECT_NE(FindRoute(aidPrintReport)->preLookup, nullptr);
    EXPECT_NE(FindRoute(aidPrintReport)->database, nullptr);
}

// The core hands an action to the user-interface module by the halves of its
// route; the module must serve exactly those halves, and nothing the core
// keeps for itself.
TEST(ActionRoutes, TheModuleServesExactlyWhatTheCoreForwards)
{
    for (const auto& r : ActionRoutes()) {
        SCOPED_TRACE(ActionName(r.id));
        const UiForwarding forwards = ForwardsToUiModule(r);
        const ActionRoute* ui = FindUiRoute(r.id);
        if (!forwards.preLookup && !forwards.database) {
            EXPECT_EQ(ui, nullptr) << "the module has a route the core never forwards";
            continue;
        }
        ASSERT_NE(ui, nullptr) << "forwarded to the module, which has no route";
        EXPECT_EQ(ui->preLookup != nullptr, forwards.preLookup);
        EXPECT_EQ(ui->database != nullptr, forwards.database);
    }
    EXPECT_TRUE(ForwardsToUiModule(*FindRoute(aidShowGrid)).database);
    EXPECT_FALSE(ForwardsToUiModule(*FindRoute(aidOpenTable)).database);
}

TEST(ActionReference, EveryRegisteredActionHasAnEntryMatchingTheTable)
{
    const std::string text = readFile(docPath());
    ASSERT_FALSE(text.empty()) << docPath();
    const Reference reference = parse(text);
    if (std::getenv("OMBREXA_UPDATE_DOCS")) {
        std::ofstream(docPath(), std::ios::binary) << compose(reference);
        GTEST_SKIP() << "rewrote " << docPath();
    }
    EXPECT_NE(text.find(typeNamesPart()), std::string::npos) << "the type names differ";
    for (const auto& a : RegisteredActions()) {
        SCOPED_TRACE(a.name);
        const auto g = reference.generated.find(a.name);
        ASSERT_NE(g, reference.generated.end()) << "no entry in docs/actions.md";
        EXPECT_EQ(g->second, generatedPart(a));
        EXPECT_FALSE(trimmed(reference.notes.at(a.name)).empty()) << "no notes";
        // Every registered action runs in this build: its notes say what it does.
        EXPECT_EQ(
            reference.notes.at(a.name).find("Not available in this build"), std::string::npos);
    }
    for (const auto& [name, part] : reference.generated)
        EXPECT_TRUE(registered(name)) << "an entry for no registered action: " << name;
    EXPECT_EQ(text, compose(reference)) << "run with OMBREXA_UPDATE_DOCS=1";
}
