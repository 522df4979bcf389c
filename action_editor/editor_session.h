#pragma once

// The action editor's session without widgets: the action being edited
// (id, parameter texts, new or not), the editor's settings (last Database
// ID and table, start folders, the Database ID history), its connection,
// and the rules by which each action's parameters are read into the frames
// and written back. The dialog (action_wizard_form.h) shows the frames and
// hands their texts to the session; tests drive the session without a
// display.
//
// Each parameter's encoding lives in one rule here: a frame kind's rule
// (the connection of the connection frame, the Access password inside the
// option text, the table selector's defaults) or an action's effect after
// the write-back (the page objects offered for a new or opened table).

#include "action_editor/connection_history.h"
#include "action_editor/editor_connection.h"

#include <functional>
#include <string>
#include <utility>
#include <vector>

namespace omx::editor
{

struct ActionLayout;
struct FrameSpec;

// The parameters a write-back gives the host: each index once, in the order
// first written, with the text last written to it.
class ParamWrites
{
public:
    void set(int index, const std::string& text);
    // The text written to `index`; null when none was.
    const std::string* find(int index) const;
    const std::vector<std::pair<int, std::string>>& items() const { return m_items; }

private:
    std::vector<std::pair<int, std::string>> m_items;
};

// Offers the author the page objects of table `table` of `databaseId` with
// the field definitions `definitions` (the dialog asks, then copies them).
using TableObjectsOffer = std::function<void(
    const std::string& databaseId, const std::string& table, const std::string& definitions)>;

// Why OK is refused before anything is written: the frame (index in the
// layout) that takes the focus and the text shown; no reason: OK goes on.
struct WriteBackRefusal {
    int frame = -1;
    std::string reason;
};

class EditorSession
{
public:
    EditorSession() = default;
    EditorSession(const EditorSession&) = delete;
    EditorSession& operator=(const EditorSession&) = delete;

    // ---- the action -------------------------------------------------------------------------
    // Starts editing action `id` with the texts `params` as the host stores
    // them (missing ones read as empty); closes the connection.
    void begin(int id, const std::vector<std::string>& params);
    int actionId() const { return m_actionId; }
    // Whether the action is new (its first parameter is empty).
    bool isNew() const { return m_new; }
    // The action's layout; null for actions without one.
    const ActionLayout* layout() const;
    // The texts frame `spec` of the layout opens with: its parameters as
    // stored, read through the frame kind's rule.
    std::vector<std::string> frameTexts(const FrameSpec& spec) const;

    // ---- the write-back -----------------------------------------------------------------------
    // The reason OK is refused, before any frame is asked: `textsOf(i)` is
    // what frame i of the layout gives back (asked only for the frames a
    // rule reads).
    WriteBackRefusal refusal(
        const std::function<std::vector<std::string>(std::size_t frame)>& textsOf) const;
    // Writes the frames' texts back: each frame kind's rule encodes its
    // parameters, then the kinds' and the action's effects run (the history
    // and the publication's settings file, the page objects offered through
    // `offer`). Either it completes and answers what the host's parameters
    // get, or it raises and leaves the last Database ID and table and the
    // history as they were.
    ParamWrites writeBack(
        const std::vector<std::vector<std::string>>& texts, const TableObjectsOffer& offer);

    // ---- settings ---------------------------------------------------------------------------
    // The settings store and the publication's settings file (read once per
    // library lifetime and added to the history). Errors are shown.
    void LoadSettings();
    void SaveSettings();
    // Makes LastDB the first history entry with `connection` (an empty one
    // deletes it); the publication's settings file is written first, and
    // when it cannot be the history stays and the error is raised.
    void SaveConnectionHistory(const std::string& connection);

    std::string LastDB;
    std::string LastTable;
    std::string DatabaseDir;
    std::string ImageDir;
    ConnectionHistory History;
    // The Database IDs of the history, in its order.
    std::vector<std::string> GetDatabaseIDs() const { return History.names(); }

    // The editor's own connection (tables and fields of the chosen Database ID).
    EditorConnection& connection() { return m_connection; }

private:
    void writeBackFrames(const std::vector<std::vector<std::string>>& texts,
        const TableObjectsOffer& offer, ParamWrites& writes);

    int m_actionId = 0;
    bool m_new = false;
    std::vector<std::string> m_params;
    EditorConnection m_connection;
};

} // namespace omx::editor
