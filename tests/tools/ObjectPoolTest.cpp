#include "tools/ObjectPool.h"

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <random>
#include <vector>

#include <gtest/gtest.h>

namespace ostrel {
namespace {

struct Block {
    unsigned char* at;
    std::size_t size;
    unsigned char mark;
};

bool intact(const Block& block) {
    for (std::size_t i = 0; i < block.size; ++i) {
        if (block.at[i] != block.mark) return false;
    }
    return true;
}

/// The alignment that an object of that size may have: a power of two that divides its size, at
/// most that of any fundamental type. No object has size 0.
std::size_t alignmentFor(std::size_t size) {
    if (size == 0) return 1;
    std::size_t alignment = alignof(std::max_align_t);
    while (alignment > 1 && size % alignment != 0) alignment /= 2;
    return alignment;
}

// Blocks of every size, the pooled ones and larger, made and freed in a mixed order: each is
// aligned for any object of its size, and each keeps what was written into it while the others
// are written, so no two live blocks overlap, also when a freed block is handed out again.
TEST(ObjectPoolTest, LiveBlocksAreAlignedAndNeverOverlap) {
    std::mt19937 draw(11);
    std::uniform_int_distribution<std::size_t> size(0, ObjectPool::largest + 100);
    std::vector<Block> live;
    for (int i = 0; i < 20000; ++i) {
        if (!live.empty() && draw() % 3 == 0) {
            const std::size_t k = draw() % live.size();
            ASSERT_TRUE(intact(live[k])) << "block of " << live[k].size << " bytes";
            poolRelease(live[k].at, live[k].size);
            live[k] = live.back();
            live.pop_back();
            continue;
        }
        const std::size_t bytes = size(draw);
        const Block block{static_cast<unsigned char*>(poolAllocate(bytes)), bytes,
                          static_cast<unsigned char>(i)};
        ASSERT_EQ(reinterpret_cast<std::uintptr_t>(block.at) % alignmentFor(bytes), 0u)
            << bytes << " bytes";
        std::fill(block.at, block.at + bytes, block.mark);
        live.push_back(block);
    }
    for (const Block& block : live) {
        EXPECT_TRUE(intact(block)) << "block of " << block.size << " bytes";
        poolRelease(block.at, block.size);
    }
}

// A freed block serves the next block of its size class (sizes rounded up to 8 bytes), and only
// that class.
TEST(ObjectPoolTest, AFreedBlockServesItsOwnSizeOnly) {
    if (!OSTREL_OBJECT_POOL) GTEST_SKIP() << "the pool is off under the address sanitizer";
    void* const first = poolAllocate(40);
    poolRelease(first, 40);
    void* const larger = poolAllocate(41);
    EXPECT_NE(larger, first);
    void* const same = poolAllocate(33);
    EXPECT_EQ(same, first);
    poolRelease(same, 33);
    poolRelease(larger, 41);
}

// Blocks are cut back to back, each as long as its size rounded up to 8 bytes; a block that must
// start on 16 bytes passes over 8, which the next block of 8 bytes takes.
TEST(ObjectPoolTest, BlocksTakeTheirSizeRoundedToEightBytes) {
    if (!OSTREL_OBJECT_POOL) GTEST_SKIP() << "the pool is off under the address sanitizer";
    for (ObjectPool::FreeBlock*& list : objectPool.freed) list = nullptr;  // leaked: a test
    objectPool.freeBytes = 0;
    objectPool.newChunk();
    auto* const start = static_cast<char*>(poolAllocate(72));  // a root node's position
    const auto at = [start](void* block) { return static_cast<char*>(block) - start; };
    EXPECT_EQ(reinterpret_cast<std::uintptr_t>(start) % 16, 0u);
    EXPECT_EQ(at(poolAllocate(40)), 72);   // a children list
    EXPECT_EQ(at(poolAllocate(84)), 112);  // the entries of seven children
    EXPECT_EQ(at(poolAllocate(64)), 208);  // on 16 bytes: 200 to 208 passed over
    EXPECT_EQ(at(poolAllocate(5)), 200);
    EXPECT_EQ(at(poolAllocate(8)), 272);
    EXPECT_EQ(objectPool.freeBytes, 0u);
}

// Under the address sanitizer the pool gives every block back to operator delete with its size,
// so that a class whose size at delete is not its size at new is reported there.
TEST(ObjectPoolTest, UnderTheSanitizerAWrongSizeAtReleaseIsReported) {
#if !defined(__cpp_sized_deallocation)
    GTEST_SKIP() << "the compiler passes no sizes to operator delete";
#endif
    if (OSTREL_OBJECT_POOL) GTEST_SKIP() << "only the address sanitizer sees the sizes";
    EXPECT_DEATH(poolRelease(poolAllocate(40), 48), "new-delete-type-mismatch");
}

}  // namespace
}  // namespace ostrel
