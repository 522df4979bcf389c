// A heap reserve keeps the memory of blocks freed and taken again in its
// thread: they are not faulted in afresh each time.
#include "base/heap_reserve.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <optional>
#include <sys/resource.h>
#include <thread>

namespace omx
{
namespace
{

constexpr std::size_t kBlock = 10u << 20;
constexpr std::size_t kUsed = 256u << 10; // written in each block

// Keeps the compiler from leaving out blocks that are only written.
void* volatile g_sink = nullptr;

long threadFaults()
{
    rusage usage {};
    getrusage(RUSAGE_THREAD, &usage);
    return usage.ru_minflt;
}

// Pages faulted in while two blocks of 10 MB and one of 1 MB are taken,
// partly written and freed, `rounds` times, on a thread of their own that makes a reserve
// first when `reserve` is set. As a print job does, the thread has freed
// one such block before.
long faultsOfRounds(int rounds, bool reserve)
{
    long faults = 0;
    std::thread([&] {
        g_sink = std::malloc(kBlock);
        std::free(g_sink);
        std::optional<HeapReserve> room;
        if (reserve)
            room.emplace(24u << 20);
        for (int r = 0; r < rounds; ++r) {
            const long before = threadFaults();
            void* blocks[] = { std::malloc(kBlock), std::malloc(kBlock), std::malloc(1u << 20) };
            for (void* block : blocks) {
                std::memset(block, r, kUsed);
                g_sink = block;
            }
            for (void* block : blocks)
                std::free(block);
            // The first round brings the memory in.
            if (r > 0)
                faults += threadFaults() - before;
        }
    }).join();
    return faults;
}

TEST(HeapReserve, BlocksTakenAgainReuseTheirMemory)
{
#if defined(__SANITIZE_ADDRESS__)
    GTEST_SKIP() << "the address sanitizer's allocator holds freed blocks back on its own";
#endif
    const int rounds = 20;
    const long pagesPerRound = 3 * kUsed / 4096;
    const long without = faultsOfRounds(rounds, false);
    if (without < pagesPerRound * (rounds - 1) / 2)
        GTEST_SKIP() << "this C library keeps freed blocks without a reserve (" << without
                     << " faults)";
    EXPECT_LT(faultsOfRounds(rounds, true), pagesPerRound);
}

} // namespace
} // namespace omx
