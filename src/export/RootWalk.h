#pragma once

#include <string_view>
#include <vector>

#include "tools/Time.h"

namespace ostrel {

class OstrelBase;

/// What a walk over the root systems does at the objects it meets.
class RootVisitor {
public:
    virtual ~RootVisitor() = default;
    /// A "plantPosition", before the walk goes below it.
    virtual void plant(OstrelBase&) {}
    /// One root: its "dataPoints" container. The walk does not go below it.
    virtual void root(OstrelBase& dataPoints) = 0;
};

/// Visits, in name order, every root at or below the object among the children alive at t
/// (letting each object generator catch up first). Templates, parameter sections, root tips,
/// the soil and the atmosphere are passed over with all below them.
void walkRoots(Time t, OstrelBase& object, RootVisitor& visitor);

/// The nodes of a root alive at t, in name order (which is creation order), then its tip
/// "growthpoint"; an error when the root has no tip.
void rootEntries(Time t, OstrelBase& dataPoints, std::vector<OstrelBase*>& out);

}  // namespace ostrel
