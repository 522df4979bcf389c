#include "action_editor/editor_session.h"

#include "action_editor/action_layout.h"
#include "action_editor/editor_services.h"
#include "action_editor/editor_string_ids.h"
#include "action_editor/table_objects_text.h"
#include "base/data_protection.h"
#include "base/option_text.h"
#include "base/settings_store.h"
#include "base/string_table.h"
#include "base/text.h"
#include "db/connection_string.h"
#include "plugin/core/action_table.h"
#include "plugin/core/host_helpers.h"

#include <algorithm>
#include <map>

namespace omx::editor
{

using namespace omx::plugin;

void ParamWrites::set(int index, const std::string& text)
{
    for (auto& item : m_items)
        if (item.first == index) {
            item.second = text;
            return;
        }
    m_items.emplace_back(index, text);
}

const std::string* ParamWrites::find(int index) const
{
    for (const auto& item : m_items)
        if (item.first == index)
            return &item.second;
    return nullptr;
}

namespace
{

using Texts = std::vector<std::string>;

std::string At(const Texts& texts, std::size_t i)
{
    return i < texts.size() ? texts[i] : std::string();
}

// ---- the frame kinds' rules -----------------------------------------------------------------

// How the parameters of one frame kind are read and written back. A kind
// without a rule opens with its parameters as stored and writes each text
// to its parameter.
struct KindRule {
    // The stored texts into what the frame shows.
    void (*open)(const EditorSession& session, Texts& texts) = nullptr;
    // The frame's texts into parameters.
    void (*store)(
        EditorSession& session, const FrameSpec& spec, const Texts& texts, ParamWrites& writes)
        = nullptr;
    // After every frame was written: effects that may fail.
    void (*finish)(
        EditorSession& session, const FrameSpec& spec, const Texts& texts, ParamWrites& writes)
        = nullptr;
};

void StoreEachText(const FrameSpec& spec, const Texts& texts, ParamWrites& writes)
{
    for (std::size_t i = 0; i < spec.params.size() && i < texts.size(); ++i)
        writes.set(spec.params[i], texts[i]);
}

// The Database ID a database frame shows is the session's last one.
void StoreDatabaseId(
    EditorSession& session, const FrameSpec& spec, const Texts& texts, ParamWrites& writes)
{
    session.LastDB = At(texts, 0);
    writes.set(spec.params[0], session.LastDB);
}

// Table selector: empty Database ID and table start from the last ones.
void OpenTableSelect(const EditorSession& session, Texts& texts)
{
    if (!texts.empty() && texts[0].empty())
        texts[0] = session.LastDB;
    if (texts.size() > 1 && texts[1].empty())
        texts[1] = session.LastTable;
}

void StoreTableSelect(
    EditorSession& session, const FrameSpec& spec, const Texts& texts, ParamWrites& writes)
{
    StoreDatabaseId(session, spec, texts, writes);
    if (spec.showTable && texts.size() > 1 && spec.params.size() > 1) {
        session.LastTable = texts[1];
        writes.set(spec.params[1], session.LastTable);
    }
}

// Connection frame: the connection is written with its double quotes
// encoded and becomes the Database ID's history entry.
void StoreDBConnect(
    EditorSession& session, const FrameSpec& spec, const Texts& texts, ParamWrites& writes)
{
    StoreDatabaseId(session, spec, texts, writes);
    writes.set(spec.params[1], EncodeQuotes(DecodeQuotes(At(texts, 1))));
}

void FinishDBConnect(EditorSession& session, const FrameSpec&, const Texts& texts, ParamWrites&)
{
    session.SaveConnectionHistory(DecodeQuotes(At(texts, 1)));
}

// Access frame: its password is the Password option of the option text
// (the frame's third parameter, which the option frame shows too).
//
// The password read from an option text: its Password option; the whole
// text when it names neither Password nor CursorLocation; else none.
std::string AccessPassword(const std::string& optionText)
{
    const std::string decoded = DecodeQuotes(optionText);
    OptionListGuard guard;
    if (!ParseOptions(decoded))
        return decoded;
    std::string value;
    if (GetOptionRaw("Password", value))
        return value;
    if (!GetOptionRaw("CursorLocation", value))
        return decoded;
    return {};
}

// The option text with `password` put before the other options. A password
// held in a variable alone ("[pw]"), with no other option, is written back
// bare as it was given: the variable may hold the options themselves.
std::string AccessOptionText(const std::string& password, const std::string& optionText)
{
    if (password.empty())
        return optionText;
    if (optionText.empty() && ContainsVariableRef(password))
        return EncodeQuotes(password);
    std::string pair = "Password=" + password;
    if (pair.find(';') != std::string::npos)
        pair = "\"" + replaceAll(pair, "\"", "\"\"") + "\"";
    std::string value = EncodeQuotes(pair);
    if (!optionText.empty())
        value += ";" + optionText;
    return value;
}

// The history's connection of an Access file: the file alone, or with its
// password a connection string.
std::string AccessHistoryConnection(const std::string& file, const std::string& password)
{
    if (password.empty())
        return file;
    return "Provider=Microsoft.Jet.OLEDB.4.0;Data Source=" + db::quoteConnectionValue(file)
        + ";Jet OLEDB:Database Password=" + db::quoteConnectionValue(password) + ";";
}

void OpenAccessConnect(const EditorSession&, Texts& texts)
{
    if (texts.size() > 2)
        texts[2] = AccessPassword(texts[2]);
}

// The option frame that shares the Access frame's third parameter: a text
// that is the password alone is the Access frame's, not an option text.
void OpenAccessOptions(const EditorSession& session, Texts& texts)
{
    const ActionLayout* layout = session.layout();
    if (!layout || texts.empty())
        return;
    const bool shared = std::any_of(layout->frames.begin(), layout->frames.end(),
        [](const FrameSpec& f) { return f.kind == FrameKind::AccessConnect; });
    if (shared && AccessPassword(texts[0]) == DecodeQuotes(texts[0]))
        texts[0].clear();
}

void StoreAccessConnect(
    EditorSession& session, const FrameSpec& spec, const Texts& texts, ParamWrites& writes)
{
    StoreDatabaseId(session, spec, texts, writes);
    writes.set(spec.params[1], EncodeQuotes(DecodeQuotes(At(texts, 1))));
    // the password is written with the options, once the option frame wrote them
}

void FinishAccessConnect(
    EditorSession& session, const FrameSpec& spec, const Texts& texts, ParamWrites& writes)
{
    const std::string file = DecodeQuotes(At(texts, 1));
    const std::string password = trim(DecodeQuotes(At(texts, 2)));
    session.SaveConnectionHistory(AccessHistoryConnection(file, password));
    const std::string* options = writes.find(spec.params[2]);
    writes.set(spec.params[2], AccessOptionText(password, options ? *options : std::string()));
}

const KindRule* FindKindRule(FrameKind kind)
{
    static const std::map<FrameKind, KindRule> rules = {
        { FrameKind::TableSelect, { OpenTableSelect, StoreTableSelect, nullptr } },
        { FrameKind::DBConnect, { nullptr, StoreDBConnect, FinishDBConnect } },
        { FrameKind::AccessConnect,
            { OpenAccessConnect, StoreAccessConnect, FinishAccessConnect } },
        { FrameKind::PropEdit, { OpenAccessOptions, nullptr, nullptr } },
    };
    auto it = rules.find(kind);
    return it == rules.end() ? nullptr : &it->second;
}

// ---- the actions' effects after the write-back ---------------------------------------------

// omxOpenTable: the page objects of the opened table, when its fields can be read.
void OfferOpenedTable(EditorSession& session, const ParamWrites&, const TableObjectsOffer& offer)
{
    std::string definitions;
    try {
        definitions = TableFieldDefinitions(session.connection(), session.LastTable);
    } catch (const std::exception&) {
        return;
    }
    if (!definitions.empty())
        offer(session.LastDB, session.LastTable, definitions);
}

// omxCreateTable: the new table becomes the last one; its page objects are
// offered from the field definitions.
void OfferCreatedTable(
    EditorSession& session, const ParamWrites& writes, const TableObjectsOffer& offer)
{
    if (const std::string* table = writes.find(1))
        session.LastTable = *table;
    const std::string* fields = writes.find(2);
    const std::string definitions = fields ? DecodeQuotes(*fields) : std::string();
    if (!definitions.empty())
        offer(session.LastDB, session.LastTable, definitions);
}

using ActionEffect = void (*)(EditorSession&, const ParamWrites&, const TableObjectsOffer&);

ActionEffect FindActionEffect(int id)
{
    switch (id) {
    case aidOpenTable:
        return OfferOpenedTable;
    case aidCreateTable:
        return OfferCreatedTable;
    default:
        return nullptr;
    }
}

} // namespace

// ---- the action -------------------------------------------------------------------------------

void EditorSession::begin(int id, const std::vector<std::string>& params)
{
    m_actionId = id;
    m_params = params;
    m_new = trim(At(params, 0)).empty();
    m_connection.close();
}

const ActionLayout* EditorSession::layout() const
{
    return FindActionLayout(m_actionId);
}

std::vector<std::string> EditorSession::frameTexts(const FrameSpec& spec) const
{
    Texts texts;
    for (int p : spec.params)
        texts.push_back(p >= 0 ? At(m_params, static_cast<std::size_t>(p)) : std::string());
    if (const KindRule* rule = FindKindRule(spec.kind); rule && rule->open)
        rule->open(*this, texts);
    return texts;
}

// ---- the write-back ---------------------------------------------------------------------------

WriteBackRefusal EditorSession::refusal(
    const std::function<std::vector<std::string>(std::size_t frame)>& textsOf) const
{
    // omxCreateTable: a table name the database reserves.
    const ActionLayout* l = layout();
    if (m_actionId == aidCreateTable && l && l->frames.size() > 1
        && l->frames[1].kind == FrameKind::EditBox) {
        const std::string name = At(textsOf(1), 0);
        if (IsReservedWord(name))
            return { 1, FormatText(LoadStr(sidReservedTableName), { upperCase(trim(name)) }) };
    }
    return {};
}

ParamWrites EditorSession::writeBack(
    const std::vector<std::vector<std::string>>& texts, const TableObjectsOffer& offer)
{
    const std::string lastDb = LastDB, lastTable = LastTable;
    const ConnectionHistory history = History;
    ParamWrites writes;
    try {
        writeBackFrames(texts, offer, writes);
    } catch (...) {
        LastDB = lastDb;
        LastTable = lastTable;
        History = history;
        throw;
    }
    return writes;
}

void EditorSession::writeBackFrames(const std::vector<std::vector<std::string>>& texts,
    const TableObjectsOffer& offer, ParamWrites& writes)
{
    const ActionLayout* l = layout();
    if (!l)
        return;
    const std::size_t count = std::min(l->frames.size(), texts.size());
    for (std::size_t i = 0; i < count; ++i) {
        const FrameSpec& spec = l->frames[i];
        const KindRule* rule = FindKindRule(spec.kind);
        if (rule && rule->store)
            rule->store(*this, spec, texts[i], writes);
        else
            StoreEachText(spec, texts[i], writes);
    }
    for (std::size_t i = 0; i < count; ++i) {
        const FrameSpec& spec = l->frames[i];
        if (const KindRule* rule = FindKindRule(spec.kind); rule && rule->finish)
            rule->finish(*this, spec, texts[i], writes);
    }
    if (ActionEffect effect = FindActionEffect(m_actionId))
        effect(*this, writes, offer);
}

// ---- settings ---------------------------------------------------------------------------------

void EditorSession::LoadSettings()
{
    try {
        SettingsStore store;
        DataProtector protector;
        LastDB = store.readString(kEditorKey, "LastDB", "");
        LastTable = store.readString(kEditorKey, "LastTable", "");
        History = ReadConnectionHistory(store, protector);
        DatabaseDir = store.readString(kEditorKey, "DatabaseDir", "");
        ImageDir = store.readString(kEditorKey, "ImageDir", "");
        EditorFont& font = EditorFontSetting();
        font.name = store.readString(kEditorFontKey, "EditorFontName", font.name);
        font.size
            = static_cast<int>(store.readInteger(kEditorFontKey, "EditorFontSize", font.size));

        const std::string publication = GetPublicationFile();
        if (!publication.empty() && !PublicationsRead().count(publication)) {
            PublicationsRead().insert(publication);
            std::string id, connection;
            if (ReadPublicationSettings(
                    PublicationSettingsFile(publication), protector, id, connection)
                && !History.contains(id))
                History.append(id, connection);
        }
    } catch (const std::exception& e) {
        ShowException(e);
    }
}

void EditorSession::SaveSettings()
{
    try {
        SettingsStore store;
        DataProtector protector;
        store.update([&](SettingsData& data) {
            data.writeString(kEditorKey, "LastDB", LastDB);
            data.writeString(kEditorKey, "LastTable", LastTable);
            data.writeString(kEditorKey, "DatabaseDir", DatabaseDir);
            data.writeString(kEditorKey, "ImageDir", ImageDir);
        });
        WriteConnectionHistory(store, protector, History);
    } catch (const std::exception& e) {
        ShowException(e);
    }
}

void EditorSession::SaveConnectionHistory(const std::string& connection)
{
    if (LastDB.empty())
        return;
    // The settings file first: when it cannot be written the history stays.
    const std::string publication = GetPublicationFile();
    if (!publication.empty()) {
        DataProtector protector;
        WritePublicationSettings(
            PublicationSettingsFile(publication), protector, LastDB, connection);
        PublicationsRead().insert(publication);
    }
    History.setFirst(LastDB, connection);
}

} // namespace omx::editor
