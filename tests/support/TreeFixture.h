#pragma once

#include <gtest/gtest.h>

#include <memory>

#include "engine/OstrelConstant.h"
#include "support/Anchor.h"

namespace ostrel {

/// A fresh tree for each test: "origin" at (0, 0, 0) with "simulationControls/
/// integrationParameters" below it, as integration needs. The process state starts afresh
/// before the test and again after the tree has gone.
class TreeTest : public testing::Test {
protected:
    TreeTest();
    ~TreeTest() override;

    OstrelBase* origin() { return origin_.get(); }

    /// A plain object below `parent`.
    static OstrelBase* plain(OstrelBase* parent, const char* name, Time start = 0, Time end = 0);
    static OstrelConstant<double>* number(OstrelBase* parent, std::string_view name, double value,
                                          const char* unit = "na");
    static OstrelConstant<std::string>* text(OstrelBase* parent, std::string_view name,
                                             std::string value);
    static OstrelConstant<bool>* flag(OstrelBase* parent, const char* name, bool value);
    static OstrelConstant<int>* integer(OstrelBase* parent, const char* name, int value);

private:
    std::unique_ptr<OstrelConstant<Coordinate>> origin_;
};

}  // namespace ostrel
