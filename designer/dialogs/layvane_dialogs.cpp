/*
 * Connects the designer window to the dialog functions. Each entry point opens a Session on this
 * object and its document, and then calls one editor with the window as parent. begin loads the
 * shared DialogServices from the document and the window's settings. end writes the values that
 * dialogs may change back into the settings and clears the callbacks that refer to the document or
 * to this object. editPartition chooses the editor by band type.
 */
#include "designer/dialogs/layvane_dialogs.h"

#include "designer/core/designer_document.h"
#include "designer/dialogs/about_form.h"
#include "designer/dialogs/band_editor_form.h"
#include "designer/dialogs/band_types_form.h"
#include "designer/dialogs/des_options_form.h"
#include "designer/dialogs/dialog_services.h"
#include "designer/dialogs/editor_form.h"
#include "designer/dialogs/formula_editor_form.h"
#include "designer/dialogs/g_editor_form.h"
#include "designer/dialogs/group_editor_form.h"
#include "designer/dialogs/header_editor_form.h"
#include "designer/dialogs/obj_pos_form.h"
#include "designer/dialogs/pgopt_form.h"
#include "designer/dialogs/report_properties_dialog.h"
#include "designer/widgets/designer_window.h"
#include "report/model.h"
#include "report/view_draw.h"

namespace omx::designer
{

LayvaneDialogs::LayvaneDialogs(DesignerWindow& window)
    : m_window(window)
{
}

void LayvaneDialogs::begin(DesignerDocument& document)
{
    DesignerDialogServices& services = DialogServices();
    // The connection is null whenever the document is not connected.
    services.DesignerConnection = document.connected() ? &document.designConnection() : nullptr;
    // The lambda holds a reference to the document and ChooseColor holds this, so both must be
    // cleared in end before either can go away.
    services.NoteObjectsChanging = [&document] { document.noteObjectsChanging(); };
    services.ChooseColor = [this](QWidget* anchor, Color& color) {
        return PopupColorPalette(m_window.colorPalette(), anchor, color);
    };
    const DesignerSettings& settings = m_window.settings();
    services.FieldSortOrder = settings.fieldSortOrder;
    services.LastTable = settings.lastTable;
    services.ImageDir = settings.imageDir;
    services.DatabaseDir = settings.databaseDir;
    // ReportDir is only read in; end does not copy it back.
    services.ReportDir = document.reportDir;
}

void LayvaneDialogs::end()
{
    DesignerDialogServices& services = DialogServices();
    DesignerSettings& settings = m_window.settings();
    // Only the field sort order, last table and the two folders go back into the settings.
    settings.fieldSortOrder = services.FieldSortOrder;
    settings.lastTable = services.LastTable;
    settings.imageDir = services.ImageDir;
    settings.databaseDir = services.DatabaseDir;
    services.DesignerConnection = nullptr;
    services.NoteObjectsChanging = nullptr;
    services.ChooseColor = nullptr;
}

bool LayvaneDialogs::reportProperties(
    DesignerDocument& document, ReportPropertiesValues& values, bool)
{
    Session session(*this, document);
    // The report's FileName is passed in for display only. On Cancel, values stays unchanged.
    ReportPropertiesSettings settings { values.connectionString, values.printerIndex,
        values.printerFlag, document.report().FileName };
    if (!ShowReportProperties(settings, &m_window))
        return false;
    values.connectionString = settings.Connection;
    values.printerIndex = settings.PrinterIndex;
    // PrinterFlag is narrowed to 16 bits on the way back.
    values.printerFlag = static_cast<std::int16_t>(settings.PrinterFlag);
    return true;
}

bool LayvaneDialogs::pageProperties(DesignerDocument& document, report::TfrPage& page)
{
    Session session(*this, document);
    return EditPageProperties(page, m_window.surface().rulerFormat(), &m_window);
}

bool LayvaneDialogs::choosePartitionType(
    DesignerDocument& document, bool subReportTarget, int& bandType)
{
    Session session(*this, document);
    return ChoosePartitionType(document.page(), subReportTarget, bandType, &m_window);
}

bool LayvaneDialogs::editPartition(
    DesignerDocument& document, report::TfrBandView& partition, bool isNew)
{
    Session session(*this, document);
    // The summary and the three data bands go to the data editor, the two group bands go to the
    // group editor, and every other band type goes to the header editor.
    switch (partition.GetBandType()) {
    case report::btReportSummary:
    case report::btMasterData:
    case report::btDetailData:
    case report::btSubDetailData:
        return EditDataPartition(partition, isNew, &m_window);
    case report::btGroupHeader:
    case report::btGroupFooter:
        return EditGroupPartition(partition, isNew, &m_window);
    default:
        return EditHeaderPartition(partition, isNew, &m_window);
    }
}

bool LayvaneDialogs::editText(DesignerDocument& document, report::TfrMemoView& text, bool isNew)
{
    Session session(*this, document);
    return EditTextObject(text, isNew, &m_window);
}

bool LayvaneDialogs::editFormula(
    DesignerDocument& document, report::TfrMemoView& formula, bool isNew)
{
    Session session(*this, document);
    return EditFormulaObject(formula, isNew, &m_window);
}

bool LayvaneDialogs::editPicture(
    DesignerDocument& document, report::TfrPictureView& picture, bool isNew)
{
    Session session(*this, document);
    return EditPictureObject(picture, isNew, &m_window);
}

bool LayvaneDialogs::objectPosition(
    DesignerDocument& document, report::TfrView& view, int rulerUnit)
{
    Session session(*this, document);
    // The page's horizontal resolution ResX is passed along with the ruler unit.
    return EditViewPosition(view, rulerUnit, document.page().PrnInfo.ResX, &m_window);
}

bool LayvaneDialogs::preferences(DesignerDocument& document)
{
    Session session(*this, document);
    // The preferences start from the surface and the global BandColour. On OK each one is applied
    // to the window, and the partition color is set both globally and in the settings.
    DesignerPreferences prefs { m_window.surface().showGrid, m_window.surface().gridSnap,
        m_window.surface().rulerFormat(), report::BandColour };
    if (!EditPreferences(prefs, &m_window))
        return false;
    m_window.setShowGrid(prefs.ShowGrid);
    m_window.setGridSnap(prefs.GridSnap);
    m_window.setRulerFormat(prefs.RulerFormat);
    report::BandColour = prefs.PartitionColor;
    m_window.settings().partitionColor = prefs.PartitionColor;
    return true;
}

void LayvaneDialogs::about(DesignerDocument&)
{
    ShowAbout(&m_window);
}

void InstallLayvaneDialogs(DesignerWindow& window)
{
    // The dialog registry takes ownership of the new instance.
    SetDesignerDialogs(std::make_unique<LayvaneDialogs>(window));
}

} // namespace omx::designer
