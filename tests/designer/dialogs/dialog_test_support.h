#pragma once

// Driving the designer's dialogs in tests: each dialog the code under test
// opens is handed to the next step of a script, which changes what it wants
// and confirms or cancels; a sample report with every kind of object and
// page setting to run them on.

#include "designer/dialogs/dialog_services.h"
#include "report/model.h"

#include <QDialog>
#include <QPushButton>
#include <QString>
#include <QWidget>

#include <gtest/gtest.h>

#include <deque>
#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace omx::designer::test
{

// One step: gets the open dialog and answers its result (use ok() or
// cancel()).
using DialogStep = std::function<int(QDialog&)>;

// Presses OK (so the dialog's own checks run) and answers the result: not
// Accepted when a check kept the dialog open.
int ok(QDialog& dialog);
inline int cancel(QDialog&)
{
    return QDialog::Rejected;
}

// Installs itself as the dialog runner while it lives; every dialog opened
// takes the next step (a dialog with no step left fails the test).
class DialogScript
{
public:
    DialogScript(std::initializer_list<DialogStep> steps);
    ~DialogScript();
    void add(DialogStep step) { m_steps.push_back(std::move(step)); }
    // Dialogs that were run.
    int run() const { return m_run; }
    bool done() const { return m_steps.empty(); }

private:
    std::deque<DialogStep> m_steps;
    int m_run = 0;
};

template <typename T> T* child(QDialog& dialog, const char* name)
{
    T* found = dialog.findChild<T*>(name);
    EXPECT_NE(found, nullptr) << "no child " << name;
    return found;
}

// Types `text` into `widget` one key press at a time, as a keyboard of the
// text's script would (QTest's key clicks take ASCII only).
void typeText(QWidget* widget, const QString& text);

// The bytes a report saves as.
std::vector<std::uint8_t> SavedBytes(report::TfrReport& report);

// A report with two pages covering what the dialogs edit: a custom
// landscape paper with odd margins, two columns and a background picture;
// a standard paper with printer-default margins; every partition type the
// dialogs serve with their flags and texts; text objects with extra flag
// bits, colours, fonts and conditional formatting; formulas; pictures from
// a file and from a field; lines and shapes.
std::unique_ptr<report::TfrReport> MakeSampleReport();

// Test data files.
std::string DataFile(const std::string& relative);

} // namespace omx::designer::test
