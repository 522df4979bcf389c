#pragma once

// Helpers of the designer tests: a recording view, scripted prompts and a
// document with objects placed by the test.

#include "designer/core/designer_document.h"

#include <deque>
#include <optional>
#include <string>
#include <vector>

namespace omx::test
{

class RecordingView : public designer::DesignerView
{
public:
    void statusText(const std::string& text) override { status.push_back(text); }
    void beep() override { ++beeps; }
    void repaintPage() override { ++repaints; }
    void statusConnection(bool connected) override { connection.push_back(connected); }
    std::vector<std::string> status;
    std::vector<bool> connection; // what the status bar was told, in order
    int beeps = 0;
    int repaints = 0;
};

// Answers the questions from queues the test fills; records what was asked.
class ScriptedPrompts : public designer::DesignerPrompts
{
public:
    Answer askSaveChanges(const std::string& text) override
    {
        asked.push_back(text);
        return saveChangesAnswer;
    }
    bool confirmOlderVersion(const std::string& text) override
    {
        asked.push_back(text);
        return olderVersionAnswer;
    }
    bool confirmDeletePage() override { return true; }
    std::optional<std::string> chooseOpenFile(const std::string&) override { return openFile; }
    std::optional<std::string> chooseSaveFile(
        const std::string&, const std::string& proposed) override
    {
        proposedNames.push_back(proposed);
        if (saveFiles.empty())
            return std::nullopt;
        auto name = saveFiles.front();
        saveFiles.pop_front();
        return name;
    }
    void message(const std::string& text) override { messages.push_back(text); }
    void showError(std::exception_ptr error) override
    {
        try {
            std::rethrow_exception(error);
        } catch (const std::exception& e) {
            errors.push_back(e.what());
        }
    }

    Answer saveChangesAnswer = Answer::Cancel;
    bool olderVersionAnswer = true;
    std::optional<std::string> openFile;
    std::deque<std::string> saveFiles;
    std::vector<std::string> asked, messages, errors, proposedNames;
};

// Appends an object of `type` at the given place, unselected; returns it.
report::TfrView& addObject(designer::DesignerDocument& doc, int type, const std::string& name,
    int left, int top, int width, int height);
report::TfrBandView& addPartition(
    designer::DesignerDocument& doc, int bandType, const std::string& name, int top, int height);
// Selects exactly the named objects of the current page.
void selectOnly(designer::DesignerDocument& doc, const std::vector<std::string>& names);
// Names of the current page's objects in list order.
std::vector<std::string> objectNames(const designer::DesignerDocument& doc);
// The report's design content as bytes (file form).
std::vector<std::uint8_t> reportBytes(designer::DesignerDocument& doc);

} // namespace omx::test
