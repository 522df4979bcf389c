/*
 * Holds the table that tells the action editor which frames edit each action's parameters, plus
 * help-topic and delimiter-text helpers. Small builder functions make a FrameSpec from a kind, the
 * parameter numbers it works on and a caption, and set flags such as narrow or showTable. Row
 * helpers build the option rows shown by property-edit frames. BuildLayouts assembles every
 * action's frame list and sorts it by action id. ActionLayouts caches that result, and
 * FindActionLayout binary-searches it, which depends on the sort. HelpCategory maps id ranges to
 * help pages, and the delimiter functions convert between shown names and stored escape text.
 */
#include "action_editor/action_layout.h"

#include "action_editor/editor_services.h"
#include "action_editor/editor_string_ids.h"
#include "base/option_text.h"
#include "base/string_table.h"
#include "base/text.h"
#include "plugin/core/action_table.h"

#include <algorithm>

namespace omx::editor
{

using namespace omx::plugin;
using controls::esBoolean;
using controls::esColor;
using controls::esFont;
using controls::esGradient;
using controls::esPickList;
using controls::esSimple;

namespace
{

// ---- frame builders, named as the reference names the frames ------------------

FrameSpec Frame(FrameKind kind, std::vector<int> params, std::string caption = {})
{
    // Every builder goes through here; params holds the parameter numbers the frame works on, e.g.
    // AC(0, 1, 2) gives the Access frame parameters 0 to 2.
    FrameSpec f;
    f.kind = kind;
    f.params = std::move(params);
    f.caption = std::move(caption);
    return f;
}

FrameSpec DB(int p)
{
    // Database-only selector with one parameter; showTable stays at its default.
    return Frame(FrameKind::TableSelect, { p });
}

FrameSpec DBT(int p, int t)
{
    // Database and table selector: two parameters, and showTable set so the table choice is shown
    // as well.
    FrameSpec f = Frame(FrameKind::TableSelect, { p, t });
    f.showTable = true;
    return f;
}

FrameSpec DC(int id, int connection)
{
    return Frame(FrameKind::DBConnect, { id, connection });
}

FrameSpec AC(int id, int file, int password)
{
    return Frame(FrameKind::AccessConnect, { id, file, password });
}

FrameSpec EB(std::string caption, int p)
{
    return Frame(FrameKind::EditBox, { p }, std::move(caption));
}

FrameSpec CB(std::string caption, int p, std::vector<std::string> items = {})
{
    FrameSpec f = Frame(FrameKind::ComboBox, { p }, std::move(caption));
    f.items = std::move(items);
    return f;
}

FrameSpec DL(std::string subCaption, int p)
{
    // Every delimiter frame has the caption "Delimiter:" and is narrow; the argument becomes its
    // sub-caption.
    FrameSpec f = Frame(FrameKind::Delimiter, { p }, "Delimiter:");
    f.subCaption = std::move(subCaption);
    f.narrow = true;
    return f;
}

// The Yes/No radio group.
FrameSpec RGYesNo(std::string caption, int p)
{
    FrameSpec f = Frame(FrameKind::RadioGroup, { p }, std::move(caption));
    // The choices are loaded from the string table, so they follow the same localized Yes and No
    // words as the boolean option rows.
    f.items = { LoadStr(sidYes), LoadStr(sidNo) };
    return f;
}

FrameSpec FS(std::string caption, int p)
{
    return Frame(FrameKind::FieldSelect, { p }, std::move(caption));
}

FrameSpec FN(std::string caption, int p, FileFilter filter, bool writes)
{
    FrameSpec f = Frame(FrameKind::FileName, { p }, std::move(caption));
    f.filter = filter;
    // readsFile is always the opposite of writesFile, so each file frame is either a save target
    // or an input file.
    f.writesFile = writes;
    f.readsFile = !writes;
    return f;
}

FrameSpec PE(std::string caption, int p, int rows, std::vector<OptionRowSpec> options = {})
{
    FrameSpec f = Frame(FrameKind::PropEdit, { p }, std::move(caption));
    // rows is stored as given and need not match the number of options: grid properties pass 8
    // with 34 option rows.
    f.rows = rows;
    f.options = std::move(options);
    return f;
}

FrameSpec FP(std::string listLabel, int p)
{
    // The caption is always "Fields:"; the argument is the list's only label.
    FrameSpec f = Frame(FrameKind::FieldPicker, { p }, "Fields:");
    f.labels = { std::move(listLabel) };
    return f;
}

FrameSpec TF(std::string caption, std::vector<std::string> labels, std::vector<int> params)
{
    // Each call below passes one label per parameter, e.g. the value-list table has three labels
    // for parameters 3, 4 and 5.
    FrameSpec f = Frame(FrameKind::TableFieldSelect, std::move(params), std::move(caption));
    f.labels = std::move(labels);
    return f;
}

FrameSpec Paired(FrameSpec f)
{
    f.pairFirst = true;
    return f;
}

FrameSpec Var(std::string subCaption, int p)
{
    // A narrow variable edit box captioned "Variable:", used for the many result-variable
    // parameters.
    return EB("Variable:", p).sub(std::move(subCaption)).var().makeNarrow();
}

// ---- option rows ---------------------------------------------------------------------

OptionRowSpec Row(std::string name, std::string def, controls::TEditStyleEx style = esSimple,
    std::string pick = {})
{
    // A fixed pick source and the trailing false are the defaults; PickRow and the callers below
    // change the source or flags afterwards.
    return OptionRowSpec { std::move(name), std::move(def), style, std::move(pick),
        PickSource::Fixed, false };
}

OptionRowSpec YesRow(std::string name)
{
    // A boolean row whose default is the localized Yes; NoRow below defaults to No.
    return Row(std::move(name), LoadStr(sidYes), esBoolean);
}

OptionRowSpec NoRow(std::string name)
{
    return Row(std::move(name), LoadStr(sidNo), esBoolean);
}

OptionRowSpec PickRow(std::string name, std::string def, PickSource source)
{
    // The choices come from the named source, so the fixed pick text stays empty.
    OptionRowSpec r = Row(std::move(name), std::move(def), esPickList);
    r.pickSource = source;
    return r;
}

OptionRowSpec Alignment(std::string name, std::string def)
{
    // Pick lists are written as one comma-separated string of choices.
    return Row(std::move(name), std::move(def), esPickList, "Left,Center,Right");
}

OptionRowSpec Range()
{
    return Row("Range", "All", esPickList, "Current,All");
}

// Shared by the grid properties frame; the two event rows pick from the script's subroutines and
// default to empty.
std::vector<OptionRowSpec> GridPropertyRows()
{
    return {
        Row("Color", "Window", esColor),
        Row("Font", "Arial,9,Normal,ANSI_CHARSET", esFont),
        Row("FontColor", "WindowText", esColor),
        Row("AlternateRowColor", "Window", esColor),
        Row("AlternateRowFontColor", "WindowText", esColor),
        Row("RowHeight", "22"),
        Row("TitleColor", "BtnFace", esGradient),
        Row("TitleFont", "Arial,9,Normal,ANSI_CHARSET", esFont),
        Row("TitleFontColor", "BtnText", esColor),
        Row("TitleRowHeight", "22"),
        Row("HighlightColor", "Highlight", esGradient),
        Row("HighlightFontColor", "HighlightText", esColor),
        Row("EditColor", "Window", esColor),
        Row("EditFontColor", "WindowText", esColor),
        YesRow("ShowTitles"),
        YesRow("3DTitles"),
        YesRow("ShowGraphics"),
        YesRow("ShowIndicator"),
        YesRow("ShowColumnLines"),
        YesRow("ShowRowLines"),
        Row("GridLineWidth", "1"),
        Row("GridLineColor", "BtnFace", esColor),
        YesRow("AllowRowResize"),
        YesRow("AllowColumnResize"),
        YesRow("AllowColumnSort"),
        YesRow("ConfirmDelete"),
        NoRow("ReadOnly"),
        NoRow("EditOnly"),
        NoRow("RowSelect"),
        Row("ShowScrollBars", "Auto", esPickList, "Auto,Horizontal,Vertical,None"),
        YesRow("ShowNavigationBar"),
        YesRow("GetDefaultValues"),
        PickRow("OnDoubleClick", "", PickSource::Subroutines),
        PickRow("OnRightClick", "", PickSource::Subroutines),
    };
}

std::vector<OptionRowSpec> HtmlExportRows()
{
    // [#13] is the same escape that the delimiter helpers below treat as a carriage return.
    OptionRowSpec header = Row("HtmlHeader",
        "<html><head><title><#TITLE></title>[#13]<style type=text/css>[#13]#STYLE[#13]</style>"
        "[#13]</head><body>");
    // This long default is marked to apply only when the action is new.
    header.defaultOnlyWhenNew = true;
    return { Range(), NoRow("IncludeHidden"), YesRow("IncludeFieldNames"), Row("Title", ""), header,
        Row("HtmlFooter", "") };
}

std::vector<OptionRowSpec> ListPrintRows()
{
    return { YesRow("PrintDialog"),
        Row("Orientation", "Portrait", esPickList, "Portrait,Landscape"), YesRow("GridLines"),
        YesRow("ColumnTitles"), NoRow("RecordNumbers"), NoRow("AutoWidth"),
        YesRow("UseGridAttributes"), Row("LeftMargin", "0.25in"), Row("RightMargin", "0.25in"),
        Row("TopMargin", "0.5in"), Row("BottomMargin", "0.5in") };
}

std::vector<OptionRowSpec> HeaderFooterRows()
{
    return { Alignment("Alignment", "Center"), Row("Font", "Arial,10,Normal,ANSI_CHARSET", esFont),
        Row("FontColor", "Black", esColor) };
}

std::vector<OptionRowSpec> AccessFileRows()
{
    OptionRowSpec password = Row("Password", "");
    // Marked secret so the Access password row is flagged apart from plain text rows.
    password.secret = true;
    return { password, NoRow("Encrypted") };
}

std::vector<OptionRowSpec> NavigatorHintRows()
{
    return { Row("First", "First"), Row("Previous", "Previous"), Row("Next", "Next"),
        Row("Last", "Last"), Row("Add", "Add Record"), Row("Delete", "Delete Record"),
        Row("Edit", "Edit Record"), Row("Save", "Save Edits"), Row("Cancel", "Cancel Edits"),
        Row("Refresh", "Refresh"), Row("DeletePrompt", "Delete record?"),
        Row("DeleteTitle", "Confirm") };
}

std::vector<OptionRowSpec> PreviewHintRows()
{
    return { Row("Title", "Report Preview"), Row("Print", "Print"), Row("Zoom", "Zoom"),
        Row("First", "First"), Row("Previous", "Previous"), Row("Next", "Next"),
        Row("Last", "Last"), Row("Close", "Close"), Row("FitPage", "Fit Page"),
        Row("FitWidth", "Fit Width"), Row("FacingPages", "Facing Pages"), Row("Page", "Page"),
        Row("PreparingReport", "Preparing Report"), Row("Cancel", "Cancel"),
        Row("PerformingFirstPass", "Performing First Pass"),
        Row("PerformingFinalPass", "Performing Final Pass"), Row("PageXOfY", "Page %p of %t"),
        Row("PrintingReport", "Printing Report") };
}

FrameSpec ReportFile(int p)
{
    // Report files are read, not written, and the frame gets a launch button.
    FrameSpec f = FN("Report File:", p, FileFilter::Reports, false);
    f.launchButton = true;
    return f;
}

FrameSpec AggregateField()
{
    // All four aggregate actions edit parameter 2 with the same caption.
    return FS("Field:", 2).sub("used to perform calculation");
}

std::vector<ActionLayout> BuildLayouts()
{
    // Fetched once and shared by the Data Type and Direction combos of the add-parameter layout.
    const std::vector<std::string> dataTypes = FieldTypeWords();
    const std::vector<std::string> directions = ParamDirectionWords();

    // Grid properties: parameter 2, 8 rows, a preview button, and only named options.
    FrameSpec gridProps = PE("Grid Properties:", 2, 8, GridPropertyRows());
    gridProps.previewButton = true;
    gridProps.namedOnly = true;

    FrameSpec fieldProps = PE("Field Properties:", 3, 8,
        { Alignment("Alignment", "Left"), Alignment("TitleAlignment", "Left"), Row("PickList", ""),
            Row("DropDownRows", "7"), Row("DisplayFormat", ""), Row("EditMask", ""),
            Row("DefaultValue", ""), Row("ValidChars", ""), Row("ColumnWidth", ""),
            NoRow("ReadOnly"), YesRow("Visible") });
    fieldProps.namedOnly = true;

    // Column titles and widths share the same setup: rows per field, plain titles, other options
    // kept; only the widths frame has a preview button.
    FrameSpec columnTitles = PE("Column Titles:", 2, 8);
    columnTitles.plainTitles = true;
    columnTitles.fieldRows = true;
    columnTitles.keepOtherOptions = true;
    FrameSpec columnWidths = PE("Column Widths:", 2, 8);
    columnWidths.plainTitles = true;
    columnWidths.fieldRows = true;
    columnWidths.keepOtherOptions = true;
    columnWidths.previewButton = true;

    FrameSpec accessOptions
        = PE("Options:", 2, 1, { Row("CursorLocation", "Client", esPickList, "Client,Server") });
    accessOptions.namedOnly = true;

    FrameSpec valueListPos = PE("Properties:", 4, 4,
        { Row("Left", "0"), Row("Top", "0"), Row("Width", "150"), Row("RowCount", "10") });
    valueListPos.positionButton = true;
    // The list ends with the localized Default word, the same text the DateFormat row uses as its
    // default, so the default is one of the choices.
    std::string dateFormats = "m/d/yy,d/m/yy,yy/m/d,m/d/yyyy,d/m/yyyy,yyyy/m/d,mm/dd/yy,dd/mm/yy,"
                              "yy/mm/dd,"
        + LoadStr(sidDefault);
    FrameSpec datePos = PE("Properties:", 0, 4,
        { Row("Left", "0"), Row("Top", "0"), Row("InitialDate", ""),
            Row("DateFormat", LoadStr(sidDefault), esPickList, dateFormats) });
    datePos.positionButton = true;

    FrameSpec background = FN("Background Image:", 2, FileFilter::Pictures, false);
    background.imageFolder = true;

    // The end-relationship layout uses a reduced master-detail frame on parameters 1 and 2; the
    // define-relationship layout uses the full frame on 1 to 5.
    FrameSpec reduced = Frame(FrameKind::MasterDetail, { 1, 2 });
    reduced.reduced = true;

    FrameSpec fieldDef = Frame(FrameKind::FieldDef, { 2, 3 });

    // Listed in any order; the sort at the end puts them in id order for lookup.
    std::vector<ActionLayout> t = {
        { aidOpenDatabase, { DC(0, 1) } },
        { aidCloseDatabase, { DB(0) } },
        { aidOpenTable,
            { DBT(0, 1),
                [] {
                    // An immediately run lambda sets subroutineItems on the built frame, so the
                    // OnChange combo lists subroutines.
                    FrameSpec f = CB("OnChange Subroutine:", 2).sub("optional");
                    f.subroutineItems = true;
                    return f;
                }() } },
        { aidCloseTable, { DBT(0, 1) } },
        { aidExecSQL,
            { DB(0), Frame(FrameKind::SQLEditor, { 1 }, "SQL Commands:"),
                EB("Results Table:", 2).sub("optional").makeNarrow() } },
        { aidQuery, { DBT(0, 1), Frame(FrameKind::Query, { 2 }, "Query:") } },
        { aidShowAll, { DBT(0, 1) } },
        { aidNext, { DBT(0, 1) } },
        { aidPrev, { DBT(0, 1) } },
        { aidFirst, { DBT(0, 1) } },
        { aidLast, { DBT(0, 1) } },
        { aidShowErrors, { RGYesNo("Display Error Messages:", 0) } },
        { aidExecProc,
            { DB(0), EB("Procedure Name:", 1).makeNarrow(),
                EB("Results Table:", 2).sub("optional").makeNarrow() } },
        { aidAddParameter,
            { DB(0), Paired(EB("Parameter Name:", 1)), CB("Data Type:", 2, dataTypes),
                Paired(CB("Direction:", 3, directions)), EB("Data Size:", 4),
                EB("Input Value:", 5).sub("if required") } },
        { aidClearParameters, { DB(0), PE("Options:", 1, 1, { NoRow("ClearVariables") }) } },
        { aidSetParameter,
            { DB(0), EB("Parameter Name:", 1).makeNarrow(), EB("Input Value:", 2) } },
        { aidShowGrid,
            { DBT(0, 1),
                Frame(FrameKind::RectSelect, { 2 }, "Rectangle Object:")
                    .sub("grid will be attached to this object") } },
        { aidHideGrid, { DBT(0, 1) } },
        { aidSetGridProperties, { DBT(0, 1), gridProps } },
        { aidGetTableNames,
            { DB(0), DL("used to separate table names", 1),
                Var("table names will be stored here", 2) } },
        { aidGetIndexNames,
            { DBT(0, 1), DL("used to separate index names", 2),
                Var("index names will be stored here", 3) } },
        { aidCreateIndex,
            { DBT(0, 1), FP("Field(s) to index:", 2), EB("Index Name:", 3).makeNarrow(),
                PE("Options:", 4, 2, { NoRow("PrimaryIndex"), NoRow("Unique") }) } },
        { aidSort, { DBT(0, 1), Frame(FrameKind::Sort, { 2 }, "Sort Order:") } },
        { aidUnSort, { DBT(0, 1) } },
        { aidGetFieldNames,
            { DBT(0, 1), DL("used to separate field names", 2),
                Var("field names will be stored here", 3) } },
        { aidGotoRecord, { DBT(0, 1), EB("Record Number:", 2).makeNarrow() } },
        { aidExportToHTML,
            { DBT(0, 1), FN("Export File:", 2, FileFilter::Html, true),
                PE("Options:", 3, 6, HtmlExportRows()) } },
        { aidExportToXML,
            { DBT(0, 1), FN("Export File:", 2, FileFilter::Xml, true),
                PE("Options:", 3, 2, { Range(), NoRow("IncludeHidden") }) } },
        { aidExportToCSV,
            { DBT(0, 1), FN("Export File:", 2, FileFilter::Csv, true),
                PE("Options:", 3, 7,
                    { Range(), PickRow("Delimiter", ",", PickSource::ShortDelimiters),
                        NoRow("IncludeHidden"), YesRow("IncludeFieldNames"),
                        NoRow("UseColumnTitles"), NoRow("Append"), NoRow("ForceQuotes") }) } },
        { aidImportFromCSV,
            { DBT(0, 1), FN("Import File:", 2, FileFilter::Csv, false),
                PE("Options:", 3, 3,
                    { PickRow("Delimiter", ",", PickSource::ShortDelimiters),
                        YesRow("ContainsFieldNames"), YesRow("MatchFieldNames") }) } },
        { aidGetFieldDefs,
            { DBT(0, 1), DL("used to separate field defs", 2),
                Var("field defs will be stored here", 3) } },
        { aidAddRecord, { DBT(0, 1) } },
        { aidDeleteRecord, { DBT(0, 1) } },
        { aidDeleteAll, { DBT(0, 1) } },
        { aidEmptyTable, { DBT(0, 1) } },
        { aidSum, { DBT(0, 1), AggregateField(), Var("result will be stored here", 3) } },
        { aidMin, { DBT(0, 1), AggregateField(), Var("result will be stored here", 3) } },
        { aidMax, { DBT(0, 1), AggregateField(), Var("result will be stored here", 3) } },
        { aidAvg, { DBT(0, 1), AggregateField(), Var("result will be stored here", 3) } },
        { aidSetAutoEdit, { DBT(0, 1), RGYesNo("Enable Automatic Editing Mode:", 2) } },
        { aidSaveEdits, { DBT(0, 1) } },
        { aidCancelEdits, { DBT(0, 1) } },
        { aidStrReplace, { DBT(0, 1), FS("Search Field:", 2), EB("Replace:", 3), EB("With:", 4) } },
        { aidExportBlob,
            { DBT(0, 1), FS("Blob/Picture Field:", 2),
                FN("Export File:", 3, FileFilter::AnyFile, true) } },
        { aidFind,
            { DBT(0, 1), FP("Field(s) to Search:", 2), EB("Text to Find:", 3),
                PE("Options:", 4, 2, { NoRow("ExactMatch"), NoRow("CaseSensitive") }) } },
        { aidFindNext, { DBT(0, 1) } },
        { aidFieldToVar,
            { DBT(0, 1), FS("Field:", 2), Var("field data will be stored here", 3),
                PE("Options:", 4, 4,
                    { PickRow("Delimiter", ",", PickSource::LongDelimiters), YesRow("SkipBlanks"),
                        YesRow("NoDuplicates"),
                        Row("DelimiterInContext", "Leave", esPickList,
                            "Leave,Replace,UseCSVRules") }) } },
        { aidRecordToVar,
            { DBT(0, 1), Var("record data will be stored here", 2),
                PE("Options:", 3, 3,
                    { PickRow("Delimiter", ",", PickSource::LongDelimiters), NoRow("IncludeHidden"),
                        NoRow("ForceQuotes") }) } },
        { aidVarToRecord,
            { DBT(0, 1), EB("Record Data:", 2).sub("separate fields with delimiter").var(),
                PE("Options:", 3, 2,
                    { PickRow("Delimiter", ",", PickSource::LongDelimiters),
                        NoRow("IncludeHidden") }) } },
        { aidAddField, { DBT(0, 1), fieldDef } },
        { aidCreateTable,
            { DB(0), EB("Table Name:", 1).makeNarrow(), Frame(FrameKind::FieldEdit, { 2 }) } },
        { aidDropTable, { DBT(0, 1) } },
        { aidDropField, { DBT(0, 1), FS("Field to Delete:", 2) } },
        { aidSetFieldProperties, { DBT(0, 1), FS("Field:", 2), fieldProps } },
        { aidGetActiveField, { DBT(0, 1), Var("result will be stored here", 2) } },
        { aidSetColumnTitles, { DBT(0, 1), columnTitles } },
        { aidSetColumnOrder,
            { DBT(0, 1), Frame(FrameKind::FieldList, { 2 }, "Column/Field Order:") } },
        { aidSetColumnWidths, { DBT(0, 1), columnWidths } },
        { aidGetColumnWidths, { DBT(0, 1), Var("result will be stored here", 2) } },
        { aidSetRowHeight, { DBT(0, 1), EB("Row Height:", 2).makeNarrow() } },
        { aidGetRowHeight, { DBT(0, 1), Var("result will be stored here", 2) } },
        { aidListPrint,
            { DBT(0, 1), PE("Report Properties:", 2, 8, ListPrintRows()).keeps({ "PdfFile" }) } },
        { aidListAddHeader,
            { DBT(0, 1), EB("Line Number:", 2).sub("1 = top").makeNarrow(), EB("Header Text:", 3),
                PE("Properties:", 4, 3, HeaderFooterRows()) } },
        { aidListAddFooter,
            { DBT(0, 1), EB("Line Number:", 2).sub("1 = bottom").makeNarrow(),
                EB("Footer Text:", 3), PE("Properties:", 4, 3, HeaderFooterRows()) } },
        { aidListClearHeadersAndFooters, { DBT(0, 1) } },
        { aidDefineRelationship, { DB(0), Frame(FrameKind::MasterDetail, { 1, 2, 3, 4, 5 }) } },
        { aidEndRelationship, { DB(0), reduced } },
        { aidDefineValueList,
            { DB(0), TF("Main Table", { "Table:", "Edit Field:" }, { 1, 2 }),
                TF("Value List Table", { "Table:", "Data Field:", "Display Field:" },
                    { 3, 4, 5 }) } },
        { aidCreateAccessDatabase,
            { FN("Database File Name:", 0, FileFilter::Access, true),
                PE("Options:", 1, 2, AccessFileRows()) } },
        { aidOpenAccessDatabase, { AC(0, 1, 2), accessOptions } },
        { aidDropIndex, { DBT(0, 1), EB("Index Name:", 2).makeNarrow() } },
        { aidTranslateHints, { PE("Hints:", 0, 10, NavigatorHintRows()) } },
        { aidRefresh, { DBT(0, 1) } },
        { aidTableExists, { DBT(0, 1), Var("result will be stored here", 2) } },
        { aidFieldExists, { DBT(0, 1), FS("Field:", 2), Var("result will be stored here", 3) } },
        { aidCreateView, { DBT(0, 1), EB("View Name:", 2).makeNarrow() } },
        { aidGetProcedureNames,
            { DB(0), DL("used to separate procedure names", 1),
                Var("procedure names will be stored here", 2) } },
        { aidGetProcedureParameters,
            { DB(0), EB("Procedure Name:", 1).makeNarrow(),
                DL("used to separate parameter names", 2),
                Var("parameter names will be stored here", 3) } },
        { aidPopupValueList,
            { DB(0),
                TF("Value List Table", { "Table:", "Data Field:", "Display Field:" }, { 1, 2, 3 }),
                valueListPos, Var("result will be stored here", 5) } },
        { aidSetGridBackground, { DBT(0, 1), background } },
        { aidGetGridClientInfo,
            { DBT(0, 1), EB("Variable to store client Width:", 2).makeNarrow(),
                EB("Variable to store client Height:", 3).makeNarrow() } },
        { aidPreviewReport,
            { DB(0), ReportFile(1),
                PE("Options:", 2, 2,
                    { Row("DisplayMode", RemoveBlanks(LoadStr(sidFitPage)), esPickList,
                          "200%,150%,100%,75%,50%,25%,10%,FitPage,FitWidth,FacingPages"),
                        Row("InitialPage", "1") })
                    .keeps({ "PdfFile" }) } },
        { aidPrintReport,
            { DB(0), ReportFile(1),
                PE("Options:", 2, 4,
                    { YesRow("PrintDialog"), Row("StartPage", ""), Row("EndPage", ""),
                        Row("Copies", "1") })
                    .keeps({ "PdfFile" }) } },
        { aidSetPreviewHints, { PE("Hints:", 0, 8, PreviewHintRows()) } },
        { aidCompactAccessDatabase,
            { FN("Database File Name:", 0, FileFilter::Access, true),
                PE("Options:", 1, 2, AccessFileRows()) } },
        { aidPopupDateSelector, { datePos, Var("result will be stored here", 1) } },
    };
    // FindActionLayout relies on this order; if two entries shared an id, lookup would return
    // whichever sorted first.
    std::sort(t.begin(), t.end(), [](const auto& a, const auto& b) { return a.id < b.id; });
    return t;
}

} // namespace

const char* FrameKindName(FrameKind kind)
{
    switch (kind) {
    case FrameKind::TableSelect:
        return "TableSelect";
    case FrameKind::DBConnect:
        return "DBConnect";
    case FrameKind::AccessConnect:
        return "AccessConnect";
    case FrameKind::EditBox:
        return "EditBox";
    case FrameKind::ComboBox:
        return "ComboBox";
    case FrameKind::Delimiter:
        return "Delimiter";
    case FrameKind::RadioGroup:
        return "RadioGroup";
    case FrameKind::RectSelect:
        return "RectSelect";
    case FrameKind::FieldSelect:
        return "FieldSelect";
    case FrameKind::Query:
        return "Query";
    case FrameKind::FileName:
        return "FileName";
    case FrameKind::Sort:
        return "Sort";
    case FrameKind::PropEdit:
        return "PropEdit";
    case FrameKind::SQLEditor:
        return "SQLEditor";
    case FrameKind::FieldEdit:
        return "FieldEdit";
    case FrameKind::FieldList:
        return "FieldList";
    case FrameKind::FieldPicker:
        return "FieldPicker";
    case FrameKind::FieldDef:
        return "FieldDef";
    case FrameKind::TableFieldSelect:
        return "TableFieldSelect";
    case FrameKind::MasterDetail:
        return "MasterDetail";
    }
    // A value outside the listed kinds yields "?".
    return "?";
}

const std::vector<ActionLayout>& ActionLayouts()
{
    // Built on the first call only; the local static's initialization runs once even with
    // concurrent callers, and later calls share the same vector.
    static const std::vector<ActionLayout> layouts = BuildLayouts();
    return layouts;
}

const ActionLayout* FindActionLayout(int id)
{
    const auto& all = ActionLayouts();
    auto it = std::lower_bound(
        all.begin(), all.end(), id, [](const ActionLayout& l, int v) { return l.id < v; });
    // Returns null for an unknown id; otherwise a pointer into the static table, valid for the
    // rest of the program.
    return it != all.end() && it->id == id ? &*it : nullptr;
}

std::string HelpCategory(int id)
{
    struct Range {
        int from, to;
        const char* category;
    };
    // None of these ranges overlap; each is inclusive at both ends.
    static const Range kTopics[] = {
        { 200, 201, "Database" },
        { 269, 270, "Database" },
        { 285, 285, "Database" },
        { 202, 203, "Tables" },
        { 219, 219, "Tables" },
        { 224, 224, "Tables" },
        { 231, 231, "Tables" },
        { 250, 253, "Tables" },
        { 266, 267, "Tables" },
        { 274, 276, "Tables" },
        { 204, 204, "AdvancedSQL" },
        { 205, 206, "SearchQuery" },
        { 245, 246, "SearchQuery" },
        { 207, 210, "Navigation" },
        { 225, 225, "Navigation" },
        { 211, 211, "Miscellaneous" },
        { 272, 272, "Miscellaneous" },
        { 212, 215, "StoredProcedures" },
        { 277, 278, "StoredProcedures" },
        { 220, 223, "SortIndex" },
        { 271, 271, "SortIndex" },
        { 226, 229, "ImportExport" },
        { 244, 244, "ImportExport" },
        { 247, 249, "ImportExport" },
        { 232, 235, "AddModify" },
        { 243, 243, "AddModify" },
        { 273, 273, "AddModify" },
        { 236, 239, "Math" },
        { 240, 242, "AdvancedAddModify" },
        { 262, 265, "SimpleReporting" },
        { 282, 284, "AdvancedReporting" },
    };
    // The first range that holds the id decides its category.
    for (const Range& r : kTopics)
        if (id >= r.from && id <= r.to)
            return r.category;
    // Ids 200 to 285 that no range lists fall back to Grids; e.g. 216 gives "Grids", while 230 and
    // 300 give an empty string.
    if (id >= 200 && id <= 285 && id != 230)
        return "Grids";
    return {};
}

std::string HelpTopic(int id, const std::string& actionName)
{
    const std::string category = HelpCategory(id);
    // With no category the general reference page is used, with no anchor.
    if (category.empty())
        return "ActionCommandReference";
    // E.g. id 204 and name "ExecSQL" give "AdvancedSQL.html#ExecSQL".
    return category + ".html#" + actionName;
}

std::vector<std::string> LongDelimiterList()
{
    // Named delimiters are written as the shown name, "~", then the stored escape; comma and pipe
    // stand for themselves.
    return { ",", "|", LoadStr(sidCarriageReturn) + "~[#13]",
        LoadStr(sidCarriageReturnLineFeed) + "~[#13][#10]", LoadStr(sidTab) + "~[#9]" };
}

std::vector<std::string> ShortDelimiterList()
{
    // Same as the long list, without the carriage return and CR/LF entries.
    return { ",", "|", LoadStr(sidTab) + "~[#9]" };
}

std::string DelimiterShownText(const std::string& stored)
{
    // Maps the three stored escapes to their localized names; any other text is shown unchanged.
    if (stored == "[#13]")
        return LoadStr(sidCarriageReturn);
    if (stored == "[#13][#10]")
        return LoadStr(sidCarriageReturnLineFeed);
    if (stored == "[#9]")
        return LoadStr(sidTab);
    return stored;
}

std::string DelimiterStoredText(const std::string& shown)
{
    // Reverses DelimiterShownText for the three names, matched with sameText; any other text is
    // stored with its quotes encoded.
    if (sameText(shown, LoadStr(sidCarriageReturn)))
        return "[#13]";
    if (sameText(shown, LoadStr(sidCarriageReturnLineFeed)))
        return "[#13][#10]";
    if (sameText(shown, LoadStr(sidTab)))
        return "[#9]";
    return EncodeQuotes(shown);
}

} // namespace omx::editor
