#pragma once

// The navigator bar at the bottom of a table window: ten buttons that move
// through the records, add, delete, edit, save, cancel and refresh. Delete
// asks first (the process-wide delete prompt and title, which
// omxTranslateHints replaces; an empty prompt asks nothing) and leaves the
// table where omxDeleteRecord would.

#include <QWidget>

#include <functional>
#include <string>
#include <vector>

class QToolButton;

namespace omx::plugin
{

class TADOTableForm;

enum TNavigateBtn : int {
    nbFirst,
    nbPrior,
    nbNext,
    nbLast,
    nbInsert,
    nbDelete,
    nbEdit,
    nbPost,
    nbCancel,
    nbRefresh,
};
constexpr int kNavigateButtonCount = 10;

class TVelDBNavigator : public QWidget
{
public:
    // The navigator of `table`'s window; `table` outlives it.
    TVelDBNavigator(TADOTableForm& table, QWidget* parent = nullptr);

    // What a press of `button` does. Nothing while the table's dataset is
    // closed. Errors of the dataset operations (refresh excepted, whose
    // errors are dropped) reach the caller.
    void BtnClick(TNavigateBtn button);

    QToolButton* Button(TNavigateBtn button) const;
    // Bit n shows button n.
    void SetVisibleButtons(unsigned mask);
    // The buttons' hints, in button order; missing ones are left empty.
    void SetHints(const std::vector<std::string>& hints);

    // Delete asks before deleting (when the delete prompt is not empty).
    bool ConfirmDelete = true;
    // Run before and after the button's work.
    std::function<void(TNavigateBtn)> BeforeAction;
    std::function<void(TNavigateBtn)> OnClick;

private:
    TADOTableForm& m_table;
    QToolButton* m_buttons[kNavigateButtonCount] = {};
};

} // namespace omx::plugin
