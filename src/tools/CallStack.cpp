/*
 * Gives deep recursion a separately mapped stack by switching contexts within the calling thread,
 * and brings an exception from the work back to the caller. runOnLargeStack() publishes an
 * Excursion through one shared pointer, moves stackLimit to the new stack, and restores both after
 * the switch back. Both are plain globals, so only one thread at a time may use this.
 */
#include "tools/CallStack.h"

#include <sys/mman.h>
#include <sys/resource.h>
#include <ucontext.h>

#include <algorithm>
#include <exception>
#include <utility>

// AddressSanitizer must be told of a change of stack. Without it these symbols are null.
extern "C" {
[[gnu::weak]] void __sanitizer_start_switch_fiber(void**, const void*, std::size_t);
[[gnu::weak]] void __sanitizer_finish_switch_fiber(void*, const void**, std::size_t*);
}

namespace ostrel {
namespace {

constexpr std::size_t largeStackSize = std::size_t{256} << 20;  // bytes, used only as needed
// Includes the guard, which leaves 1024 - 64 = 960 KB for reporting an error.
constexpr std::size_t reserve = std::size_t{1} << 20;           // bytes below stackLimit
constexpr std::size_t guardSize = std::size_t{64} << 10;        // bytes that fault when touched

// An 8 MB limit gives 6 MB below the current frame; an unlimited one is cut to 256 MB and gives
// 192 MB.
std::uintptr_t limitOfOrdinaryStack() {
    rlimit size{};
    getrlimit(RLIMIT_STACK, &size);
    const std::size_t usable = std::min<std::size_t>(size.rlim_cur, largeStackSize) / 4 * 3;
    return reinterpret_cast<std::uintptr_t>(__builtin_frame_address(0)) - usable;
}

/// What passes between the two stacks.
struct Excursion {
    const std::function<void()>& work;
    std::exception_ptr failure{};
    const void* homeStack = nullptr;
    std::size_t homeStackSize = 0;
};

Excursion* excursion = nullptr;

void runExcursion() {
    if (__sanitizer_finish_switch_fiber) {
        __sanitizer_finish_switch_fiber(nullptr, &excursion->homeStack, &excursion->homeStackSize);
    }
    try {
        excursion->work();
    } catch (...) {
        // An exception cannot unwind past the first frame of this stack, so it is carried home.
        excursion->failure = std::current_exception();
    }
    if (__sanitizer_start_switch_fiber) {
        __sanitizer_start_switch_fiber(nullptr, excursion->homeStack, excursion->homeStackSize);
    }
}

void switchToStack(void* stack) {
    ucontext_t home{};
    ucontext_t away{};
    getcontext(&away);
    away.uc_stack.ss_sp = stack;
    away.uc_stack.ss_size = largeStackSize;
    // Resumes home when runExcursion() returns; with a null link the thread would end.
    away.uc_link = &home;
    makecontext(&away, runExcursion, 0);

    void* sanitizerState = nullptr;
    if (__sanitizer_start_switch_fiber) {
        __sanitizer_start_switch_fiber(&sanitizerState, stack, largeStackSize);
    }
    swapcontext(&home, &away);
    if (__sanitizer_finish_switch_fiber) {
        __sanitizer_finish_switch_fiber(sanitizerState, nullptr, nullptr);
    }
}

}  // namespace

std::uintptr_t stackLimit = limitOfOrdinaryStack();

void runOnLargeStack(const std::function<void()>& work) {
    // Already on the large stack, which nested calls share.
    if (excursion) return work();
    void* const stack = mmap(nullptr, largeStackSize, PROT_READ | PROT_WRITE,
                             MAP_PRIVATE | MAP_ANONYMOUS | MAP_NORESERVE, -1, 0);
    if (stack == MAP_FAILED) return work();  // most models fit the ordinary stack
    mprotect(stack, guardSize, PROT_NONE);

    Excursion current{work};
    excursion = &current;
    const auto ordinaryLimit =
        std::exchange(stackLimit, reinterpret_cast<std::uintptr_t>(stack) + reserve);
    switchToStack(stack);
    stackLimit = ordinaryLimit;
    excursion = nullptr;

    // The rethrow leaves the function, so the stack must be unmapped first.
    munmap(stack, largeStackSize);
    if (current.failure) std::rethrow_exception(current.failure);
}

}  // namespace ostrel
