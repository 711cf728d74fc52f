#pragma once

#include "core/records/contentitem.h"

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <memory>

namespace kelm {

// Memory for the items of one catalogue parse, and for the entries of their extra maps,
// taken from the system in large chunks instead of one or two allocations per item. A
// provider catalogue is ~100k items: one malloc each, on fresh pages the kernel has to
// fault in one by one, costs more than the parse. Each item and each extra map keeps its
// chunk alive; a chunk goes back to the system when the last of them goes, on whatever
// thread that happens. Not thread-safe: one arena per parse.
class ItemArena {
public:
    ItemArena() = default;
    ~ItemArena();
    ItemArena(const ItemArena &) = delete;
    ItemArena &operator=(const ItemArena &) = delete;

    // A default-initialised item (every member has its own initialiser). With `extraEntries`,
    // its extra map keeps that many entries beside it; more go to the ordinary heap.
    ContentItemPtr makeItem(int extraEntries = 0);

    struct Chunk;

private:
    void release();

    Chunk *m_chunk = nullptr;
};

// Backs an item's shared_ptr control block and the item with it, and its extra map's
// first entries. Once closed it hands out nothing more.
struct ItemArena::Chunk {
    static Chunk *create();
    void *allocate(std::size_t bytes);
    void deallocate(void *p, std::size_t bytes);
    // Drops the parse's own reference, counting in the items handed out meanwhile.
    void close();
    std::size_t room() const { return std::size_t(end - next); }

    // While the parse fills the chunk its items are counted plainly (`handedOut`) and
    // `refs` holds a large bias, so an item that dies early cannot free the chunk;
    // close() swaps the bias for the real count with one atomic operation.
    std::atomic<std::int64_t> refs;
    std::int64_t handedOut = 0;
    char *next = nullptr;
    char *end = nullptr;
};

} // namespace kelm
