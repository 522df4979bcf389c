#pragma once

#include <cstddef>

namespace omx
{

// Room kept in the calling thread's heap for blocks that a library
// allocates and frees again and again, such as the buffers Qt's PDF writer
// takes for every page it compresses.
//
// When large blocks freed at the top of a heap add up to more than the C
// library's trim threshold, the heap is shrunk, and the next such blocks
// are taken from fresh memory the system must zero and fault in page by
// page. A HeapReserve takes `bytes` in parts of 1 MiB, then one part above
// them that it keeps, and frees the rest: a free area that lies below a
// block in use is never trimmed, so the blocks served from it later reuse
// the same memory. Memory the area's blocks never touch stays unused, as
// any address space does.
//
// The C library maps a block of 1 MiB on its own, outside the heap, until
// a larger block mapped so has been freed (it then keeps blocks up to that
// size in the heap); a reserve made before that is only a few blocks taken
// and freed. So a reserve for the blocks of a job is made once the job has
// freed its first ones.
//
// The reserve serves the thread that made it (the C library keeps a heap
// per thread). Destroying it frees the block it keeps; the area may then be
// trimmed again. With an allocator that works otherwise it is only a few
// blocks taken and freed.
class HeapReserve
{
public:
    explicit HeapReserve(std::size_t bytes);
    ~HeapReserve();
    HeapReserve(const HeapReserve&) = delete;
    HeapReserve& operator=(const HeapReserve&) = delete;

private:
    void* m_keep = nullptr;
};

} // namespace omx
