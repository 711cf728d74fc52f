#include "catalogue/common/itemarena.h"

#include "catalogue/common/largepages.h"

#include <new>

namespace kelm {

namespace {

constexpr std::size_t kChunkBytes = std::size_t(2) << 20;
constexpr std::size_t kAlign = 16;
constexpr std::int64_t kBias = std::int64_t(1) << 40;

// The allocator of an item's shared_ptr: the control block holds a copy, so the item
// frees into the chunk it came from.
template <typename T>
struct ChunkAllocator {
    using value_type = T;

    explicit ChunkAllocator(ItemArena::Chunk *chunk) : chunk(chunk) {}
    template <typename U>
    ChunkAllocator(const ChunkAllocator<U> &other) : chunk(other.chunk)
    {
    }

    T *allocate(std::size_t n) { return static_cast<T *>(chunk->allocate(n * sizeof(T))); }
    void deallocate(T *p, std::size_t n) { chunk->deallocate(p, n * sizeof(T)); }

    template <typename U>
    bool operator==(const ChunkAllocator<U> &other) const
    {
        return chunk == other.chunk;
    }

    ItemArena::Chunk *chunk;
};

// Room for an item with its control block, whatever the standard library puts there.
constexpr std::size_t kItemRoom = sizeof(ContentItem) + 64;

} // namespace

ItemArena::Chunk *ItemArena::Chunk::create()
{
    // Aligned to its size, so that it is exactly one large page where the system has them.
    void *memory = ::operator new(kChunkBytes, std::align_val_t(kChunkBytes));
    adviseLargePages(memory, kChunkBytes);
    auto *chunk = new (memory) Chunk;
    chunk->refs.store(kBias, std::memory_order_relaxed);
    chunk->next = static_cast<char *>(memory) + ((sizeof(Chunk) + kAlign - 1) & ~(kAlign - 1));
    chunk->end = static_cast<char *>(memory) + kChunkBytes;
    return chunk;
}

void *ItemArena::Chunk::allocate(std::size_t bytes)
{
    bytes = (bytes + kAlign - 1) & ~(kAlign - 1);
    if (bytes > room()) // cannot happen for items (see kItemRoom); stay correct anyway
        return ::operator new(bytes);
    void *p = next;
    next += bytes;
    ++handedOut;
    return p;
}

void ItemArena::Chunk::deallocate(void *p, std::size_t bytes)
{
    const auto address = reinterpret_cast<std::uintptr_t>(p);
    if (address < reinterpret_cast<std::uintptr_t>(this) || address >= reinterpret_cast<std::uintptr_t>(end)) {
        ::operator delete(p, (bytes + kAlign - 1) & ~(kAlign - 1));
        return;
    }
    if (refs.fetch_sub(1, std::memory_order_acq_rel) == 1) {
        this->~Chunk();
        ::operator delete(static_cast<void *>(this), std::align_val_t(kChunkBytes));
    }
}

void ItemArena::Chunk::close()
{
    const std::int64_t drop = kBias - handedOut;
    if (refs.fetch_sub(drop, std::memory_order_acq_rel) == drop) {
        this->~Chunk();
        ::operator delete(static_cast<void *>(this), std::align_val_t(kChunkBytes));
    }
}

ItemArena::~ItemArena() { release(); }

void ItemArena::release()
{
    if (m_chunk)
        m_chunk->close();
    m_chunk = nullptr;
}

ContentItemPtr ItemArena::makeItem()
{
    if (!m_chunk || m_chunk->room() < kItemRoom) {
        release();
        m_chunk = Chunk::create();
    }
    return std::allocate_shared_for_overwrite<ContentItem>(ChunkAllocator<ContentItem>(m_chunk));
}

} // namespace kelm
