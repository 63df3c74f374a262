// Transpiration shared out over a plant's root segments: the potential transpiration by root
// length (l / L Tp), the actual one like the potential uptakes (u / U Ta). Summed over the
// segments, per segment and per cm times the length alike, they give the transpiration back.

#include <gtest/gtest.h>

#include <numeric>
#include <string>
#include <vector>

#include "engine/BaseClasses.h"
#include "engine/Database.h"
#include "engine/OstrelConstant.h"
#include "engine/OstrelDerivative.h"
#include "engine/OstrelVariable.h"
#include "support/TreeFixture.h"

namespace ostrel {
namespace {

/// The plant's potential uptake, cm3/day: the rates of the segments' potential uptakes.
class PotentialUptakeOfSegments final : public DerivativeBase {
public:
    explicit PotentialUptakeOfSegments(OstrelDynamic* owner) : DerivativeBase(owner) {}
    // Starts at the plant, the parent of the variable that owns this function, and follows the
    // same path that the fixture builds down to "dataPoints". Each node there must hold a
    // "rootSegmentPotentialWaterUptake", as its rate is read without a check. The nodes are looked
    // up anew at each call, so nothing has to exist yet when the function is constructed.
    void calculate(Time t, double& total) override {
        std::vector<OstrelBase*> nodes;
        owner_->getParent()
            ->getChildren()
            .get(Name("plantPosition"), anyTime)
            .getChildren()
            .get(Name("primaryRoot"), anyTime)
            .getChildren()
            .get(Name("dataPoints"), anyTime)
            .getChildren()
            .getAll(nodes);
        // The result is an output argument that the loop adds to, so it has to be cleared first;
        // without nodes it stays 0.
        total = 0;
        for (OstrelBase* node : nodes) {
            total +=
                node->getChildren().get(Name("rootSegmentPotentialWaterUptake"), anyTime).rateAt(t);
        }
    }
    std::string getName() const override { return "test.potentialUptakeOfSegments"; }
};

// The name has to equal the one the fixture gives to "rootPotentialWaterUptake", which is how that
// variable gets this function.
const AutoRegister registered{
    {"test.potentialUptakeOfSegments", newInstantiation<PotentialUptakeOfSegments>}};

constexpr double potential = 100;                      // cm3/day
constexpr double actual = 40;                          // cm3/day
// Together 14 cm, so the 7.5 cm segment should get 7.5 / 14 * 100 = 53.57 cm3/day of the potential
// and 21.43 of the actual transpiration. The segment of 0 cm should get nothing and must not spoil
// the sums with a division by zero.
const std::vector<double> lengths{2, 0.5, 7.5, 0, 4};  // cm, one segment without length

class SharedUptakeTest : public TreeTest {
protected:
    SharedUptakeTest() {
        OstrelBase* plant = plain(origin(), "maize_1");
        text(plant, "plantType", "maize");
        auto* position = new OstrelConstant<Coordinate>("plantPosition", plant, 0, 0);
        OstrelBase* shoot = plain(position, "shoot");
        transpiration(shoot, "potentialTranspiration", potential);
        transpiration(shoot, "actualTranspiration", actual);
        // The plant's root length is that of its segments.
        number(plant, "rootLongitudinalGrowth",
               std::accumulate(lengths.begin(), lengths.end(), 0.0), "cm");
        // This closes the chain: the segments' potential uptakes are added up here to the U of the
        // plant, against which the actual shares u / U are measured.
        step(*new OstrelVariable(Name("rootPotentialWaterUptake"), plant,
                                 "test.potentialUptakeOfSegments", "default", Unit("cm3"), 0));

        OstrelBase* root = new OstrelConstant<Coordinate>("primaryRoot", position, 0, 0);
        OstrelBase* nodes = plain(root, "dataPoints");
        for (std::size_t i = 0; i < lengths.size(); ++i) {
            // The single digit appended keeps the names at five digits for up to ten segments.
            OstrelBase* node = plain(nodes, ("dataPoint0000" + std::to_string(i)).c_str());
            number(node, "rootSegmentLength", lengths[i], "cm");
            Segment s;
            s.potential =
                variable(node, "rootSegmentPotentialWaterUptake", "waterUptakeFromHopmans");
            s.actual = variable(node, "rootWaterUptake", "scaledWaterUptake");
            // The per-cm values run the same two registered functions as the variables above,
            // under another name and in cm3/cm, so both forms of each function are tested.
            s.potentialPerCm = new OstrelDerivative<double>("rootPotentialWaterUptakePerCm", node,
                                                            "waterUptakeFromHopmans", "cm3/cm", 0);
            s.actualPerCm = new OstrelDerivative<double>("rootWaterUptakePerCm", node,
                                                         "scaledWaterUptake", "cm3/cm", 0);
            segments_.push_back(s);
        }
    }

