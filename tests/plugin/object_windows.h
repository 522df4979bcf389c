// The windows of a page's host objects, for tests that show a table window
// in one: the host's query for an object's window (query 7) answers the
// window a test named, by the object's name.
#pragma once

#include "plugin/core/host_helpers.h"
#include "tests/plugin/database_fake_host.h"

#include <QWidget>

#include <cstdlib>
#include <map>
#include <string>

namespace omx::test
{

// The objects' windows by name; a test fills it and clears it after.
inline std::map<std::string, QWidget*>& objectWindows()
{
    static std::map<std::string, QWidget*> windows;
    return windows;
}

// A HostQuery that answers an object's window from objectWindows() and
// every other query as the fake host does.
inline bool queryObjectWindows(int code, char** slot)
{
    if (code == plugin::hqObjectWindow) {
        const std::string name = *slot ? *slot : "";
        std::free(*slot);
        *slot = nullptr;
        if (auto it = objectWindows().find(name); it != objectWindows().end())
            *slot = newBlock(std::to_string(it->second->winId()));
        return true;
    }
    return fakeQuery(code, slot);
}

} // namespace omx::test
