#include "action_editor/radio_group_frame.h"

#include "base/option_text.h"
#include "base/text.h"
#include "gui/check_controls.h"
#include "gui/head_panel.h"
#include "plugin/core/host_helpers.h"

#include <algorithm>

namespace omx::editor
{

TRadioGroupFrame::TRadioGroupFrame(FrameHost& host, const FrameSpec& spec, QWidget* parent)
    : TEditorFrame(host, spec, parent)
{
    setDesignSize(359, 41);
    makeHeader(spec.caption, spec.subCaption);
}

void TRadioGroupFrame::Init(int count, bool firstSelected)
{
    m_firstSelected = firstSelected;
    // header 30 high, 20 more per button; the frame 10 more than the header
    resize(width(), 30 + 20 * count + 10);
}

void TRadioGroupFrame::AddButton(
    const std::string& caption, const std::string& value, bool selected, bool enabled)
{
    if (static_cast<int>(m_buttons.size()) >= kMaxButtons)
        return;
    auto* b = new gui::TVelRadioButton(m_header);
    b->setCaption(caption);
    b->setAutoSize(true);
    const int number = static_cast<int>(m_buttons.size()) + 1;
    b->move(8, 8 + 20 * number);
    b->setChecked(selected || (m_firstSelected && number == 1));
    b->setEnabled(enabled);
    b->show();
    m_buttons.push_back(b);
    m_values.push_back(value);
    m_widest = std::max(m_widest, b->width() + 8);
}

std::string TRadioGroupFrame::Value() const
{
    for (std::size_t i = 0; i < m_buttons.size(); ++i)
        if (m_buttons[i]->isChecked())
            return m_values[i];
    return {};
}

void TRadioGroupFrame::open(const std::vector<std::string>& texts)
{
    // The layout's groups are Yes/No: "Yes" for a yes word, else "No". A
    // value held in a variable ("[Total]") is known only when the action
    // runs: it gets a button of its own, selected, that gives it back.
    const std::string given = texts.empty() ? std::string() : texts[0];
    const bool variable = plugin::ContainsVariableRef(given);
    const bool yes = !variable && IsTrueText(given);
    const auto& captions = spec().items;
    Init(static_cast<int>(captions.size()) + (variable ? 1 : 0), false);
    for (std::size_t i = 0; i < captions.size(); ++i)
        AddButton(captions[i], i == 0 ? "Yes" : "No", !variable && (i == 0) == yes, true);
    if (variable)
        AddButton(replaceAll(given, "&", "&&"), given, true, true);
}

std::vector<std::string> TRadioGroupFrame::texts()
{
    return { Value() };
}

} // namespace omx::editor
