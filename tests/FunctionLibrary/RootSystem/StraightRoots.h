#pragma once

#include <string>

#include "engine/OstrelConstant.h"
#include "support/TreeFixture.h"

namespace ostrel {

/// A maize plant at the origin whose roots grow straight at a fixed speed, in steps of half a
/// day, so that with 1 cm between nodes a node falls on every stored tip position. Each node
/// carries the per-segment objects of the node template; each root its totals.
class StraightRoots : public TreeTest {
protected:
    StraightRoots();

    /// A root of class `type` below `parent`, starting at `start`, growing along `direction`
    /// (cm/day), with "rootSegmentX" below each node and the totals "rootX" (by the nodes, or
    /// `chained` along the chain) and "rootSystemX" for X in Length, SurfaceArea, Volume and
    /// DryWeight.
    OstrelBase* straightRoot(OstrelBase* parent, const char* name, const char* type, Time start,
                             const Coordinate& direction, bool chained = false);
    /// The same, with the totals computed by the functions registered under these names.
    OstrelBase* straightRoot(OstrelBase* parent, const char* name, const char* type, Time start,
                             const Coordinate& direction, const char* rootTotal,
                             const char* systemTotal);
    /// The node template's objects, to which a test may add.
    OstrelBase* nodeTemplate() { return nodeTemplate_; }
    double value(OstrelBase* holder, const char* path, Time t);

    static constexpr double diameter = 0.05;  // cm, of class "primaryRoot"
    static constexpr double density = 0.08;   // g/cm3
    static constexpr double lateralDiameter = 0.02;

    OstrelBase* plant_ = nullptr;
    OstrelBase* seed_ = nullptr;
    OstrelBase* nodeTemplate_ = nullptr;
};

}  // namespace ostrel
