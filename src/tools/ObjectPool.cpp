#include "tools/ObjectPool.h"

namespace ostrel {

void ObjectPool::newChunk() {
    next = static_cast<char*>(::operator new(chunkBytes));
    end = next + chunkBytes;
}

}  // namespace ostrel
