#pragma once

#include <gtest/gtest.h>

#include <string_view>
#include <vector>

#include "engine/OstrelConstant.h"
#include "support/ScratchDirectory.h"

namespace ostrel {

/// A hand-made root system in a scratch directory: plants at fixed places with straight roots
/// of constant diameter, the "dataPointTemplate" and "simulationControls"/"outputParameters".
class RootSystemFixture : public testing::Test {
protected:
    RootSystemFixture();
    ~RootSystemFixture() override;

    OstrelBase& origin() { return *originObject(); }
    OstrelBase& parameters() { return *parameters_; }
    /// A settings block running from 0 to `end` every `interval` days.
    OstrelBase& block(std::string_view name, Time end = 1, Time interval = 1);

    /// A plant of that type at an absolute position; answers its "plantPosition".
    OstrelBase& plant(std::string_view name, std::string_view type, const Coordinate& position);
    /// A root below `parent` whose nodes and tip lie at `points` relative to `base` (the last
    /// point is the tip); every node and the tip have the diameter, every node the volume of its
    /// cylinder. Answers the root.
    OstrelBase& root(OstrelBase& parent, std::string_view name, const Coordinate& base,
                     const std::vector<Coordinate>& points, double diameter);
    /// Adds a number below every node and the tip of the root.
    void everyNode(OstrelBase& root, std::string_view path, double value);

    static OstrelBase& plain(std::string_view name, OstrelBase& parent);
    static OstrelBase& number(std::string_view name, OstrelBase& parent, double value,
                              const char* unit = "noUnit");

private:
    ScratchDirectory directory_;
    OstrelBase* parameters_ = nullptr;
};

}  // namespace ostrel
