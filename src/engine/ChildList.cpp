#include "engine/ChildList.h"

#include <map>

namespace ostrel {
namespace {

/// The name lists that lists of children share, each kept once, by the numbers of its names. Like
/// the names, they are kept for the life of the process: a list may point to one until the very
/// end, and there are only as many as there are templates.
const std::vector<Name>* sharedList(const Name* names, std::size_t count) {
    static auto& lists = *new std::map<std::vector<std::uint32_t>, std::vector<Name>>;
    std::vector<std::uint32_t> numbers(count);
    for (std::size_t i = 0; i < count; ++i) numbers[i] = names[i].number();
    const auto [entry, added] = lists.try_emplace(std::move(numbers));
    if (added) entry->second.assign(names, names + count);
    return &entry->second;
}

}  // namespace

void ChildList::reserveForCopiesOf(ChildList& source) {
    // A list that holds children already, or has room for more than the copies, is to receive
    // others as well: it keeps names of its own.
    if (size_ > 0 || source.size_ == 0 || capacity_ > source.size_) {
        reserve(size_ + source.size_);
        return;
    }
    if (!source.sharing_) source.shareOwnNames();
    const SharedNames* const names = source.shared();
    release();
    block_ = static_cast<std::byte*>(poolAllocate(blockBytes(source.size_, true)));
    capacity_ = source.size_;
    sharing_ = 1;
    shared() = names;
}

void ChildList::takeOwnNames() {
    const SharedNames* const names = shared();
    auto* const own = static_cast<std::byte*>(poolAllocate(blockBytes(capacity_, false)));
    std::memcpy(own, block_, size_ * sizeof(OstrelBase*));
    std::memcpy(own + capacity_ * sizeof(OstrelBase*), names->data(), size_ * sizeof(Name));
    release();
    block_ = own;
    sharing_ = 0;
}

void ChildList::shareOwnNames() {
    const SharedNames* const names = sharedList(ownNames(), size_);
    auto* const sharing = static_cast<std::byte*>(poolAllocate(blockBytes(capacity_, true)));
    std::memcpy(sharing, block_, size_ * sizeof(OstrelBase*));
    release();
    block_ = sharing;
    sharing_ = 1;
    shared() = names;
}

}  // namespace ostrel
