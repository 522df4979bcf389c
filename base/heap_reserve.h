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
// Keeps every thread's heap from being given back to the system and taken
// again for blocks a job takes and frees page after page. A thread's heap
// of the C library is made of parts of 64 MB; once what the thread keeps
// (a print job's growing tables, the reserve below) fills its first part,
// a block that no longer fits gets a part of its own, which the C library
// unmaps as soon as the block is freed and maps again for the next one.
// From the first call on (later calls change nothing), the heaps keep 32
// MB at their top when they shrink and a part that becomes free stays as
// long as its heap lacks that room (M_TOP_PAD), and blocks up to 32 MB are
// taken from the heaps, never mapped on their own (M_MMAP_THRESHOLD: as
// the C library comes to do itself once such a block was freed). A heap
// then keeps at most that much more memory for the process. Without the
// GNU C library it does nothing.
void KeepHeapsForRepeatedBlocks();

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
