// Leaf area index (cm2 leaf per cm2 ground): one plant's, the field's mean, and the ratio of
// actual to potential leaf area that slows the stress-adjusted potential growth. All three are
// derivatives in cm2/cm2.

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <string>

#include "FunctionLibrary/PlantContext.h"
#include "engine/Database.h"
#include "engine/OstrelDynamic.h"
#include "tools/Messages.h"

namespace ostrel {
namespace {

/// A plant's index = its leaf area / "areaPerPlant" (read at the object's age); when the field
/// has a mean index, the plant takes that instead, so that a canopy sees one index.
class LeafAreaIndex final : public DerivativeBase {
public:
    explicit LeafAreaIndex(OstrelDynamic* owner)
        : DerivativeBase((owner->checkUnit(Unit("cm2/cm2")), owner)),
          leafArea_(sibling(*owner, "leafArea", "cm2")),
          areaPerPlant_(shootParameter(*owner, "areaPerPlant", "cm2")),
          start_(owner->getStartTime()),
          mean_(ancestor(*owner, 4).getChildren().existing("meanLeafAreaIndex", "cm2/cm2")) {
        msg::warning(mean_ ? "LeafAreaIndex: using mean leaf area based on box size and the leaf "
                             "area of all plants."
                           : "LeafAreaIndex: using mean leaf area based on areaPerPlant.",
                     1);
    }

    void calculate(Time t, double& index) override {
        const double area = leafArea_.valueAt(t);                 // cm2
        const double ground = areaPerPlant_.valueAt(t - start_);  // cm2
        index = area / ground;
        if (!mean_) return;
        const double mean = mean_->valueAt(t);
        if (mean > 0 && std::abs(index - mean) / mean > 0.05) {
            msg::warning(
                "LeafAreaIndex:: mean LAI and individual plant LAI are not the same but "
                "the model will not produce correct results for structured canopies. "
                "Check that the parameter areaPerPlant fits the box size divided by the "
                "number of plants and that plants are equally sized. using mLAI");
        }
        index = mean;
    }
    std::string getName() const override { return "leafAreaIndex"; }

private:
    OstrelBase& leafArea_;      // cm2
    OstrelBase& areaPerPlant_;  // cm2
    const Time start_;
    OstrelBase* mean_;  // cm2/cm2
};

/// The field's index = leaf area of all plants / the ground they occupy. Before any plant
/// occupies ground (plant area and leaf area 0) the index is 0.
class MeanLeafAreaIndex final : public DerivativeBase {
public:
    explicit MeanLeafAreaIndex(OstrelDynamic* owner)
        : DerivativeBase((owner->checkUnit(Unit("cm2/cm2")), owner)),
          leafArea_(sibling(*owner, "leafArea", "cm2")),
          plantArea_(sibling(*owner, "plantArea", "cm2")),
          boxArea_(boxArea()) {
        if (boxArea_ < 0.1) {
            msg::error(
                "MeanLeafAreaIndex: very small area calculated, check values for min and "
                "max corners");
        }
    }

    void calculate(Time t, double& index) override {
        const double leaves = leafArea_.valueAt(t);   // cm2
        const double ground = plantArea_.valueAt(t);  // cm2
        if (std::abs(ground - boxArea_) > 1.0) {
            msg::warning(
                "MeanLeafAreaIndex: plant area and area of the box are not the same. "
                "Using plant Area");
        }
        if (ground == 0) {
            if (leaves != 0) {
                msg::error("MeanLeafAreaIndex: " + owner_->getPath() +
                           ": leaf area but no plant area to spread it over");
            }
            index = 0;
            return;
        }
        index = leaves / ground;
    }
    std::string getName() const override { return "meanLeafAreaIndex"; }

private:
    /// |dx| x |dz| of the simulated box: x and z are horizontal.
    static double boxArea() {
        OstrelBase& dimensions = child(topLevel("environment"), "dimensions");
        Coordinate low;
        Coordinate high;
        child(dimensions, "minCorner").get(low);
        child(dimensions, "maxCorner").get(high);
        return std::abs(high.x - low.x) * std::abs(high.z - low.z);
    }

    OstrelBase& leafArea_;   // cm2
    OstrelBase& plantArea_;  // cm2
    const double boxArea_;   // cm2
};

/// Actual over potential leaf area one day back (never before the object's start): 1 when the
/// leaves keep up, the ratio when they lag.
class LeafAreaReductionCoefficient final : public DerivativeBase {
public:
    explicit LeafAreaReductionCoefficient(OstrelDynamic* owner)
        : DerivativeBase((owner->checkUnit(Unit("cm2/cm2")), owner)),
          leafArea_(sibling(*owner, "leafArea", "cm2")),
          potential_(sibling(*owner, "potentialLeafArea", "cm2")) {}

    void calculate(Time t, double& coefficient) override {
        constexpr Time lag = 1;        // day
        constexpr double tiny = 1e-6;  // below this the ratio counts as no leaves
        const Time lagged = std::max(owner_->getStartTime(), t - lag);
        const std::size_t estimates = OstrelBase::getPredictorSize();
        const double potential = potential_.valueAt(lagged);
        if (!(potential > 0)) {
            coefficient = 1;
            return;
        }
        const double actual = leafArea_.valueAt(lagged);
        const double ratio = actual / potential;
        if (ratio > 1) {
            coefficient = 1;
        } else if (ratio < tiny) {
            coefficient = OstrelBase::getPredictorSize() != estimates ? 1 : std::max(ratio, 0.0);
        } else {
            coefficient = ratio;
            msg::warning("LeafAreaReductionCoefficient: Reducing leaf area", 1);
        }
    }
    std::string getName() const override { return "leafAreaReductionCoefficient"; }

private:
    OstrelBase& leafArea_;   // cm2
    OstrelBase& potential_;  // cm2
};

const AutoRegister registered{
    {"leafAreaIndex", newInstantiation<LeafAreaIndex>},
    {"meanLeafAreaIndex", newInstantiation<MeanLeafAreaIndex>},
    {"leafAreaReductionCoefficient", newInstantiation<LeafAreaReductionCoefficient>}};

}  // namespace
}  // namespace ostrel
