#pragma once

// The report windows keep exceptions out of Qt's event loop through the one
// guard of gui/ (guarded, SetUnhandledErrorHandler); the report error display
// installs the designer's handler or, for a plug-in that asks, its own.
#include "gui/guard.h"
