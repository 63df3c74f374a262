#pragma once

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <new>
#include <utility>
#include <vector>

#include "tools/Name.h"
#include "tools/ObjectPool.h"

namespace ostrel {

class OstrelBase;

/// The children of one list with their names beside them, in one block from the object pool: the
/// children first, then their names. A lookup by name reads the names alone, where a list of
/// children would have it visit every child it passes, each far from the others in memory.
/// The name of a child is taken when it enters; a child that is renamed leaves and enters again.
///
/// The copies of a template's children bear the template's names in the template's order, and a
/// run makes such copies for every root node. A list filled with copies therefore keeps one
/// pointer to the names, which it shares with its source and every other copy of it, in place of
/// names of its own: the names shared are those of its first size() children. It takes names of
/// its own again when a child enters or leaves anywhere but at the end of the shared ones.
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
    /// Room for copies of the children of `source`, which are to enter this list one by one, in
    /// the source's order. An empty list without room for more then shares its names with the
    /// source, which comes to share them as well.
    void reserveForCopiesOf(ChildList& source);
    /// Enters the child at place i, under the name it has now.
    void insert(std::size_t i, OstrelBase* child, Name name) {
        if (sharing_) {
            if (i == size_ && continuesShared(name)) {
                if (size_ == capacity_) regrow(2 * static_cast<std::size_t>(capacity_) + 1);
                children()[size_++] = child;
                return;
            }
            takeOwnNames();
        }
        if (size_ == capacity_)
            regrow(capacity_ == 0 ? 1 : 2 * static_cast<std::size_t>(capacity_));
        OstrelBase** const c = children();
        Name* const n = ownNames();
        std::memmove(c + i + 1, c + i, (size_ - i) * sizeof(OstrelBase*));
        std::memmove(static_cast<void*>(n + i + 1), n + i, (size_ - i) * sizeof(Name));
        c[i] = child;
        new (n + i) Name(name);
        ++size_;
    }
    void erase(std::size_t i) {
        if (sharing_ && i + 1 == size_) {
            --size_;  // the rest still bear the first shared names
            return;
        }
        if (sharing_) takeOwnNames();
        OstrelBase** const c = children();
        Name* const n = ownNames();
        std::memmove(c + i, c + i + 1, (size_ - i - 1) * sizeof(OstrelBase*));
        std::memmove(static_cast<void*>(n + i), n + i + 1, (size_ - i - 1) * sizeof(Name));
        --size_;
    }
    void pop_back() { --size_; }
    /// Whether the names are shared with other lists; for tests and measurements.
    bool sharesNames() const { return sharing_ != 0; }

private:
    using SharedNames = std::vector<Name>;
    static constexpr std::size_t slotBytes = sizeof(OstrelBase*) + sizeof(Name);

    static std::size_t blockBytes(std::size_t capacity, bool sharing) {
        return sharing ? capacity * sizeof(OstrelBase*) + sizeof(SharedNames*)
                       : capacity * slotBytes;
    }
    OstrelBase** children() const { return reinterpret_cast<OstrelBase**>(block_); }
    /// The place after the children, where the names or the pointer to the shared ones go.
    std::byte* afterChildren() const { return block_ + capacity_ * sizeof(OstrelBase*); }
    const SharedNames*& shared() const {
        return *reinterpret_cast<const SharedNames**>(afterChildren());
    }
    Name* ownNames() const { return reinterpret_cast<Name*>(afterChildren()); }
    const Name* names() const { return sharing_ ? shared()->data() : ownNames(); }
    bool continuesShared(Name name) const {
        const SharedNames& names = *shared();
        return size_ < names.size() && names[size_] == name;
    }

    /// A block of that capacity, in the same form, holding the same children and names.
    void regrow(std::size_t capacity) {
        auto* const grown =
            static_cast<std::byte*>(poolAllocate(blockBytes(capacity, sharing_ != 0)));
        if (size_ > 0) std::memcpy(grown, block_, size_ * sizeof(OstrelBase*));
        std::byte* const after = grown + capacity * sizeof(OstrelBase*);
        if (sharing_) {
            std::memcpy(after, afterChildren(), sizeof(SharedNames*));
        } else if (size_ > 0) {
            std::memcpy(after, ownNames(), size_ * sizeof(Name));
        }
        release();
        block_ = grown;
        capacity_ = static_cast<std::uint32_t>(capacity);
    }
    /// Leaves the shared names for names of its own, at the same capacity.
    void takeOwnNames();
    /// Puts its own names into the shared ones, at the same capacity.
    void shareOwnNames();
    void release() {
        if (block_) poolRelease(block_, blockBytes(capacity_, sharing_ != 0));
        block_ = nullptr;
    }

    std::byte* block_ = nullptr;
    std::uint32_t size_ = 0;
    std::uint32_t capacity_ : 31 = 0;
    std::uint32_t sharing_ : 1 = 0;  // the block holds a pointer to shared names after the children
};

}  // namespace ostrel
