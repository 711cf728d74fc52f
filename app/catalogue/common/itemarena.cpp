#include "catalogue/common/itemarena.h"

#include "catalogue/common/largepages.h"

#include <algorithm>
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

std::size_t roundedUp(std::size_t bytes) { return std::max(kAlign, (bytes + kAlign - 1) & ~(kAlign - 1)); }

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
    bytes = roundedUp(bytes);
    if (bytes > room()) // a closed chunk, or a request larger than its rest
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
        ::operator delete(p, roundedUp(bytes));
        return;
    }
    if (refs.fetch_sub(1, std::memory_order_acq_rel) == 1) {
        this->~Chunk();
        ::operator delete(static_cast<void *>(this), std::align_val_t(kChunkBytes));
    }
}

namespace {

// The memory of the extra maps of arena items. A map keeps a pointer to its memory resource
// as long as it lives, moved out of its item or grown past its first entries, so the
// resource is one object for the whole process; each block it hands out records where it
// came from (its chunk, or the heap) in front of it. It hands out chunk memory only to
// makeItem, for the map's first entries; anything later comes from the heap.
class ExtraMemory final : public std::pmr::memory_resource {
public:
    static ExtraMemory &instance()
    {
        static ExtraMemory *const memory = new ExtraMemory; // never destroyed: maps may outlive statics
        return *memory;
    }

    // The chunk that the next allocation on this thread comes from, while makeItem reserves.
    static inline thread_local ItemArena::Chunk *t_chunk = nullptr;

private:
    static constexpr std::size_t kPrefix = kAlign;

    void *do_allocate(std::size_t bytes, std::size_t alignment) override
    {
        Q_ASSERT(alignment <= kAlign);
        (void)alignment;
        ItemArena::Chunk *chunk = t_chunk && t_chunk->room() >= roundedUp(kPrefix + bytes) ? t_chunk : nullptr;
        void *block = chunk ? chunk->allocate(kPrefix + bytes) : ::operator new(kPrefix + bytes);
        *static_cast<ItemArena::Chunk **>(block) = chunk;
        return static_cast<char *>(block) + kPrefix;
    }

    void do_deallocate(void *p, std::size_t bytes, std::size_t alignment) override
    {
        (void)alignment;
        void *block = static_cast<char *>(p) - kPrefix;
        if (ItemArena::Chunk *chunk = *static_cast<ItemArena::Chunk **>(block))
            chunk->deallocate(block, kPrefix + bytes);
        else
            ::operator delete(block, kPrefix + bytes);
    }

    bool do_is_equal(const std::pmr::memory_resource &other) const noexcept override { return this == &other; }
};

} // namespace

void ItemArena::Chunk::close()
{
    next = end; // nothing more from this chunk, whoever asks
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

ContentItemPtr ItemArena::makeItem(int extraEntries)
{
    // A few entries are what items have; an odd request for many gets them from the heap.
    if (extraEntries > 64)
        extraEntries = 0;
    const std::size_t extraBytes = extraEntries > 0 ? roundedUp(kAlign + std::size_t(extraEntries) * sizeof(ExtraMap::Entry)) : 0;
    if (!m_chunk || m_chunk->room() < kItemRoom + extraBytes) {
        release();
        m_chunk = Chunk::create();
    }
    auto item = std::allocate_shared_for_overwrite<ContentItem>(ChunkAllocator<ContentItem>(m_chunk));
    if (extraEntries > 0) {
        // The member is replaced by one whose first entries lie in this chunk.
        std::destroy_at(&item->extra);
        std::construct_at(&item->extra, static_cast<std::pmr::memory_resource *>(&ExtraMemory::instance()));
        ExtraMemory::t_chunk = m_chunk;
        item->extra.reserve(extraEntries);
        ExtraMemory::t_chunk = nullptr;
    }
    return item;
}

} // namespace kelm
