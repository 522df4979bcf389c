#pragma once

// Failures of the report engine itself, which no fallback may hide.
//
// Several steps of building and drawing a report have a fallback for bad
// input: a formula that cannot be worked out prints "Error", a picture that
// cannot be read prints as none. Such a fallback is for the input only. A
// failure of the engine (out of memory, or one of its limits reached) is
// let through every catch, so a print either gives every page whole or
// fails with that error; it never becomes a blank page, a missing object
// or an "Error" text.
//
// Every catch in the report engine that has a fallback names its step
// here; tests plant a failure in any of them (PlantEngineFailure) to see
// that it is let through.

#include "base/engine_failure.h"

#include <cstddef>
#include <exception>
#include <stdexcept>
#include <string>

namespace omx::report
{

// A limit the engine keeps (a page's size, the memory it has) was reached.
// The text says which and what was left unprinted.
class ReportLimitError : public EngineLimitError
{
public:
    using EngineLimitError::EngineLimitError;
};

// The catches with a fallback, and the steps they guard.
enum class EngineStep {
    HandPageToPrinter, // a page of a print while building, expanded for the job
    RebuildPage, // a prepared page read back for drawing or printing
    ReadPreparedObjects, // the objects of a page's stream
    AddObject, // an evaluated object kept on its page
    MemoFormula, // a text object's formula line ("Error" when it fails)
    PictureFile, // a picture loaded by file name (none when it fails)
    PictureBlob, // a picture read from a field (none when it fails)
    StartDrawingThread, // the thread of a print while building (none can start)
    Count
};

// The one test of a failure's kind (base/engine_failure.h): std::bad_alloc,
// std::length_error, a limit (ReportLimitError among them).
using omx::IsEngineFailure;
using omx::RethrowEngineFailure;

// What an engine failure says to the user: the limit's own text, or that
// memory ran out.
std::string EngineFailureText(const std::exception_ptr& error);

// Throws what a test planted for `step`, once; nothing when none was.
void CheckEngineStep(EngineStep step);
// For tests: the next CheckEngineStep(step) throws `error` (null: none).
void PlantEngineFailure(EngineStep step, std::exception_ptr error);

class TfrReport;

// Where a build or a print stops on a failure of the engine: when `error`
// is one, `report` takes it as its processing error (ProcessingError and
// ProcessingErrorText, as any error that stops a build) and this returns
// true; otherwise it returns false and the caller lets `error` go on.
bool StopOnEngineFailure(TfrReport& report, const std::exception_ptr& error);

} // namespace omx::report
