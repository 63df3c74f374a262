#include "tools/ObjectPool.h"

namespace ostrel {

void ObjectPool::newChunk() {
    static_assert(__STDCPP_DEFAULT_NEW_ALIGNMENT__ >= wideAlignment);
    static_assert(chunkBytes % wideAlignment == 0);
    next = static_cast<char*>(::operator new(chunkBytes));
    end = next + chunkBytes;
}

void ObjectPool::alignCut() {
    // The cut sits 8 bytes past a multiple of 16 and the chunk ends on one: the 8 bytes are there.
    auto* const passed = reinterpret_cast<FreeBlock*>(next);
    passed->next = freed[1];
    freed[1] = passed;
    freeBytes += granule;
    next += granule;
}

[[gnu::noinline]] void* Pooled::operator new(std::size_t size) { return poolAllocate(size); }

[[gnu::noinline]] void Pooled::operator delete(void* block, std::size_t size) noexcept {
    poolRelease(block, size);
}

}  // namespace ostrel
