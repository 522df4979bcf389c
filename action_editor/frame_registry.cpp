// Which class shows each frame kind. A kind missing here is shown by
// TPlainTextFrame.

#include "action_editor/access_connect_frame.h"
#include "action_editor/combo_box_frame.h"
#include "action_editor/db_connect_frame.h"
#include "action_editor/edit_box_frame.h"
#include "action_editor/editor_frame.h"
#include "action_editor/field_def_frame.h"
#include "action_editor/field_edit_frame.h"
#include "action_editor/field_list_frame.h"
#include "action_editor/field_picker_frame.h"
#include "action_editor/file_name_frame.h"
#include "action_editor/frame_field_selector.h"
#include "action_editor/master_detail_frame.h"
#include "action_editor/plain_text_frame.h"
#include "action_editor/prop_edit_frame.h"
#include "action_editor/query_frame.h"
#include "action_editor/radio_group_frame.h"
#include "action_editor/rect_select_frame.h"
#include "action_editor/sort_frame.h"
#include "action_editor/sql_editor_frame.h"
#include "action_editor/table_field_selector_frame.h"
#include "action_editor/table_select_frame.h"

#include <map>

namespace omx::editor
{

namespace
{

// Make<T> turns a frame class into a FrameFactory, so each map entry is one line; T needs a
// constructor that takes the host, the spec and the parent.
template <class T> FrameFactory Make()
{
    return [](FrameHost& host, const FrameSpec& spec, QWidget* parent) -> TEditorFrame* {
        return new T(host, spec, parent);
    };
}

const std::map<FrameKind, FrameFactory>& Factories()
{
    // The function-local static builds the map once, on first use, and CreateFrame and
    // HasFrameClass read the same map. Delimiter shares TComboBoxFrame with ComboBox.
    static const std::map<FrameKind, FrameFactory> factories = {
        { FrameKind::TableSelect, Make<TTableSelectFrame>() },
        { FrameKind::DBConnect, Make<TDBConnectFrame>() },
        { FrameKind::AccessConnect, Make<TAccessConnectFrame>() },
        { FrameKind::EditBox, Make<TEditBoxFrame>() },
        { FrameKind::ComboBox, Make<TComboBoxFrame>() },
        { FrameKind::Delimiter, Make<TComboBoxFrame>() },
        { FrameKind::RadioGroup, Make<TRadioGroupFrame>() },
        { FrameKind::RectSelect, Make<TRectSelectFrame>() },
        { FrameKind::FieldSelect, Make<TFrameFieldSelector>() },
        { FrameKind::Query, Make<TQueryFrame>() },
        { FrameKind::FileName, Make<TFileNameFrame>() },
        { FrameKind::Sort, Make<TSortFrame>() },
        { FrameKind::PropEdit, Make<TPropEditFrame>() },
        { FrameKind::SQLEditor, Make<TSQLEditorFrame>() },
        { FrameKind::FieldEdit, Make<TFieldEditFrame>() },
        { FrameKind::FieldList, Make<TFieldListFrame>() },
        { FrameKind::FieldPicker, Make<TFieldPickerFrame>() },
        { FrameKind::FieldDef, Make<TFieldDefFrame>() },
        { FrameKind::TableFieldSelect, Make<TTableFieldSelectorFrame>() },
        { FrameKind::MasterDetail, Make<TMasterDetailFrame>() },
    };
    return factories;
}

} // namespace

TEditorFrame* CreateFrame(FrameHost& host, const FrameSpec& spec, QWidget* parent)
{
    const auto& f = Factories();
    auto it = f.find(spec.kind);
    // A kind without an entry still gets a frame, a TPlainTextFrame, so every spec yields a new
    // frame, handed to the caller as a raw pointer.
    TEditorFrame* frame
        = it != f.end() ? it->second(host, spec, parent) : new TPlainTextFrame(host, spec, parent);
    // The two adjustments run on every created frame, the plain-text fallback included.
    LiftLengthLimits(frame);
    KeepTypedComboTexts(frame);
    return frame;
}

bool HasFrameClass(FrameKind kind)
{
    // False for exactly the kinds that CreateFrame shows with TPlainTextFrame.
    return Factories().count(kind) != 0;
}

} // namespace omx::editor
