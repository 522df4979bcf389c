// layvane: the report designer program. Started with the path of a report
// file (the design-time plug-in passes one) or with none.

#include "designer/dialogs/dialog_services.h"
#include "designer/dialogs/layvane_dialogs.h"
#include "designer/widgets/designer_help.h"
#include "designer/widgets/designer_window.h"
#include "designer/widgets/error_display.h"
#include "designer/widgets/hint_window.h"
#include "designer/widgets/varnel_theme.h"
#include "gui/guard.h"
#include "gui/tessary_palette.h"
#include "report/preview/preview_form.h"

#include <QApplication>

int main(int argc, char** argv)
{
    QApplication app(argc, argv);
    QApplication::setApplicationName(QStringLiteral("Dedodi Doderizu"));
    omx::gui::InitTessaryPalette();
    omx::designer::InstallDesignerErrorDisplay();
    // Any exception that reaches the GUI's unhandled-error hook is shown through
    // ShowDatabaseError.
    omx::gui::SetUnhandledErrorHandler(
        [](std::exception_ptr error) { omx::designer::ShowDatabaseError(error); });
    omx::preview::InstallReportPreviewWindow();
    // The themed style and hint window are set up only on hi-color displays; otherwise Qt's
    // default style stays.
    if (omx::gui::IsHiColorDisplay) {
        QApplication::setStyle(new omx::designer::VarnelTheme3());
        omx::gui::UseThemedLook = true;
        omx::designer::InstallHintWindow();
    }
    int result = 0;
    {
        // Kept in an inner scope so the window is destroyed before RemoveReportPreviewWindow runs.
        omx::designer::DesignerWindow window;
        omx::designer::InstallLayvaneDialogs(window);
        omx::designer::DialogServices().ShowHelp
            = [](const std::string& topic) { omx::designer::ShowDesignerHelp(topic); };
        window.show();
        // Only the first argument is used, decoded from the local 8-bit encoding; with none, start
        // gets an empty path.
        window.start(argc > 1 ? QString::fromLocal8Bit(argv[1]) : QString());
        result = app.exec();
        // Clears the installed dialog set while the window still exists, so Dialogs() falls back
        // to the defaults.
        omx::designer::SetDesignerDialogs(nullptr);
    }
    omx::preview::RemoveReportPreviewWindow();
    return result;
}
