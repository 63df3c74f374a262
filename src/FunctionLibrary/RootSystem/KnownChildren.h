#pragma once

#include <cstddef>
#include <vector>

#include "engine/Database.h"
#include "engine/OstrelBase.h"

namespace ostrel {

/// The children of one object as a total last saw them, each with what the total found below
/// it. Children are only ever added to the tree, so a refresh looks at the new ones alone.
///
/// A read of the model may call the same total again and add entries; walk the entries by
/// index, up to the count taken before the walk.
template <class Found>
class KnownChildren {
public:
    struct Entry {
        OstrelBase* child;
        Found found{};
    };

    /// The owner's children list is made here if it has none, where the first refresh would make
    /// it: a total is made when it is first asked, just before it first sums.
    explicit KnownChildren(OstrelBase& owner) : list_(&owner.getChildren()) {}

    /// Lets the list's object generator catch up to t, as a walk of the children alive at t
    /// would, and enters the children it has not seen yet.
    void refresh(Time t) {
        Database& list = *list_;
        list.catchUp(t);
        if (list.size() == entries_.size()) return;
        const std::size_t keep = entries_.size();
        if (keep > 0 && (keep > list.size() || list.at(keep - 1) != entries_[keep - 1].child)) {
            merge(list);
            return;
        }
        for (std::size_t i = keep; i < list.size(); ++i) entries_.push_back({list.at(i)});
    }

    std::size_t size() const { return entries_.size(); }
    Entry& operator[](std::size_t i) { return entries_[i]; }

private:
    /// A child sorted in before the known ones: branch roots are named by whorl number, so
    /// "-10-" comes before "-9-". The list is taken afresh in its order, and the known children,
    /// which keep their order, keep what was found below them: starting afresh instead made every
    /// new branch cost a search below each of its siblings.
    void merge(const Database& list) {
        std::vector<Entry> merged;
        merged.reserve(list.size());
        std::size_t known = 0;
        for (std::size_t i = 0; i < list.size(); ++i) {
            if (known < entries_.size() && entries_[known].child == list.at(i)) {
                merged.push_back(std::move(entries_[known++]));
            } else {
                merged.push_back({list.at(i)});
            }
        }
        entries_ = std::move(merged);
    }

    Database* list_;  // the owner's children, which live as long as the owner
    std::vector<Entry> entries_;
};

}  // namespace ostrel
