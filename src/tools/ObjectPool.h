#pragma once

#include <cstddef>
#include <cstdint>
#include <new>

namespace ostrel {

/// Storage for the small objects that a run makes by the hundred thousand: the objects of the
/// tree, their children lists, model functions and integrators. Blocks are cut one after another
/// from chunks of 16 KiB and, when freed, kept on a list for their size; making an object then
/// costs a few instructions, where malloc, for objects that mostly live to the end of the run,
/// takes its slow path nearly every time. Sizes are rounded up to 8 bytes, with no header, and
/// chunks come from operator new; none is given back before the process ends.
///
/// Alignment: an object's size is a multiple of its alignment, and no object here needs more
/// than 16. So a block whose size is a multiple of 16 starts on 16 bytes, and any other block on
/// 8: every block suits any object of its size. (Rounding every block to 16, as malloc does,
/// cost the 40- and 72-byte objects that a root node is made of a fifth of their room.)
///
/// A class takes the pool by deriving from `Pooled`; classes derived from it use it too. Builds
/// with the address sanitizer use the ordinary allocator, so that it still sees a use after free.
struct ObjectPool {
    static constexpr std::size_t granule = 8;
    static constexpr std::size_t wideAlignment = 16;
    static constexpr std::size_t largest = 512;  // larger blocks go to operator new
    static constexpr std::size_t chunkBytes = 16 * 1024;

    struct FreeBlock {
        FreeBlock* next;
    };

    FreeBlock* freed[largest / granule + 1] = {};  // by size in granules
    char* next = nullptr;                          // the unused rest of the newest chunk
    char* end = nullptr;
    // For measurements: blocks handed out so far, and the bytes of the blocks on the lists.
    std::size_t blocksMade = 0;
    std::size_t freeBytes = 0;

    /// Starts a new chunk; the rest of the old one is left unused.
    void newChunk();
    /// Moves the cut to the next 16 bytes, putting the 8 bytes passed over on the list of their
    /// size, where the next block of 8 bytes takes them.
    void alignCut();
    /// The bytes of the chunks that no object holds and a new one may take.
    std::size_t idleBytes() const { return freeBytes + static_cast<std::size_t>(end - next); }
};

/// The one pool of the process. Trivially destructible: objects freed while the process ends
/// still find it.
inline constinit ObjectPool objectPool;

#if defined(__SANITIZE_ADDRESS__)
#define OSTREL_OBJECT_POOL 0
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
#define OSTREL_OBJECT_POOL 0
#endif
#endif
#ifndef OSTREL_OBJECT_POOL
#define OSTREL_OBJECT_POOL 1
#endif

/// The size class of a pooled block: its size in granules, at least one.
constexpr std::size_t poolGranules(std::size_t size) {
    return size == 0 ? 1 : (size + ObjectPool::granule - 1) / ObjectPool::granule;
}

inline void* poolAllocate(std::size_t size) {
    if (!OSTREL_OBJECT_POOL || size > ObjectPool::largest) return ::operator new(size);
    const std::size_t granules = poolGranules(size);
    ObjectPool& pool = objectPool;
    const std::size_t bytes = granules * ObjectPool::granule;
    ++pool.blocksMade;
    if (ObjectPool::FreeBlock* const block = pool.freed[granules]) {
        pool.freed[granules] = block->next;
        pool.freeBytes -= bytes;
        return block;
    }
    if (bytes % ObjectPool::wideAlignment == 0 &&
        reinterpret_cast<std::uintptr_t>(pool.next) % ObjectPool::wideAlignment != 0) {
        pool.alignCut();
    }
    if (static_cast<std::size_t>(pool.end - pool.next) < bytes) pool.newChunk();
    void* const block = pool.next;
    pool.next += bytes;
    return block;
}

/// `size` is the one the block was asked for with. Where the compiler has sized deallocation
/// (GCC; Clang only when asked), it goes on to operator delete as well, so that the address
/// sanitizer, which sees those blocks, reports a class whose size at delete differs from its
/// size at new: in the pool that would hand the block to the wrong size.
inline void poolRelease(void* block, std::size_t size) noexcept {
    if (!block) return;
    if (!OSTREL_OBJECT_POOL || size > ObjectPool::largest) {
#if defined(__cpp_sized_deallocation)
        ::operator delete(block, size);
#else
        ::operator delete(block);
#endif
        return;
    }
    const std::size_t granules = poolGranules(size);
    auto* const freed = static_cast<ObjectPool::FreeBlock*>(block);
    freed->next = objectPool.freed[granules];
    objectPool.freed[granules] = freed;
    objectPool.freeBytes += granules * ObjectPool::granule;
}

/// The base of the classes whose objects come from the pool. Its operators are out of line and
/// never inlined, so that a profile counts them as allocation. Deleting through a base with a
/// virtual destructor passes the size of the object's own class, as the pool needs.
struct Pooled {
    static void* operator new(std::size_t size);
    static void operator delete(void* block, std::size_t size) noexcept;
};

}  // namespace ostrel
