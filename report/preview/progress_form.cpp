#include "report/preview/progress_form.h"

#include "gui/guard.h"
#include "report/model.h"
#include "report/text_utils.h"

#include <QApplication>
#include <QEvent>
#include <QLabel>
#include <QPushButton>

#include <memory>

using namespace omx::gui;
using namespace omx::report;

namespace omx::preview
{

namespace
{

// The message the window posts itself so that the work starts once the
// modal loop runs.
const QEvent::Type kStartWorkEvent = QEvent::Type(QEvent::User + 1025);

std::unique_ptr<TfrProgressForm>& theWindow()
{
    static std::unique_ptr<TfrProgressForm> window;
    return window;
}

} // namespace

TfrProgressForm::TfrProgressForm(QWidget* parent)
    : QDialog(parent, Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint)
{
    setFixedSize(278, 106);
    setFont(QFont(QStringLiteral("Liberation Sans"), 8));
    Prompt = new QLabel(this);
    Prompt->setGeometry(8, 12, 261, 19);
    Prompt->setAlignment(Qt::AlignHCenter | Qt::AlignTop);
    QFont bold = font();
    bold.setBold(true);
    Prompt->setFont(bold);
    Progress = new QLabel(this);
    Progress->setGeometry(8, 36, 261, 19);
    Progress->setAlignment(Qt::AlignHCenter | Qt::AlignTop);
    CancelBtn = new QPushButton(this);
    CancelBtn->setGeometry(100, 68, 75, 25);
    CancelBtn->setAutoDefault(false);
    connect(
        CancelBtn, &QPushButton::clicked, this, [this] { guarded([this] { CancelBtnClick(); }); });
}

int TfrProgressForm::ShowProgressForm(TfrReport& report, std::function<void()> work)
{
    Report = &report;
    OnStartWork = std::move(work);
    setWindowTitle(QString::fromStdString(ReportUiLabels()[12]));
    CancelBtn->setText(QString::fromStdString(ReportUiLabels()[13]));
    QCoreApplication::postEvent(this, new QEvent(kStartWorkEvent));
    const int result = exec();
    OnStartWork = nullptr;
    return result;
}

bool TfrProgressForm::event(QEvent* e)
{
    if (e->type() != kStartWorkEvent)
        return QDialog::event(e);
    // An error of the work ends the work; the window stays open with its
    // last texts until the user presses Cancel.
    guarded([this] {
        if (OnStartWork)
            OnStartWork();
    });
    return true;
}

void TfrProgressForm::SetPrompt(const std::string& text)
{
    Prompt->setText(QString::fromStdString(text));
    repaint();
}

void TfrProgressForm::SetProgressText(const std::string& text)
{
    Progress->setText(QString::fromStdString(text));
    repaint();
    // Cancel reaches the work through the events the work lets through.
    QCoreApplication::processEvents();
}

void TfrProgressForm::Close(int modalResult)
{
    done(modalResult);
}

void TfrProgressForm::CancelBtnClick()
{
    if (Report) {
        Report->Terminated = true;
        Report->Cancelled = true;
    }
    done(mrCancel);
}

void TfrProgressForm::reject()
{
    // Escape and the close box act as Cancel.
    guarded([this] { CancelBtnClick(); });
}

void InstallProgressWindow()
{
    if (!theWindow())
        theWindow() = std::make_unique<TfrProgressForm>();
    SetReportProgress(theWindow().get());
}

void RemoveProgressWindow()
{
    SetReportProgress(nullptr);
    theWindow().reset();
}

} // namespace omx::preview
