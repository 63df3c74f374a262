#include "FunctionLibrary/TotalBase.h"

#include "engine/Database.h"
#include "tools/Messages.h"

namespace ostrel {
namespace {

const Name growthpoint("growthpoint");

constexpr const char* className(bool labelled) {
    return labelled ? "TotalBaseLabeled" : "TotalBase";
}

/// The ancestor `levels` up, or an error naming the object when the tree is not that deep.
OstrelBase* ancestor(const OstrelDynamic& owner, unsigned levels, bool labelled) {
    OstrelBase* const found = owner.getParent(levels);
    if (!found) {
        msg::error(std::string(className(labelled)) + ": " + owner.getPath() +
                   " does not sit below a root node");
    }
    return found;
}

/// The object of the owner's name below `holder`; in the labelled form below its label child.
OstrelBase& segmentObject(OstrelBase& holder, const OstrelDynamic& owner, bool labelled) {
    OstrelBase* place = &holder;
    if (labelled) place = &place->getChildren().get(owner.getParent()->name(), anyTime);
    return place->getChildren().get(owner.name(), anyTime);
}

OstrelBase& tipOf(const OstrelDynamic& owner, bool labelled) {
    OstrelBase* const root = ancestor(owner, labelled ? 4 : 3, labelled);
    OstrelBase& tip = root->getChildren().get(growthpoint, anyTime);
    return segmentObject(tip, owner, labelled);
}

}  // namespace

template <bool labelled>
ChainedSegment<labelled>::ChainedSegment(OstrelDynamic* owner)
    : DerivativeBase(owner), link_(reinterpret_cast<std::uintptr_t>(&tipOf(*owner, labelled))) {
    static_assert(alignof(OstrelBase) > nextNodeBit);
}

template <bool labelled>
OstrelBase& ChainedSegment<labelled>::tipAgain() const {
    // Without a time, so that no generator runs: the lookups of tipOf() found these objects,
    // which stay where they are as long as the root does.
    OstrelBase* const root = ancestor(*owner_, labelled ? 4 : 3, labelled);
    OstrelBase* place = root->getChildren().existing(growthpoint);
    if (place && labelled) place = place->getChildren().existing(owner_->getParent()->name());
    OstrelBase* const tip = place ? place->getChildren().existing(owner_->name()) : nullptr;
    if (!tip) {
        msg::error(std::string(className(labelled)) + ": " + owner_->getPath() +
                   " finds no object of its name at its root's tip");
    }
    return *tip;
}

template <bool labelled>
OstrelBase* ChainedSegment<labelled>::getNext(Time t) {
    if (!(link_ & nextNodeBit)) {
        // Nodes are only ever added after the newest, so the node that follows ours, once
        // there, is ours to keep.
        const OstrelBase& own = node();
        OstrelBase* const following = own.getParent()->getChildren().getNext(own.name(), t);
        if (!following) return &linked();
        link_ = reinterpret_cast<std::uintptr_t>(&segmentObject(*following, *owner_, labelled)) |
                nextNodeBit;
    }
    OstrelBase& next = linked();
    return t >= next.getStartTime() ? &next : &tipAgain();
}

template <bool labelled>
void ChainedSegment<labelled>::calculate(Time, double&) {
    msg::error(std::string(className(labelled)) +
               "::calculate: your class should overide this method");
}

template <bool labelled>
std::string ChainedSegment<labelled>::getName() const {
    msg::error(std::string(className(labelled)) +
               "::getName: programming error: forgot to include a getName() function in class "
               "used by " +
               owner_->getPath());
}

template class ChainedSegment<false>;
template class ChainedSegment<true>;

}  // namespace ostrel
