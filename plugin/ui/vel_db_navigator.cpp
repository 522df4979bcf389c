/*
 * Shows a row of ten tool buttons under a table window and turns each press into an action on a
 * TADOTableForm and its dataset. The constructor builds the buttons in TNavigateBtn order, and
 * each click runs BtnClick inside gui's guarded wrapper. BtnClick does nothing while the dataset
 * is closed. Otherwise it calls BeforeAction, does the button's work through the form or the
 * dataset, and then calls OnClick. SetVisibleButtons and SetHints address the same buttons by
 * index, so a bit or hint at position n always belongs to enum value n.
 */
#include "plugin/ui/vel_db_navigator.h"

#include "controls/table_grid_view.h"
#include "db/dataset.h"
#include "gui/guard.h"
#include "gui/message_box.h"
#include "plugin/core/database/ado_table_form.h"
#include "plugin/core/database/database_list.h"
#include "plugin/core/ui.h"

#include <QHBoxLayout>
#include <QToolButton>

using namespace omx::controls;
using namespace omx::gui;

namespace omx::plugin
{
namespace
{

// The order must match TNavigateBtn, because the constructor turns the array index into the enum
// value that the click reports.
const char* const kGlyphs[kNavigateButtonCount]
    = { "|<", "<", ">", ">|", "+", "-", "^", "\u2713", "x", "\u21bb" };

// Shows no box and answers yes when the prompt text is empty. Otherwise it shows an Ok/Cancel
// question with Ok as the default, and only an Ok answer confirms.
bool deleteConfirmed()
{
    const std::string& prompt = DeletePromptText();
    if (prompt.empty())
        return true;
    return ShowMessageBox(prompt, DeleteTitleText(), MessageIcon::Question,
               MessageButtons::OkCancel, MessageResult::Ok)
        == MessageResult::Ok;
}

} // namespace

TVelDBNavigator::TVelDBNavigator(TADOTableForm& table, QWidget* parent)
    : QWidget(parent)
    , m_table(table)
{
    auto* row = new QHBoxLayout(this);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(0);
    for (int i = 0; i < kNavigateButtonCount; ++i) {
        auto* b = new QToolButton(this);
        b->setText(QString::fromUtf8(kGlyphs[i]));
        b->setAutoRaise(false);
        b->setFocusPolicy(Qt::NoFocus);
        row->addWidget(b);
        m_buttons[i] = b;
        // i is captured by value, so each button reports its own index even though all of them
        // share one loop.
        connect(b, &QToolButton::clicked, this,
            [this, i] { guarded([&] { BtnClick(static_cast<TNavigateBtn>(i)); }); });
    }
}

QToolButton* TVelDBNavigator::Button(TNavigateBtn button) const
{
    // No range check is made: `button` must be one of the ten enum values.
    return m_buttons[button];
}

void TVelDBNavigator::SetVisibleButtons(unsigned mask)
{
    // Bits above 9 are ignored. For example, mask 0x0F shows First, Prior, Next and Last and hides
    // the other six.
    for (int i = 0; i < kNavigateButtonCount; ++i)
        m_buttons[i]->setVisible((mask >> i) & 1u);
}

void TVelDBNavigator::SetHints(const std::vector<std::string>& hints)
{
    for (int i = 0; i < kNavigateButtonCount; ++i) {
        const auto n = static_cast<std::size_t>(i);
        // Each call rewrites every tooltip. With three hints, buttons 3 to 9 get empty tooltips,
        // which clears any earlier ones.
        m_buttons[i]->setToolTip(n < hints.size() ? QString::fromStdString(hints[n]) : QString());
    }
}

void TVelDBNavigator::BtnClick(TNavigateBtn button)
{
    db::Dataset& ds = m_table.dataset();
    // A closed dataset skips BeforeAction and OnClick as well as the action itself.
    if (!ds.active())
        return;
    if (BeforeAction)
        BeforeAction(button);
    switch (button) {
    case nbFirst:
        m_table.First();
        break;
    case nbPrior:
        m_table.Prior();
        break;
    case nbNext:
        m_table.Next();
        break;
    case nbLast:
        m_table.Last();
        break;
    case nbInsert:
        ds.insert();
        break;
    case nbDelete:
        // With ConfirmDelete false, the record is deleted without asking.
        if (!ConfirmDelete || deleteConfirmed())
            m_table.DeleteCurrentRecord();
        break;
    case nbEdit:
        ds.edit();
        break;
    case nbPost:
        // The grid's cell editor hands its text to the field first.
        if (TableGridView* view = m_table.view())
            view->leaveEditorMode();
        ds.post();
        break;
    case nbCancel:
        m_table.CancelEdits();
        break;
    case nbRefresh:
        try {
            // The exception is dropped, so OnClick still runs after a failed refresh.
            ds.requery();
        } catch (const std::exception&) {
            // A table that cannot be read again stays as it was, silently.
        }
        break;
    }
    // This is reached only when the action did not throw; an error from any other action skips
    // OnClick.
    if (OnClick)
        OnClick(button);
}

} // namespace omx::plugin
