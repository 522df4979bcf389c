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

#include <cstddef>
#include <exception>
#include <stdexcept>
#include <string>

namespace omx::report
{

// A limit the engine keeps (a page's size, the memory it has) was reached.
// The text says which and what was left unprinted.
class ReportLimitError : public std::runtime_error
{
public:
    using std::runtime_error::runtime_error;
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
    Count
};

// True for an exception that is a failure of the engine: std::bad_alloc
// (std::bad_array_new_length included), std::length_error, ReportLimitError.
bool IsEngineFailure(const std::exception_ptr& error);

// Inside a catch block: throws the exception being handled again when it
// is a failure of the engine; returns otherwise, for the fallback.
void RethrowEngineFailure();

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
