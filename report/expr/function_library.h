#pragma once

#include "base/variant.h"

#include <memory>
#include <string>
#include <string_view>
#include <vector>

namespace omx::report
{

class ReportEvaluator;

// A set of report functions answered by name. Names are compared without
// regard to case; DoFunction receives the index of the name in List and the
// three parameter texts, and sets Val to the result text (which the parser
// reads again as an expression: a number, a quoted string or a name).
class TfrFunctionLibrary
{
public:
    virtual ~TfrFunctionLibrary() = default;

    std::vector<std::string> List;

    // Index of the name in List, or -1.
    int IndexOf(std::string_view name) const;

    virtual void DoFunction(int index, const Variant& p1, const Variant& p2, const Variant& p3,
        std::string& val, ReportEvaluator& report)
        = 0;
};

// AVG, COUNT, LOWERCASE, MAX, MIN, SUM, UPPERCASE, NAMECASE.
//
// The aggregates have two forms. Over a whole dataset (COUNT(DatasetName),
// SUM(Table.Field) outside footers and headers), the records are read
// without moving the dataset's cursor. Over a band (SUM(expr[, band[, 1]]),
// COUNT([band[, 1]])): while a footer accumulates (the footer invisible, the
// named data band current) each key counts once per step; while it prints,
// the running value is read back.
class TfrStdFunctionLibrary : public TfrFunctionLibrary
{
public:
    TfrStdFunctionLibrary();
    void DoFunction(int index, const Variant& p1, const Variant& p2, const Variant& p3,
        std::string& val, ReportEvaluator& report) override;
};

// The registered libraries in registration order; the standard library is
// registered first, on first use.
constexpr std::size_t MaxFunctionLibraries = 32;
const std::vector<std::unique_ptr<TfrFunctionLibrary>>& FunctionLibraries();
// Appends a library; std::length_error when 32 are registered already.
void RegisterFunctionLibrary(std::unique_ptr<TfrFunctionLibrary> library);
template <class T> void RegisterFunctionLibrary()
{
    RegisterFunctionLibrary(std::make_unique<T>());
}
// Back to the standard library alone (tests, library shutdown and start-up).
void ResetFunctionLibraries();

} // namespace omx::report
