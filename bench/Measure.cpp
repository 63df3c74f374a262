#include "Measure.h"

#include <malloc.h>

#include <algorithm>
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

std::size_t blockSize(void* block) { return malloc_usable_size(block) + sizeof(std::size_t); }

}  // namespace

void* operator new(std::size_t size) {
    void* const block = std::malloc(size);
    if (!block) throw std::bad_alloc();
    ++allocations;
    bytesHeld += blockSize(block);
    return block;
}

[[gnu::noinline]] void operator delete(void* block) noexcept {
    if (block) bytesHeld -= blockSize(block);
    std::free(block);
}

void operator delete(void* block, std::size_t) noexcept { operator delete(block); }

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

void leaveFreedBlocksUnused() {
    for (ObjectPool::FreeBlock*& list : objectPool.freed) list = nullptr;
    objectPool.freeBytes = 0;
}

void reportAtMost(benchmark::State&, const std::string& name, double value, double limit) {
    verdicts += "\n    " + name + " = " + convertToString(value) + " (at most " +
                convertToString(limit) + (value <= limit ? ")" : ") MISSED");
}

}  // namespace ostrel
