#include "plugin/ui/popups.h"

#include "base/data_text.h"
#include "base/date_format.h"
#include "base/date_time.h"
#include "base/number_format.h"
#include "base/text.h"
#include "controls/popup_forms.h"
#include "db/dataset.h"
#include "gui/headless.h"
#include "plugin/core/database/ado_form.h"
#include "plugin/core/database/ado_table_form.h"
#include "plugin/core/database/table_field_text.h"
#include "plugin/core/host_helpers.h"
#include "plugin/core/prop_utils.h"
#include "plugin/core/ui.h"

#include <QApplication>
#include <QWidget>

#include <algorithm>
#include <cstdio>

using namespace omx::controls;
using namespace omx::gui;

namespace omx::plugin
{
namespace
{

// An integer option of the current option list (raw value), `fallback`
// when it is missing or unreadable.
int intOption(std::string_view name, int fallback)
{
    std::string value;
    int n = 0;
    return GetOptionRaw(name, value) && TryStrToInt(value, n) ? n : fallback;
}

struct ValueListOptions {
    int left = 0;
    int top = 0;
    int width = 150;
    int rowCount = 10;
};

ValueListOptions valueListOptions(const std::string& options)
{
    ValueListOptions o;
    OptionListGuard guard;
    if (ParseOptions(options)) {
        o.left = intOption("Left", 0);
        o.top = intOption("Top", 0);
        o.width = intOption("Width", 150);
        o.rowCount = intOption("RowCount", 10);
    }
    return o;
}

// The rows of a value list, read from the dataset before the popup shows:
// the popup never touches the table while its loop runs, so a table
// re-queried or closed meanwhile cannot pull the rows from under it.
struct ValueListRows {
    std::vector<std::string> items;
    std::vector<db::Value> keys;
    std::vector<std::string> keyTexts;
};

ValueListRows readRows(TADOTableForm& table, const db::Field& key, const db::Field& shown)
{
    ValueListRows rows;
    db::Dataset& ds = table.dataset();
    const int n = ds.recordCount();
    const auto keyIndex = static_cast<std::size_t>(key.index());
    const auto shownIndex = static_cast<std::size_t>(shown.index());
    const TFieldPropsRec* props = table.FieldProps(shown.name(), false);
    for (int r = 1; r <= n; ++r) {
        const db::RecordView row = ds.recordAt(r);
        rows.items.push_back(FieldValueText(shown, row[shownIndex], FieldTextKind::Display, props));
        rows.keys.push_back(row[keyIndex]);
        rows.keyTexts.push_back(FieldValueText(key, row[keyIndex], FieldTextKind::Data, nullptr));
    }
    return rows;
}

// The row whose key equals the text as the key field reads it; -1 when the
// text does not fit the key or no row has it.
int rowOfKey(const db::Field& key, const std::vector<db::Value>& keys, const std::string& text)
{
    db::Value wanted;
    try {
        wanted = FieldValueFromText(key, text);
    } catch (const std::exception&) {
        return -1;
    }
    if (wanted.isNull())
        return -1;
    const auto it = std::find_if(keys.begin(), keys.end(),
        [&](const db::Value& k) { return db::Value::compare(k, wanted) == 0; });
    return it == keys.end() ? -1 : static_cast<int>(it - keys.begin());
}

// Ends the close watch of a table when the popup is done, unless the table
// closed meanwhile (the watch then ended itself).
struct CloseWatch {
    TADOTableForm& table;
    TPopupForm& popup;
    bool closed = false;
    int token = 0;

