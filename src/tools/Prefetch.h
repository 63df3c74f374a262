#pragma once

namespace ostrel {

/// A hint to the processor to start loading the cache line at the address, for a loop that
/// knows what it will read next while it waits for something else. It reads nothing and cannot
/// fault, so a null or stale address only costs the hint. The compilers we build with have one;
/// any other compiler simply skips it.
inline void prefetch([[maybe_unused]] const void* address) {
#if defined(__GNUC__) || defined(__clang__)
    __builtin_prefetch(address);
#endif
}

/// Starts loading an object, both cache lines that its first 64 bytes may span.
inline void prefetchObject(const void* object) {
    if (!object) return;
    const auto* bytes = static_cast<const char*>(object);
    prefetch(bytes);
    prefetch(bytes + 63);
}

}  // namespace ostrel
