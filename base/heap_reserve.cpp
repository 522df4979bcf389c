#include "base/heap_reserve.h"

#include <cstdlib>
#include <mutex>
#include <vector>

#if defined(__GLIBC__)
#include <malloc.h>
#endif

namespace omx
{

namespace
{

// Each part writes its header into one page of the area: parts of this
// size touch a page in 256.
constexpr std::size_t kPart = 1024 * 1024;

} // namespace

void KeepHeapsForRepeatedBlocks()
{
#if defined(__GLIBC__)
    static std::once_flag once;
    std::call_once(once, [] {
        constexpr int kKept = 32 << 20;
        mallopt(M_MMAP_THRESHOLD, kKept);
        mallopt(M_TOP_PAD, kKept);
    });
#endif
}

HeapReserve::HeapReserve(std::size_t bytes)
{
    std::vector<void*> parts;
    parts.reserve(bytes / kPart + 1);
    for (std::size_t taken = 0; taken < bytes; taken += kPart) {
        void* part = std::malloc(kPart);
        if (!part)
            break;
        parts.push_back(part);
    }
    // Taken after the parts, so above them once they are merged as they are
    // freed.
    m_keep = std::malloc(kPart);
    for (void* part : parts)
        std::free(part);
}

HeapReserve::~HeapReserve()
{
    std::free(m_keep);
}

} // namespace omx
