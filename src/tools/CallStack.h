#pragma once

#include <cstdint>
#include <functional>

namespace ostrel {

/// Runs `work` on a stack far larger than the usual 8 MB, in the same thread. Requests recurse
/// through the model, legitimately as deep as a root is long.
void runOnLargeStack(const std::function<void()>& work);

/// The lowest address that recursion may reach and still leave room to report an error.
extern std::uintptr_t stackLimit;

inline bool stackIsNearlyFull() {
    return reinterpret_cast<std::uintptr_t>(__builtin_frame_address(0)) < stackLimit;
}

}  // namespace ostrel
