#pragma once

#include <cstddef>
#include <string>
#include <vector>

namespace omx::plugin
{

// One script action as the host hands it over: the action id and one text
// per declared parameter, in declaration order (parameter 0 first).
struct ActionCall {
    int id = 0;
    std::vector<std::string> params;

    // Parameter `index`; an empty text when the host passed fewer parameters.
    const std::string& param(std::size_t index) const
    {
        static const std::string empty;
        return index < params.size() ? params[index] : empty;
    }
};

} // namespace omx::plugin
