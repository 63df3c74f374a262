/*
 * Interns texts through a hash table with linear probing, whose slots point to strings in a deque.
 * Appending to a deque leaves its elements in place, so those pointers stay good.
 */
#include "tools/Name.h"

#include <utility>

namespace ostrel {

std::uint32_t ReferenceList::numberOf(std::string_view text) {
    const std::size_t hash = std::hash<std::string_view>{}(text);
    Slot& slot = slotFor(hash, text);
    if (slot.text) return slot.number;

    const std::string* const kept = &texts_.emplace_back(text);
    // The slot must be filled before grow() replaces the table, which leaves this reference
    // dangling; hence the copy of the number.
    slot = {hash, kept, static_cast<std::uint32_t>(byNumber_.size())};
    byNumber_.push_back(kept);
    const std::uint32_t number = slot.number;
    // At most half full, the table always has an empty slot to end a probe: the 513th text doubles
    // 1024 slots.
    if (2 * texts_.size() > slots_.size()) grow();
    return number;
}

ReferenceList::Slot& ReferenceList::slotFor(std::size_t hash, std::string_view text) {
    const std::size_t mask = slots_.size() - 1;
    std::size_t i = hash & mask;
    while (slots_[i].text && (slots_[i].hash != hash || *slots_[i].text != text)) {
        i = (i + 1) & mask;
    }
    return slots_[i];
}

void ReferenceList::grow() {
    const std::vector<Slot> old = std::exchange(slots_, std::vector<Slot>(2 * slots_.size()));
    for (const Slot& slot : old) {
        if (slot.text) slotFor(slot.hash, *slot.text) = slot;
    }
}

}  // namespace ostrel
