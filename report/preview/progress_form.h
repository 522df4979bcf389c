#pragma once

// The progress window: it runs a build pass or a print job inside its
// modal loop and offers Cancel. Cancel sets the report's Terminated and
// Cancelled flags. An error that escapes the work goes to the handler of
// unhandled errors; the window then keeps its last texts and stays open
// until Cancel.

#include "report/progress_window.h"

#include <QDialog>

class QLabel;
class QPushButton;

namespace omx::preview
{

class TfrProgressForm : public QDialog, public report::ReportProgressWindow
{
public:
    explicit TfrProgressForm(QWidget* parent = nullptr);

    int ShowProgressForm(report::TfrReport& report, std::function<void()> work) override;
    void SetPrompt(const std::string& text) override;
    void SetProgressText(const std::string& text) override;
    void Close(int modalResult) override;
    void CancelBtnClick();

    report::TfrReport* Report = nullptr;
    std::function<void()> OnStartWork;

    QLabel* Prompt;
    QLabel* Progress;
    QPushButton* CancelBtn;

protected:
    bool event(QEvent* e) override;
    void reject() override;
};

// Creates the one progress window and installs it for the engine (needs a
// QApplication); RemoveProgressWindow undoes it.
void InstallProgressWindow();
void RemoveProgressWindow();

} // namespace omx::preview
