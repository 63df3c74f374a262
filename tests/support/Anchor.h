#pragma once

#include "engine/OstrelBase.h"
#include "tools/Units.h"

namespace ostrel {

/// An object at a fixed absolute position that is its own frame of reference.
class Anchor : public OstrelBase {
public:
    Anchor(Name name, OstrelBase* parent, const Coordinate& position)
        : OstrelBase(name, parent, UnitRegistry::getUnit(Name("cm")), 0), position_(position) {}

    OstrelBase* getReference() override { return this; }
    using OstrelBase::get;
    using OstrelBase::getAbsolute;
    void get(Time, Coordinate& out) override { out = position_; }
    void getAbsolute(Time, Coordinate& out) override { out = position_; }
    void getAbsolute(Time, MovingCoordinate& out) override { out.state = position_; }

private:
    Coordinate position_;
};

}  // namespace ostrel
