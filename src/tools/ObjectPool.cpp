#include "tools/ObjectPool.h"

namespace ostrel {

void ObjectPool::newChunk() {
    next = static_cast<char*>(::operator new(chunkBytes));
    end = next + chunkBytes;
}

[[gnu::noinline]] void* Pooled::operator new(std::size_t size) { return poolAllocate(size); }

[[gnu::noinline]] void Pooled::operator delete(void* block, std::size_t size) noexcept {
    poolRelease(block, size);
}

}  // namespace ostrel
