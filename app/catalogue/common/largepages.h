#pragma once

#include <cstddef>
#include <memory>
#include <new>

namespace kelm {

// The size of a large page where the system has them (2 MiB on x86-64 Linux).
constexpr std::size_t kLargePageBytes = std::size_t(2) << 20;

// Asks the system to back the whole large pages inside [p, p + bytes) with large pages.
// Memory that a parse fills at once and drops together suits them: a 4 KiB page costs a
// fault of its own when first written (from ~1 µs on bare metal to tens of µs in a virtual
// machine), a 2 MiB page one for all of it. Advice only: a no-op where unsupported.
void adviseLargePages(void *p, std::size_t bytes);

// For the scratch arrays of a parse (std::vector<T, LargePageAllocator<T>>): arrays of a
// large page or more start on a large-page boundary and are advised as above, so that they
// lie in whole large pages; smaller ones come from the usual allocator.
template <typename T>
struct LargePageAllocator {
    using value_type = T;

    LargePageAllocator() = default;
    template <typename U>
    LargePageAllocator(const LargePageAllocator<U> &)
    {
    }

    T *allocate(std::size_t n)
    {
        if (n * sizeof(T) < kLargePageBytes)
            return std::allocator<T>().allocate(n);
        void *p = ::operator new(n * sizeof(T), std::align_val_t(kLargePageBytes));
        adviseLargePages(p, n * sizeof(T));
        return static_cast<T *>(p);
    }
    void deallocate(T *p, std::size_t n)
    {
        if (n * sizeof(T) < kLargePageBytes)
            std::allocator<T>().deallocate(p, n);
        else
            ::operator delete(p, std::align_val_t(kLargePageBytes));
    }

    template <typename U>
    bool operator==(const LargePageAllocator<U> &) const
    {
        return true;
    }
};

} // namespace kelm
