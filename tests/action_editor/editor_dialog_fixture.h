#pragma once

// The editor's dialog offscreen over the shared set-up (editor_fixture.h):
// `edit` opens the editor for an action, runs a step on the shown dialog
// and closes it with OK or Cancel; `frameAt` is a frame of the stack.

#include "action_editor/action_wizard_form.h"
#include "action_editor/editor_frame.h"
#include "gui/headless.h"
#include "plugin/core/action_table.h"
#include "tests/action_editor/editor_fixture.h"
#include "tests/gui/widgets_application.h"

#include <functional>

namespace omx::editor
{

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
        const std::function<void(TActionWizardForm&)>& step = {}, bool ok = true)
    {
        bool ran = false;
        SetEditorShownHook([&](TActionWizardForm& form) {
            ran = true;
            if (step)
                step(form);
            if (form.isVisible()) {
                if (ok)
                    form.accept();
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

    template <class T> static T* frameAt(TActionWizardForm& form, int slot)
    {
        auto* f = dynamic_cast<T*>(form.frame(slot));
        EXPECT_NE(f, nullptr) << "slot " << slot;
        return f;
    }
};

} // namespace omx::editor
