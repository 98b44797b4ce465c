#include "common/MemoryRelease.h"

// Any C library header tells which C library this is (__GLIBC__).
#include <cstdlib>

#if defined(__GLIBC__)
#include <malloc.h>
#endif

void ReturnLargeBlocksWhenFreed()
{
#if defined(__GLIBC__)
    // A fixed threshold: glibc otherwise raises it to the size of each large
    // block freed, up to 32 MB, and keeps the blocks below it.
    constexpr int kLargeBlock = 1 << 20;
    ::mallopt(M_MMAP_THRESHOLD, kLargeBlock);
#endif
}
