// The user-interface module serves one plug-in library at a time: it adopts
// that library's process state, refuses a second library while the first is
// loaded, and serves the next one once the first let it go.

#include "plugin/core/process_state.h"
#include "plugin/ui/ui_module_impl.h"

#include "gui/guard.h"

#include <gtest/gtest.h>

#include <string>

using namespace omx::plugin;

TEST(UiModule, ServesOneLibraryAtATime)
{
    const auto savedHandler = omx::gui::CurrentUnhandledErrorHandler();
    ProcessState& own = processState();
    ProcessState first;
    ProcessState second;
    first.designTime = second.designTime = true; // no run-time patches here
    std::string error;

    ASSERT_TRUE(ServeLibrary(first, error)) << error;
    EXPECT_EQ(&processState(), &first);
    EXPECT_TRUE(ServeLibrary(first, error)) << "the same library asks again";

    EXPECT_FALSE(ServeLibrary(second, error));
    EXPECT_EQ(error, "it already serves another plug-in library");
    EXPECT_EQ(&processState(), &first);

    LinkedUiModule().release();
    EXPECT_EQ(&processState(), &own);
    error.clear();
    ASSERT_TRUE(ServeLibrary(second, error)) << error;
    EXPECT_EQ(&processState(), &second);

    LinkedUiModule().release();
    EXPECT_EQ(&processState(), &own);
    omx::gui::SetUnhandledErrorHandler(savedHandler);
}
