#pragma once

#include <string>

namespace omx
{

// omxPopupDateSelector: a popup calendar; the chosen date goes to `variable`.
void PopupDateSelector(const std::string& options, const std::string& variable);

} // namespace omx
