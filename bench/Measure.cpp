/*
 * Replaces the C library's allocation functions for the whole program, adding the blocks taken
 * through them to two running totals, and offers timers that keep the shortest of several runs.
 * Benchmarks read the totals before and after a piece of work and use the difference. The object
 * pool's own counters are combined with both totals. Figures passed to reportAtMost gather in one
 * shared string, which runOnce shows as the benchmark's label.
 */
#include "Measure.h"

#include <malloc.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstdlib>
#include <limits>
#include <new>

#include "tools/CallStack.h"
#include "tools/ObjectPool.h"
#include "tools/Text.h"

namespace {

std::size_t allocations = 0;
std::size_t bytesHeld = 0;
std::string verdicts;  // of the benchmark that is running

// The added word stands for the allocator's header: on 64-bit glibc a request for 24 bytes has 24
// usable and counts as 32.
std::size_t blockSize(void* block) { return malloc_usable_size(block) + sizeof(std::size_t); }

void counted(void* block) {
    if (!block) return;
    ++allocations;
    bytesHeld += blockSize(block);
}

}  // namespace

// The heap is counted where every block comes from: operator new takes its blocks from malloc,
// and the engine's histories take theirs from malloc directly, so that realloc can grow and
// shrink them where they lie. Counting operator new alone missed the histories. The C library's
// own entry points do the work.
extern "C" {
void* __libc_malloc(std::size_t size);
void* __libc_calloc(std::size_t count, std::size_t size);
void* __libc_realloc(void* block, std::size_t size);
void* __libc_memalign(std::size_t alignment, std::size_t size);
void* __libc_valloc(std::size_t size);
void* __libc_pvalloc(std::size_t size);
void __libc_free(void* block);

void* malloc(std::size_t size) {
    void* const block = __libc_malloc(size);
    counted(block);
    return block;
}

void* calloc(std::size_t count, std::size_t size) {
    void* const block = __libc_calloc(count, size);
    counted(block);
    return block;
}

// A resize counts as a new allocation, and its bytes replace the old ones: 32 grown to 64 adds one
// block and 32 bytes. The old size is read first because the block may be gone afterwards. If
// growing fails, the old block is still held and the totals stay as they are.
void* realloc(void* block, std::size_t size) {
    if (!block) return malloc(size);
    const std::size_t before = blockSize(block);
    void* const resized = __libc_realloc(block, size);
    if (resized) {
        bytesHeld -= before;
        counted(resized);
    } else if (size == 0) {
        bytesHeld -= before;  // freed
    }
    return resized;
}

void free(void* block) {
    // The size must be read while the block is still allocated.
    if (block) bytesHeld -= blockSize(block);
    __libc_free(block);
}

// aligned_alloc and posix_memalign come through here, so their blocks are counted once.
void* memalign(std::size_t alignment, std::size_t size) {
    void* const block = __libc_memalign(alignment, size);
    counted(block);
    return block;
}

void* aligned_alloc(std::size_t alignment, std::size_t size) { return memalign(alignment, size); }

int posix_memalign(void** out, std::size_t alignment, std::size_t size) {
    // An alignment of 24 passes the first test with 8-byte pointers but not the second: 24 & 23 is
    // 16, so it is no power of two.
    if (alignment % sizeof(void*) != 0 || (alignment & (alignment - 1)) != 0) return EINVAL;
    void* const block = memalign(alignment, size);
    if (!block) return ENOMEM;
    *out = block;
    return 0;
}

void* valloc(std::size_t size) {
    void* const block = __libc_valloc(size);
    counted(block);
    return block;
}

void* pvalloc(std::size_t size) {
    void* const block = __libc_pvalloc(size);
    counted(block);
    return block;
}
}

namespace ostrel {

void runOnce(benchmark::State& state, void (*function)(benchmark::State&)) {
    verdicts.clear();
    while (state.KeepRunning()) runOnLargeStack([&] { function(state); });
    state.SetLabel(verdicts);
}

double seconds(const std::function<void()>& work) {
    const auto start = std::chrono::steady_clock::now();
    work();
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

double bestSeconds(int runs, const std::function<void()>& work,
                   const std::function<void()>& prepare) {
    // Starting from infinity lets the first run set the value; with no runs, infinity is returned.
    double best = std::numeric_limits<double>::infinity();
    for (int run = 0; run < runs; ++run) {
        if (prepare) prepare();
        best = std::min(best, seconds(work));
    }
    return best;
}

PairOfTimes bestSecondsInTurns(int runs, const std::function<void()>& a,
                               const std::function<void()>& b,
                               const std::function<void()>& prepareA,
                               const std::function<void()>& prepareB) {
    PairOfTimes best{std::numeric_limits<double>::infinity(),
                     std::numeric_limits<double>::infinity()};
    for (int run = 0; run < runs; ++run) {
        if (prepareA) prepareA();
        best.a = std::min(best.a, seconds(a));
        if (prepareB) prepareB();
        best.b = std::min(best.b, seconds(b));
    }
    return best;
}

std::size_t allocationCount() { return allocations + objectPool.blocksMade; }

std::size_t heapBytes() { return bytesHeld - objectPool.idleBytes(); }

// Drops the list heads without giving the blocks back to malloc, so bytesHeld goes on including
// them. A baseline from heapBytes must therefore be taken after this call, as runModel does.
void leaveFreedBlocksUnused() {
    for (ObjectPool::FreeBlock*& list : objectPool.freed) list = nullptr;
    objectPool.freeBytes = 0;
}

// A value equal to its limit passes, so a limit of 0 can be met; NaN compares false and is marked
// MISSED.
void reportAtMost(benchmark::State&, const std::string& name, double value, double limit) {
    verdicts += "\n    " + name + " = " + convertToString(value) + " (at most " +
                convertToString(limit) + (value <= limit ? ")" : ") MISSED");
}

}  // namespace ostrel
