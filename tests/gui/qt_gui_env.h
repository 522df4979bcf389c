#pragma once

// A QGuiApplication for the whole test program (fonts and painting need
// one). Include in exactly one source file of a test executable.

#include <QGuiApplication>

#include <gtest/gtest.h>

#include <memory>

namespace omx::test
{

class QtGuiEnvironment : public ::testing::Environment
{
public:
    void SetUp() override
    {
        static int argc = 1;
        static char name[] = "omx_tests";
        static char* argv[] = { name, nullptr };
        if (!QGuiApplication::instance())
            m_app = std::make_unique<QGuiApplication>(argc, argv);
    }
    // The application goes before main returns: Qt's statics are gone by
    // the time the environments are destroyed.
    void TearDown() override { m_app.reset(); }

private:
    std::unique_ptr<QGuiApplication> m_app;
};

inline ::testing::Environment* const qtGuiEnvironment
    = ::testing::AddGlobalTestEnvironment(new QtGuiEnvironment);

} // namespace omx::test
