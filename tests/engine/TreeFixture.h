/*
 * Gives engine tests an object tree and clears process-wide state after them. The constructor
 * publishes the root through originObject(), and the static helpers hang plain objects, numbers
 * and texts below a chosen parent.
 */
#pragma once

#include <gtest/gtest.h>

#include <memory>

#include "engine/OstrelConstant.h"
#include "tools/ProcessState.h"

namespace ostrel {

/// A tree below a fresh "origin" at (0, 0, 0); the process starts afresh after each test.
class TreeTest : public ::testing::Test {
protected:
    // Members are initialised before this body runs, so origin_ already holds the root.
    TreeTest() { originObject() = origin_.get(); }
    ~TreeTest() override {
        // Explicit, because the member would otherwise be destroyed after this body, and so after
        // the process state was reset.
        origin_.reset();
        resetProcessState();
    }

    OstrelBase* origin() { return origin_.get(); }

    /// A plain object below `parent`.
    static OstrelBase* plain(OstrelBase* parent, const char* name) {
        return new OstrelBase(name, parent, UnitRegistry::noUnit(), 0);
    }
    static OstrelConstant<double>* number(OstrelBase* parent, const char* name, double value,
                                          const char* unit = "na") {
        return new OstrelConstant<double>(name, parent, value, unit, 0);
    }
    static OstrelConstant<std::string>* text(OstrelBase* parent, const char* name,
                                             const char* value) {
        return new OstrelConstant<std::string>(name, parent, value, UnitRegistry::noUnit(), 0);
    }

private:
    std::unique_ptr<OstrelConstant<Coordinate>> origin_ =
        std::make_unique<OstrelConstant<Coordinate>>("origin", nullptr, Coordinate(0, 0, 0), 0);
};

}  // namespace ostrel
