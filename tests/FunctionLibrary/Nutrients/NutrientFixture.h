#pragma once

#include <string>

#include "engine/OstrelConstant.h"
#include "engine/OstrelTable.h"
#include "engine/OstrelVariable.h"
#include "support/TreeFixture.h"

namespace ostrel {

/// One bean plant with a primary root of one node, and the soil and parameters of one nutrient,
/// "phosphorus", as the uptake models read them.
class NutrientTree : public TreeTest {
protected:
    struct Soil {
        double diffusion = 0.01;  // cm2/day
        double buffer = 5;
        double gap = 0.5;             // r1 - r0, cm
        double concentration = 0.01;  // umol/ml
    };
    struct Root {
        double diameter = 0.04;  // cm
        double imax = 0.05;      // umol/cm2/day
        double km = 0.005;       // umol/ml
        double cmin = 0.0002;    // umol/ml
    };

    NutrientTree();

    /// The soil and parameter sections of the nutrient.
    void soil(const Soil& soil, const Root& root, const char* nutrient = "phosphorus");
    /// A node of the primary root at `position`, born at `start`.
    OstrelBase* node(const char* name, const Coordinate& position, Time start = 0,
                     double diameter = 0.04, double segmentLength = 1);
    /// The child of that name, made when missing.
    static OstrelBase* container(OstrelBase* parent, const char* name);
    /// The uptake object below the node's nutrient container, with its depletion-zone table;
    /// the tip gets a same-named object, as the chaining base wants.
    OstrelVariable* uptake(OstrelBase* node, const char* function, const char* method,
                           const char* unit = "umol/cm", const char* nutrient = "phosphorus");
    /// Water uptake beside the uptake object at a constant rate (cm3/cm/day).
    void waterUptake(OstrelBase* node, double rate, const char* nutrient = "phosphorus");
    /// Root hairs on the node.
    void hairs(OstrelBase* node, double length, double diameter, double perCm);

    OstrelBase* plant_ = nullptr;
    OstrelBase* root_ = nullptr;
    OstrelBase* dataPoints_ = nullptr;
    OstrelBase* tip_ = nullptr;
    OstrelBase* parameters_ = nullptr;  // rootTypeParameters/bean/primaryRoot
    OstrelBase* soilSection_ = nullptr;
};

}  // namespace ostrel
