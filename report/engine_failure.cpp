/*
 * Keeps test errors planted per engine step in one process-wide table, and turns an engine failure
 * into a report's stop state. PlantEngineFailure fills or clears a step's slot under the mutex and
 * keeps count equal to the number of filled slots. CheckEngineStep returns after one relaxed load
 * while count is zero; otherwise it takes its step's error out and rethrows it, so each planted
 * error fires once.
 */
#include "report/engine_failure.h"

#include "report/model.h"

#include <array>
#include <atomic>
#include <mutex>
#include <new>
#include <utility>

namespace omx::report
{

namespace
{

struct Planted {
    std::mutex mutex;
    std::array<std::exception_ptr, std::size_t(EngineStep::Count)> errors;
    // Set while any error is planted: the check costs one load otherwise.
    std::atomic<int> count { 0 };
};

Planted& planted()
{
    static Planted p;
    return p;
}

} // namespace

std::string EngineFailureText(const std::exception_ptr& error)
{
    try {
        // Rethrowing is how the stored type is told apart: a limit error gives its own text, and
        // any other failure gives the memory text.
        std::rethrow_exception(error);
    } catch (const EngineLimitError& e) {
        return e.what();
    } catch (...) {
    }
    return "Not enough memory to print the report.";
}

void CheckEngineStep(EngineStep step)
{
    Planted& p = planted();
    if (p.count.load(std::memory_order_relaxed) == 0)
        return;
    std::exception_ptr error;
    {
        std::lock_guard lock(p.mutex);
        error = std::exchange(p.errors[std::size_t(step)], nullptr);
        if (error)
            p.count.fetch_sub(1);
    }
    if (error)
        std::rethrow_exception(error);
}

void PlantEngineFailure(EngineStep step, std::exception_ptr error)
{
    Planted& p = planted();
    std::lock_guard lock(p.mutex);
    auto& slot = p.errors[std::size_t(step)];
    if (slot)
        p.count.fetch_sub(1);
    slot = std::move(error);
    if (slot)
        p.count.fetch_add(1);
}

bool StopOnEngineFailure(TfrReport& report, const std::exception_ptr& error)
{
    if (!IsEngineFailure(error))
        return false;
    report.ProcessingError = true;
    report.ProcessingErrorText = EngineFailureText(error);
    report.Terminated = true;
    return true;
}

} // namespace omx::report
