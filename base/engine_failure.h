#pragma once

// The kind of failure no fallback may hide, and the one test of it.
//
// A fallback (a picture that cannot be read prints as none, a formula that
// cannot be worked out prints "Error", a paper the printer refuses becomes
// custom) is for bad input only. A failure of the program itself (memory
// running out, or one of its limits reached) passes every catch, so that
// the work it stops fails with that error rather than giving a different
// result as a success. Every catch with a fallback asks this one test;
// tests/report/failure_doors_test.cpp finds the catches of the report
// engine and the picture readers and checks that each does.

#include <exception>
#include <stdexcept>

namespace omx
{

// A limit the program keeps was reached; the text says which and what was
// left undone. The limits of every layer derive from it.
class EngineLimitError : public std::runtime_error
{
public:
    using std::runtime_error::runtime_error;
};

// True for a failure of the program's kind: std::bad_alloc (with
// std::bad_array_new_length), std::length_error (a size past what a
// container can hold), EngineLimitError and what derives from it.
bool IsEngineFailure(const std::exception_ptr& error);

// Inside a catch block: throws the exception being handled again when it
// is a failure of the program's kind; returns otherwise, for the fallback.
void RethrowEngineFailure();

// Inside a catch block that a C library's frames stand between and the
// caller (no exception may cross them): keeps the exception being handled
// in `kept` when it is of the program's kind and `kept` holds none yet,
// so that the caller throws it once the library has returned.
void KeepEngineFailure(std::exception_ptr& kept);

// Throws `kept` (emptying it) when it holds a failure.
void ThrowKeptFailure(std::exception_ptr& kept);

} // namespace omx