    // Puts a constant, such as "potentialTranspirationRate" at 100 cm3/day, beside the variable of
    // the same name without "Rate".
    static void transpiration(OstrelBase* shoot, const std::string& name, double rate) {
        number(shoot, name + "Rate", rate, "cm3/day");
        step(*new OstrelVariable(Name(name), shoot, "useDerivative", "default", Unit("cm3"), 0));
    }
    static OstrelVariable* variable(OstrelBase* node, const char* name, const char* function) {
        auto* v = new OstrelVariable(Name(name), node, function, "default", Unit("cm3"), 0);
        step(*v);
        return v;
    }
    // Equal minimum, maximum and preferred steps pin the step to 0.1 day, and the total starts
    // from 0.
    static void step(OstrelVariable& v) {
        v.minTimeStep() = v.maxTimeStep() = v.preferedTimeStep() = 0.1;
        v.setInitialValue(State(0));
    }

    // Within the test, s.potential and s.actual are these tree objects, while plain potential and
    // actual are the constants of 100 and 40 cm3/day.
    struct Segment {
        OstrelVariable* potential;   // cm3, rate cm3/day
        OstrelVariable* actual;      // cm3, rate cm3/day
        OstrelBase* potentialPerCm;  // cm3/cm/day
        OstrelBase* actualPerCm;     // cm3/cm/day
    };
    std::vector<Segment> segments_;
};

TEST_F(SharedUptakeTest, TheSegmentsTakeUpWhatThePlantTranspires) {
    const double rootLength = std::accumulate(lengths.begin(), lengths.end(), 0.0);
    // With steps of 0.1 day, 0.35 falls inside a step and 1.0 at the end of one; the rates are
    // constant, so both times share the same expectations.
    for (Time t : {0.35, 1.0}) {
        SCOPED_TRACE(t);
        double potentialSum = 0;
        double actualSum = 0;
        double potentialPerCmSum = 0;
        double actualPerCmSum = 0;
        for (std::size_t i = 0; i < lengths.size(); ++i) {
            SCOPED_TRACE(i);
            const Segment& s = segments_[i];
            const double l = lengths[i];
            // Each segment's share is its share of the root length, of either transpiration.
            EXPECT_NEAR(s.potential->rateAt(t), l / rootLength * potential, 1e-12);
            EXPECT_NEAR(s.actual->rateAt(t), l / rootLength * actual, 1e-12);
            // The potential per cm is 100 / 14 = 7.14 for every segment, even the one without
            // length, because l cancels out.
            EXPECT_NEAR(s.potentialPerCm->valueAt(t), potential / rootLength, 1e-12);
            // The actual per cm follows the segment's own potential uptake, which is 0 without
            // length, so that segment is expected to give 0 instead of 40 / 14 = 2.86.
            EXPECT_NEAR(s.actualPerCm->valueAt(t), l > 0 ? actual / rootLength : 0, 1e-12);
            potentialSum += s.potential->rateAt(t);
            actualSum += s.actual->rateAt(t);
            // Weighting by length turns cm3/cm/day back into cm3/day, and the segment of 0 cm
            // drops out whatever its per-cm value.
            potentialPerCmSum += s.potentialPerCm->valueAt(t) * l;
            actualPerCmSum += s.actualPerCm->valueAt(t) * l;
        }
        // Errors of 1e-12 per segment can add up to 5e-12 here, and to 1.4e-11 in the per-cm sums
        // weighted by 14 cm, hence the wider tolerance.
        EXPECT_NEAR(potentialSum, potential, 1e-10);
        EXPECT_NEAR(actualSum, actual, 1e-10);
        EXPECT_NEAR(potentialPerCmSum, potential, 1e-10);
        EXPECT_NEAR(actualPerCmSum, actual, 1e-10);
    }
}

}  // namespace
}  // namespace ostrel
