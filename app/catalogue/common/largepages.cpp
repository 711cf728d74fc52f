/*
 * Rounds a memory range inward to large-page boundaries and hands the remainder to madvise on
 * Linux.
 */
#include "catalogue/common/largepages.h"

#include <cstdint>

#ifdef __linux__
#include <sys/mman.h>
#endif

namespace kelm {

void adviseLargePages(void *p, std::size_t bytes)
{
#if defined(__linux__) && defined(MADV_HUGEPAGE)
    const auto begin = reinterpret_cast<std::uintptr_t>(p);
    const std::uintptr_t first = (begin + kLargePageBytes - 1) & ~(kLargePageBytes - 1);
    const std::uintptr_t last = (begin + bytes) & ~(kLargePageBytes - 1);
    // From 0.5 to 1.5 MiB, first is 2 MiB and last 0: the unsigned length would wrap.
    if (last > first)
        madvise(reinterpret_cast<void *>(first), last - first, MADV_HUGEPAGE);
#else
    (void)p;
    (void)bytes;
#endif
}

} // namespace kelm
