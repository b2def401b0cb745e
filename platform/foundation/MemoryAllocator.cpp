/*
 * glibc serves blocks under 32 MiB from the heap and trims its top only once more than 64 MiB is
 * free.
 */
#include "platform/foundation/MemoryAllocator.h"

#include <malloc.h>

namespace {
constexpr int kMapThreshold = 32 * 1024 * 1024;
constexpr int kTrimThreshold = 64 * 1024 * 1024;
} // namespace

void MemoryAllocator::keepLargeBlocksForReuse() {
    mallopt(M_MMAP_THRESHOLD, kMapThreshold);
    mallopt(M_TRIM_THRESHOLD, kTrimThreshold);
}
