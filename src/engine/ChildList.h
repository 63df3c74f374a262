#pragma once

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <new>
#include <utility>

#include "tools/Name.h"
#include "tools/ObjectPool.h"

namespace ostrel {

class OstrelBase;

/// The children of one list with their names beside them, in one block from the object pool: the
/// children first, then their names. A lookup by name reads the names alone, where a list of
/// children would have it visit every child it passes, each far from the others in memory.
/// The name of a child is taken when it enters; a child that is renamed leaves and enters again.
class ChildList {
public:
    ChildList() = default;
    ChildList(const ChildList&) = delete;
    ChildList& operator=(const ChildList&) = delete;
    ~ChildList() { release(); }

    std::size_t size() const { return size_; }
    bool empty() const { return size_ == 0; }
    OstrelBase* operator[](std::size_t i) const { return children()[i]; }
    Name name(std::size_t i) const { return names()[i]; }
    OstrelBase* front() const { return children()[0]; }
    OstrelBase* back() const { return children()[size_ - 1]; }
    Name backName() const { return names()[size_ - 1]; }
    OstrelBase* const* begin() const { return children(); }
    OstrelBase* const* end() const { return children() + size_; }

    /// Room for n children in all.
    void reserve(std::size_t n) {
        if (n > capacity_) regrow(n);
    }
    /// Enters the child at place i, under the name it has now.
    void insert(std::size_t i, OstrelBase* child, Name name) {
        if (size_ == capacity_)
            regrow(capacity_ == 0 ? 1 : 2 * static_cast<std::size_t>(capacity_));
        OstrelBase** const c = children();
        Name* const n = names();
        std::memmove(c + i + 1, c + i, (size_ - i) * sizeof(OstrelBase*));
        std::memmove(static_cast<void*>(n + i + 1), n + i, (size_ - i) * sizeof(Name));
        c[i] = child;
        new (n + i) Name(name);
        ++size_;
    }
    void erase(std::size_t i) {
        OstrelBase** const c = children();
        Name* const n = names();
        std::memmove(c + i, c + i + 1, (size_ - i - 1) * sizeof(OstrelBase*));
        std::memmove(static_cast<void*>(n + i), n + i + 1, (size_ - i - 1) * sizeof(Name));
        --size_;
    }
    void pop_back() { --size_; }

private:
    static constexpr std::size_t slotBytes = sizeof(OstrelBase*) + sizeof(Name);

    OstrelBase** children() const { return reinterpret_cast<OstrelBase**>(block_); }
    Name* names() const {
        return reinterpret_cast<Name*>(block_ + capacity_ * sizeof(OstrelBase*));
    }

    void regrow(std::size_t capacity) {
        auto* const grown = static_cast<std::byte*>(poolAllocate(capacity * slotBytes));
        if (size_ > 0) {
            std::memcpy(grown, block_, size_ * sizeof(OstrelBase*));
            std::memcpy(grown + capacity * sizeof(OstrelBase*), names(), size_ * sizeof(Name));
        }
        release();
        block_ = grown;
        capacity_ = static_cast<std::uint32_t>(capacity);
    }
    void release() {
        if (block_) poolRelease(block_, capacity_ * slotBytes);
        block_ = nullptr;
    }

    std::byte* block_ = nullptr;
    std::uint32_t size_ = 0;
    std::uint32_t capacity_ = 0;
};

}  // namespace ostrel
