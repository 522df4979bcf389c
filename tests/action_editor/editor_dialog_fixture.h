#pragma once

// The editor's dialog offscreen over the shared set-up (editor_fixture.h):
// `edit` opens the editor for an action, runs a step on the shown dialog
// and closes it with OK or Cancel, OK pressed as the author does it
// (`OkBy`); `frameAt` is a frame of the stack.

#include "action_editor/action_wizard_form.h"
#include "action_editor/editor_frame.h"
#include "gui/headless.h"
#include "plugin/core/action_table.h"
#include "tests/action_editor/editor_fixture.h"
#include "tests/gui/mnemonics.h"
#include "tests/gui/widgets_application.h"

#include <QAbstractScrollArea>
#include <QApplication>
#include <QComboBox>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTest>
#include <QTextEdit>

#include <functional>

namespace omx::editor
{

// How OK is pressed: accept() called; a click on the button (the focus
// moves there from the control that has it); Tab out of the control that
// has the focus (the Database ID box as the editor opens), then Enter.
enum class OkBy { Accept, Click, Enter };

inline const char* OkByName(OkBy how)
{
    return how == OkBy::Accept ? "accept()" : how == OkBy::Click ? "a click on OK" : "Tab, Enter";
}

class EditorDialogFixture : public EditorFixture
{
protected:
    static void SetUpTestSuite() { omx::test::ensureWidgetsApplication(); }

    void SetUp() override
    {
        EditorFixture::SetUp();
        gui::setHeadless(false);
        plugin::LoadActionHints();
    }

    void TearDown() override
    {
        SetEditorShownHook({});
        EditorFixture::TearDown();
    }

    // Opens the editor for `id` with `params`; `step` runs on the shown
    // dialog, which is then closed with OK (or Cancel) unless the step
    // closed it. Answers whether the author confirmed.
    bool edit(int id, std::vector<std::string>& params,
        const std::function<void(TActionWizardForm&)>& step = {}, bool ok = true,
        OkBy how = OkBy::Accept)
    {
        bool ran = false;
        SetEditorShownHook([&](TActionWizardForm& form) {
            ran = true;
            // Every editor marks each Alt letter once, as shown and after
            // the step (which may show other frames).
            for (const std::string& clash : omx::test::clashingMnemonics(form))
                ADD_FAILURE() << "editor " << id << ": Alt " << clash;
            if (step)
                step(form);
            for (const std::string& clash : omx::test::clashingMnemonics(form))
                ADD_FAILURE() << "editor " << id << " after its step: Alt " << clash;
            if (form.isVisible()) {
                if (ok)
                    pressOk(form, how);
                else
                    form.reject();
            }
            if (form.isVisible())
                form.reject(); // a refused OK must not hang the test
        });
        const bool result = EditActionTexts(id, params);
        EXPECT_TRUE(ran) << "the editor of " << id << " was not shown";
        return result;
    }

    // Makes the shown dialog the active window, so that the focus moves
    // between its controls with the events an author's keys and clicks send.
    static void activate(TActionWizardForm& form)
    {
        form.activateWindow();
        EXPECT_TRUE(QTest::qWaitForWindowActive(&form));
    }

    static void pressOk(TActionWizardForm& form, OkBy how)
    {
        switch (how) {
        case OkBy::Accept:
            form.accept();
            break;
        case OkBy::Click:
            activate(form);
            QTest::mouseClick(form.okButton(), Qt::LeftButton);
            break;
        case OkBy::Enter: {
            activate(form);
            // Tab on to a control where Enter is the dialog's (a grid, a
            // memo or another button keeps it); where Tab would be typed
            // into a memo, a click takes the author back to the control left.
            QWidget* first = QApplication::focusWidget();
            QWidget* w = first;
            for (int tabs = 0; w && tabs < 60 && (tabs == 0 || takesEnter(w)); ++tabs) {
                if (tabs > 0 && typesTab(w) && !takesEnter(first)) {
                    auto* box = qobject_cast<QComboBox*>(first);
                    QWidget* target = first;
                    if (box && box->lineEdit())
                        target = box->lineEdit();
                    QTest::mouseClick(target, Qt::LeftButton, {}, QPoint(4, 4));
                    w = QApplication::focusWidget();
                    break;
                }
                QTest::keyClick(w, Qt::Key_Tab);
                w = QApplication::focusWidget();
            }
            QTest::keyClick(w ? w : static_cast<QWidget*>(&form), Qt::Key_Return);
            break;
        }
        }
    }

    // Whether Tab in `w` is typed into a memo.
    static bool typesTab(QWidget* w)
    {
        for (QWidget* p = w; p; p = p->parentWidget()) {
            if (auto* plain = qobject_cast<QPlainTextEdit*>(p))
                return !plain->tabChangesFocus() && !plain->isReadOnly();
            if (auto* rich = qobject_cast<QTextEdit*>(p))
                return !rich->tabChangesFocus() && !rich->isReadOnly();
        }
        return false;
    }

    // Whether Enter in `w` is its own: another button, or a new line or a
    // cell of a memo, list or grid (scroll areas, their in-place editors too).
    static bool takesEnter(QWidget* w)
    {
        if (auto* b = qobject_cast<QPushButton*>(w))
            return !b->isDefault();
        for (QWidget* p = w; p; p = p->parentWidget())
            if (qobject_cast<QAbstractScrollArea*>(p))
                return true;
        return false;
    }

    template <class T> static T* frameAt(TActionWizardForm& form, int slot)
    {
        auto* f = dynamic_cast<T*>(form.frame(slot));
        EXPECT_NE(f, nullptr) << "slot " << slot;
        return f;
    }
};

} // namespace omx::editor
