#pragma once

#include <gtest/gtest.h>

#include "engine/OstrelBase.h"

namespace ostrel {

/// An object at a fixed absolute position that is its own frame of reference: stands in for a
/// constant position in trees built in code.
class Anchor : public OstrelBase {
public:
    Anchor(Name name, OstrelBase* parent, const Coordinate& position);

    OstrelBase* getReference() override { return this; }
    using OstrelBase::get;
    using OstrelBase::getAbsolute;
    void get(Time, Coordinate& out) override { out = position_; }
    void getAbsolute(Time, Coordinate& out) override { out = position_; }
    void getAbsolute(Time, MovingCoordinate& out) override { out.state = position_; }

private:
    Coordinate position_;
};

/// A tree with "origin" at (0, 0, 0) and "simulationControls/integrationParameters" below it,
/// as integration needs. The tree goes, and the process state is reset, after each test.
class ModelTree : public testing::Test {
protected:
    ModelTree();
    ~ModelTree() override;

    OstrelBase& origin() { return *origin_; }

private:
    Anchor* origin_;
};

}  // namespace ostrel