    CloseWatch(TADOTableForm& t, TPopupForm& p)
        : table(t)
        , popup(p)
    {
        token = table.WatchClose([this] {
            closed = true;
            popup.CancelPopup();
        });
    }
    ~CloseWatch()
    {
        if (!closed)
            table.UnwatchClose(token);
    }
    CloseWatch(const CloseWatch&) = delete;
    CloseWatch& operator=(const CloseWatch&) = delete;
};

QDate toQDate(DateTime value)
{
    const DateParts p = DecodeDate(value);
    return QDate(p.year, p.month, p.day);
}

} // namespace

bool PopupCanShow(const char* actionName)
{
    if (!isHeadless() && qobject_cast<QApplication*>(QCoreApplication::instance()))
        return true;
    // Say why: a headless run may well have a display nobody watches.
    const std::string note = std::string(actionName)
        + (isHeadless() ? ": the run is headless, so the popup is not shown; the variable is "
                          "unchanged.\n"
                        : ": no display to show the popup on; the variable is unchanged.\n");
    std::fputs(note.c_str(), stderr);
    std::fflush(stderr);
    return false;
}

QPoint PopupScreenPoint(int left, int top)
{
    QWidget* active = QApplication::activeWindow();
    QWidget* frame = nullptr;
    if (active && active->objectName() == QLatin1String("TFloatingWindowForm"))
        frame = active;
    else if (const auto id = hostCallbacks().hostMainWindow)
        frame = QWidget::find(static_cast<WId>(id));
    if (!frame)
        frame = active;
    return frame ? frame->mapToGlobal(QPoint(left, top)) : QPoint(left, top);
}

void PopupValueList(TADOTableForm& table, const std::string& keyField,
    const std::string& displayField, const std::string& options, const std::string& variable)
{
    try {
        const ValueListOptions o = valueListOptions(options);
        db::Dataset& ds = table.dataset();
        const db::Field* key = ds.findField(keyField);
        const db::Field* shown = ds.findField(displayField);
        if (!key || !shown) {
            ReportInvalidFieldName(key ? displayField : keyField);
            return;
        }
        const ValueListRows rows = readRows(table, *key, *shown);
        const int preselected = rowOfKey(*key, rows.keys, GetHostVariable(variable));
        if (!PopupCanShow("omxPopupValueList"))
            return;
        TPopupValueListForm form;
        form.resize(o.width, form.height());
        form.DBListBox->SetItems(rows.items);
        form.DBListBox->SetRowCount(std::min(o.rowCount, static_cast<int>(rows.items.size())));
        form.DBListBox->SetItemIndex(preselected);
        const QPoint at = PopupScreenPoint(o.left, o.top);
        int result = mrPopupCancel;
        {
            CloseWatch watch(table, form);
            result = form.Popup(at.x(), at.y());
            // A table closed behind the popup cancelled it and is gone:
            // nothing of it may be touched any more.
            if (watch.closed)
                return;
        }
        const int index = form.DBListBox->ItemIndex();
        if (result == mrPopupOk && index >= 0)
            SetHostVariable(variable, rows.keyTexts[static_cast<std::size_t>(index)]);
    } catch (const std::exception& e) {
        ReportException(e);
    }
}

void PopupDateSelector(const std::string& options, const std::string& variable)
{
    try {
        int left = 0;
        int top = 0;
        std::string format = "Default";
        DateTime date = Now();
        {
            OptionListGuard guard;
            if (ParseOptions(options)) {
                left = intOption("Left", 0);
                top = intOption("Top", 0);
                GetOptionRaw("DateFormat", format);
                std::string initial;
                DateTime read;
                if (GetOptionRaw("InitialDate", initial) && TryTextToDate(initial, format, read))
                    date = read;
            }
        }
        if (!PopupCanShow("omxPopupDateSelector"))
            return;
        TPopupDatePickerForm form;
        form.Calendar->setSelectedDate(toQDate(date));
        const QPoint at = PopupScreenPoint(left, top);
        if (form.Popup(at.x(), at.y()) != mrPopupOk)
            return;
        const QDate chosen = form.Calendar->selectedDate();
        // The default form is the short date with its four-digit year, which
        // every date field reads back (a two-digit year would land in the
        // century window, 1950 in 2050).
        const DateTime value = EncodeDate(chosen.year(), chosen.month(), chosen.day());
        SetHostVariable(variable,
            sameText(format, "Default") ? FormatDateTime(DataDateFormat(), value)
                                        : FormatDateText(format, value));
    } catch (const std::exception& e) {
        ReportException(e);
    }
}

} // namespace omx::plugin
