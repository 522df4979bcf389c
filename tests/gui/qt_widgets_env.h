#pragma once

// A QApplication for the whole test program (widgets need one). Include in
// exactly one source file of a test executable.

#include <QApplication>

#include <gtest/gtest.h>

#include <memory>

namespace omx::test
{

class QtWidgetsEnvironment : public ::testing::Environment
{
public:
    void SetUp() override
    {
        static int argc = 1;
        static char name[] = "omx_widget_tests";
        static char* argv[] = { name, nullptr };
        if (!QApplication::instance())
            m_app = std::make_unique<QApplication>(argc, argv);
    }
    void TearDown() override { m_app.reset(); }

private:
    std::unique_ptr<QApplication> m_app;
};

inline ::testing::Environment* const qtWidgetsEnvironment
    = ::testing::AddGlobalTestEnvironment(new QtWidgetsEnvironment);

} // namespace omx::test
