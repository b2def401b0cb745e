#pragma once

// Process-wide settings of the C library's allocator.
class MemoryAllocator {
public:
    MemoryAllocator() = delete;

    // Keeps freed memory of the size of a decoded photo or a PDF page buffer in the heap for the
    // next page instead of handing it back to the kernel and faulting it in again. Call once,
    // before any thread starts.
    static void keepLargeBlocksForReuse();
};
