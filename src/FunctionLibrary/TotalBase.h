#pragma once

#include <cstdint>
#include <string>

#include "engine/BaseClasses.h"
#include "engine/OstrelBase.h"
#include "engine/OstrelDynamic.h"

namespace ostrel {

/// The base of model functions computed once per root segment and chained along the root.
///
/// An object of one name sits below every node of a root and below the root's tip
/// ("growthpoint"); the node stands for the segment up to the next node, or to the tip while it
/// is the newest. getNext(t) hands out the object of the same name that continues the chain at
/// t: the next node's, once that node exists and t is not before its start, else the tip's.
///
/// The labelled form sits one level deeper, in a container named by a label (such as a
/// nutrient) below each node and below the tip, and follows the containers of that label.
template <bool labelled>
class ChainedSegment : public DerivativeBase {
public:
    /// Finds the tip's object; ends the run when it is missing.
    explicit ChainedSegment(OstrelDynamic* owner);

    /// Derived classes compute the value; the base refuses.
    void calculate(Time t, double& out) override;
    OstrelBase* getNext(Time t) override;
    std::string getName() const override;

protected:
    /// The owner's node: its parent, or in the labelled form its grandparent. Not kept, as
    /// every node has several of these functions.
    OstrelBase& node() const { return *owner_->getParent(labelled ? 2 : 1); }

private:
    /// The tip's object of the owner's name, the end of the chain, found again as the
    /// constructor found it; for a request at a time before the next node's start.
    OstrelBase& tipAgain() const;
    OstrelBase& linked() const { return *reinterpret_cast<OstrelBase*>(link_ & ~nextNodeBit); }

    /// The object that carries the chain on: the tip's until the next node exists, from then on
    /// the next node's, for good, with the low bit set. One word instead of two, as every node
    /// has several of these functions; a request at a time before the next node's start, which
    /// gets the tip's, is rare.
    static constexpr std::uintptr_t nextNodeBit = 1;
    std::uintptr_t link_;
};

using TotalBase = ChainedSegment<false>;
using TotalBaseLabeled = ChainedSegment<true>;

extern template class ChainedSegment<false>;
extern template class ChainedSegment<true>;

}  // namespace ostrel
