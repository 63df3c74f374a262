// The root hydraulic network on small plants built in code.

#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <string>
#include <vector>

#include "engine/BaseClasses.h"
#include "engine/Database.h"
#include "engine/ObjectGenerator.h"
#include "engine/OstrelConstant.h"
#include "engine/OstrelDerivative.h"
#include "engine/OstrelTable.h"
#include "support/Expect.h"
#include "support/TreeFixture.h"

namespace ostrel {
namespace {

/// The names of the objects read through "hydraulicNetworkTest.logged", in the order read.
std::vector<std::string> readings;

/// The value of the owner's child "value", noting that the owner was read.
class Logged final : public DerivativeBase {
public:
    using DerivativeBase::DerivativeBase;
    void calculate(Time t, double& out) override {
        readings.push_back(owner_->getName());
        out = owner_->getChildren().get(Name("value"), anyTime).valueAt(t);
    }
    std::string getName() const override { return "hydraulicNetworkTest.logged"; }
};

const AutoRegister registered{{"hydraulicNetworkTest.logged", newInstantiation<Logged>}};

class HydraulicNetworkTest : public TreeTest {
public:
    /// Node i of the lazily made root of NodesNotYetMadeJoinTheFirstSolve: 1 cm apart.
    static void lazyNode(OstrelBase* points, int i) { rootNode(points, i, 1, 1e-3, 1, -200); }

protected:
    struct Plant {
        OstrelBase* plant;
        OstrelBase* root;
        std::vector<OstrelTable<double>*> uptake;
        std::vector<OstrelTable<double>*> xylem;
        OstrelBase* network;
    };

    static OstrelTable<double>* table(OstrelBase* parent, const char* name, const char* unit) {
        return new OstrelTable<double>(name, parent, "doNothing", unit, 0, 0, "time", "day");
    }

    /// A plant with a straight primary root of `nodes` nodes `length` cm apart, radial
    /// conductance `radial` per node, lateral `lateral` per edge, soil head `head`, and a
    /// potential transpiration of `demand` cm3/day.
    Plant straightRoot(const char* name, int nodes, double length, double radial, double lateral,
                       double head, double demand) {
        Plant p{};
        p.plant = plain(origin(), name);
        text(p.plant, "plantType", "maize");
        auto* position = new OstrelConstant<Coordinate>("plantPosition", p.plant, 0, 0);
        OstrelBase* shoot = plain(position, "shoot");
        OstrelTable<double>* transpiration = table(shoot, "potentialTranspiration", "cm3");
        transpiration->set(0, 0);
        transpiration->set(100, 100 * demand);
        plain(plain(position, "hypocotyl"), "dataPoints");
        p.root = new OstrelConstant<Coordinate>("primaryRoot", position, 0, 0);
        OstrelBase* points = plain(p.root, "dataPoints");
        for (int i = 0; i < nodes; ++i) {
            OstrelBase* node = rootNode(points, i, length, radial, lateral, head);
            p.uptake.push_back(uptakeTable(node));
            p.xylem.push_back(static_cast<OstrelTable<double>*>(
                node->getChildren().existing(Name("xylemWaterPotential"))));
        }
        table(p.plant, "waterPotentialAtTheCollar", "hPa");
        p.network = new OstrelDerivative<double>("rootWaterUptakeCheck", p.plant,
                                                 "waterUptakeDoussanModel", "cm3/day", 0);
        return p;
    }

    /// Node i of a straight root, `length` cm apart, registered as the roots register theirs.
    static OstrelBase* rootNode(OstrelBase* points, int i, double length, double radial,
                                double lateral, double head) {
        char serial[32];
        std::snprintf(serial, sizeof serial, "dataPoint%05d", i);
        auto* node = new OstrelConstant<Coordinate>(serial, points, 0, 0);
        node->value() = Coordinate(0, -length * i, 0);
        number(node, "rootSegmentLateralHydraulicConductivity", lateral, "cm3/day/hPa");
        number(node, "rootSegmentRadialHydraulicConductivity", radial, "cm3/day/hPa");
        number(node, "hydraulicHeadAtRootSurface", head, "cm");
        table(node, "rootSegmentWaterUptakeRate", "cm3/day");
        table(node, "xylemWaterPotential", "hPa");
        Database::storePosition(node);
        return node;
    }

    static OstrelTable<double>* uptakeTable(OstrelBase* node) {
        return static_cast<OstrelTable<double>*>(
            node->getChildren().existing(Name("rootSegmentWaterUptakeRate")));
    }

    static double sumOfUptakes(const Plant& p, Time t) {
        double sum = 0;
        for (OstrelTable<double>* u : p.uptake) sum += u->valueAt(t);
        return sum;
    }
};

// A root of radial conductivity kr per cm and axial conductivity Kx (cm4/day/hPa), sealed at its
// tip, in soil of head H: x(s) - H = (x(0) - H) cosh(a (L - s)) / cosh(a L), a = sqrt(kr / Kx).
TEST_F(HydraulicNetworkTest, AStraightRootFollowsTheCoshProfile) {
    const int n = 2000;
    const double l = 0.025, kr = 2e-4, kx = 0.05, head = -300, demand = 1;
    const Plant p = straightRoot("maize_1", n, l, kr * l, kx / l, head, demand);
    const double uptake = p.network->valueAt(1);
    EXPECT_NEAR(uptake, demand, 1e-4);
    const double a = std::sqrt(kr / kx);
    const double rootLength = (n - 0.5) * l;  // each node stands for the cell around it
    const double x0 = p.xylem[0]->valueAt(1);
    for (int i : {0, 100, 500, 1000, 1999}) {
        const double s = i * l;
        const double expected =
            head + (x0 - head) * std::cosh(a * (rootLength - s)) / std::cosh(a * rootLength);
        EXPECT_NEAR(p.xylem[i]->valueAt(1), expected, 1e-3 * std::abs(expected - head)) << i;
    }
    // The radial inflow of the whole root, from the same solution.
    EXPECT_NEAR(kr * (head - x0) * std::tanh(a * rootLength) / a, demand, 1e-3 * demand);
    EXPECT_NEAR(sumOfUptakes(p, 1), uptake, 1e-9);
}

// A seedling's small demand is met to half a percent, which the transpiration's 1 % allowance
// for drought needs. The first search starts at a collar of -100 hPa, where this 5 cm root in
// soil at -50 hPa takes up about kr 50 tanh(aL) / a = 0.048 cm3/day: within 0.01 of the first
// demand, but 8 % short of it. Demands under 0.01 cm3/day are met too, by the segments, down to
// a few nanolitres a day: met by nothing, they would be transpired without uptake, and the step
// in which the demand grows past 0.01 would look like drought to the transpiration.
TEST_F(HydraulicNetworkTest, SmallDemandsAreMetToHalfAPercent) {
    const std::pair<const char*, double> cases[] = {{"maize_1", 0.052},
                                                    {"maize_2", 0.3},
                                                    {"maize_3", 1.5},
                                                    {"maize_4", 0.003},
                                                    {"maize_5", 2e-9}};
    for (const auto& [name, demand] : cases) {
        const Plant p = straightRoot(name, 200, 0.025, 2e-4 * 0.025, 0.05 / 0.025, -50, demand);
        EXPECT_NEAR(p.network->valueAt(1), demand, 0.005 * demand) << demand;
        EXPECT_NEAR(sumOfUptakes(p, 1), demand, 0.005 * demand) << demand;
    }
}

/// Makes the nodes of a straight root of `count` nodes when the root is first asked for them.
class LazyNodes final : public ObjectGenerator {
public:
    using ObjectGenerator::ObjectGenerator;
    void generate(Time) override {
        if (made_) return;
        made_ = true;
        for (int i = 0; i < count; ++i) HydraulicNetworkTest::lazyNode(owner_, i);
    }
    static inline int count = 0;

private:
    bool made_ = false;
};

const AutoRegister lazy{{"hydraulicNetworkTest.lazyNodes", newInstantiation<LazyNodes>}};

// The roots make their nodes when they are next asked, and the shoot may ask for the uptake
// before anything has asked the roots: the network must still solve over the nodes that the
// roots have at that time, not report a plant without roots.
TEST_F(HydraulicNetworkTest, NodesNotYetMadeJoinTheFirstSolve) {
    const Plant p = straightRoot("maize_1", 0, 1, 1e-3, 1, -200, 0.05);
    OstrelBase* points = p.root->getChildren().existing(Name("dataPoints"));
    LazyNodes::count = 10;
    points->getChildren().setFunctionPointer("hydraulicNetworkTest.lazyNodes");
    ObjectGenerator::startUpdating();
    EXPECT_NEAR(p.network->valueAt(1), 0.05, 0.005 * 0.05);
    EXPECT_EQ(warningCount("can not take up enough water"), 0);
    double sum = 0;
    for (int i = 0; i < LazyNodes::count; ++i) {
        char serial[32];
        std::snprintf(serial, sizeof serial, "dataPoint%05d", i);
        sum += uptakeTable(points->getChildren().existing(Name(serial)))->valueAt(1);
    }
    EXPECT_NEAR(sum, 0.05, 0.005 * 0.05);
}

TEST_F(HydraulicNetworkTest, TwoPlantsOfOneTypeKeepTheirOwnNetworks) {
    const Plant first = straightRoot("maize_1", 30, 1, 1e-3, 0.5, -200, 2);
    const Plant second = straightRoot("maize_2", 50, 1, 2e-3, 0.5, -400, 5);
    EXPECT_NEAR(first.network->valueAt(1), 2, 1e-3);
    EXPECT_NEAR(second.network->valueAt(1), 5, 1e-3);
    EXPECT_NEAR(sumOfUptakes(first, 1), 2, 1e-3);
    EXPECT_NEAR(sumOfUptakes(second, 1), 5, 1e-3);
}

// The soil model's marker for a node outside the soil is no head to draw from.
TEST_F(HydraulicNetworkTest, ANodeOutsideTheSoilTakesUpNothing) {
    const Plant p = straightRoot("maize_1", 10, 1, 1e-3, 1, -200, 0.05);
    OstrelBase* node = p.uptake[3]->getParent();
    static_cast<OstrelConstant<double>*>(
        node->getChildren().existing(Name("hydraulicHeadAtRootSurface")))
        ->value() = -1e8;
    EXPECT_NEAR(p.network->valueAt(1), 0.05, 1e-3);
    EXPECT_EQ(p.uptake[3]->valueAt(1), 0);
    EXPECT_GT(p.xylem[3]->valueAt(1), -15000);
}

// Far below what rounding in the heads lets the search resolve: no search, and no uptake.
TEST_F(HydraulicNetworkTest, ANegligibleDemandIsMetByNothing) {
    const Plant p = straightRoot("maize_1", 10, 1, 1e-3, 1, -200, 1e-18);
    EXPECT_EQ(p.network->valueAt(1), 0);
    EXPECT_EQ(sumOfUptakes(p, 1), 0);
}

TEST_F(HydraulicNetworkTest, WithoutNodesTheDemandIsNotMet) {
    const Plant p = straightRoot("maize_1", 0, 1, 1e-3, 1, -200, 3);
    EXPECT_EQ(p.network->valueAt(1), 0);
    EXPECT_EQ(warningCount("can not take up enough water at day 1"), 1);
}

// Reading a head can run the soil model, so the order is fixed: each node's radial conductance
// is read before its head.
TEST_F(HydraulicNetworkTest, TheRadialConductanceIsReadBeforeTheHead) {
    const Plant p = straightRoot("maize_1", 1, 1, 1e-3, 1, -200, 0.05);
    OstrelBase* points = p.root->getChildren().existing(Name("dataPoints"));
    auto* node = new OstrelConstant<Coordinate>("dataPoint00001", points, 0, 0);
    node->value() = Coordinate(0, -1, 0);
    number(node, "rootSegmentLateralHydraulicConductivity", 1, "cm3/day/hPa");
    for (const char* name :
         {"rootSegmentRadialHydraulicConductivity", "hydraulicHeadAtRootSurface"}) {
        const bool radial = name[0] == 'r';
        auto* logged = new OstrelDerivative<double>(name, node, "hydraulicNetworkTest.logged",
                                                    radial ? "cm3/day/hPa" : "cm", 0);
        number(logged, "value", radial ? 1e-3 : -200);
    }
    table(node, "rootSegmentWaterUptakeRate", "cm3/day");
    Database::storePosition(node);
    readings.clear();
    EXPECT_NEAR(p.network->valueAt(1), 0.05, 1e-3);
    ASSERT_GE(readings.size(), 2u);
    EXPECT_EQ(readings[0], "rootSegmentRadialHydraulicConductivity");
    EXPECT_EQ(readings[1], "hydraulicHeadAtRootSurface");
}

/// A head that, like the soil model stepping past the time asked for, first has the network
/// solved at the end of that step: the soil's sink asks for the uptake there.
class SoilStepsAhead final : public DerivativeBase {
public:
    using DerivativeBase::DerivativeBase;
    void calculate(Time t, double& out) override {
        if (network) {
            OstrelBase* asked = network;
            network = nullptr;
            asked->valueAt(stepEnd);
        }
        out = owner_->getChildren().get(Name("value"), anyTime).valueAt(t);
    }
    std::string getName() const override { return "hydraulicNetworkTest.soilStepsAhead"; }
    static inline OstrelBase* network = nullptr;
    static inline Time stepEnd = 0;
};

const AutoRegister ahead{{"hydraulicNetworkTest.soilStepsAhead", newInstantiation<SoilStepsAhead>}};

// The soil, stepped by reading a head at 1, has the network solved at 2 inside that evaluation.
// A node born at 1.5 takes part in the inner evaluation only; the outer one must write its rows
// from its own readings, as a twin plant solved at 2 and then at 1 has them, and must not
// charge the young node with uptake before its start.
TEST_F(HydraulicNetworkTest, AnEvaluationRunInsideAnotherKeepsItsReadingsApart) {
    Plant twin = straightRoot("maize_1", 0, 1, 1e-3, 1, -200, 0.5);
    Plant p = straightRoot("maize_2", 0, 1, 1e-3, 1, -200, 0.5);
    for (Plant* plant : {&twin, &p}) {
        OstrelBase* points = plant->root->getChildren().existing(Name("dataPoints"));
        for (int i = 0; i <= 10; ++i) {
            OstrelBase* node = nullptr;
            if (i == 0 && plant == &p) {
                node = new OstrelConstant<Coordinate>("dataPoint00000", points, 0, 0);
                number(node, "rootSegmentLateralHydraulicConductivity", 1, "cm3/day/hPa");
                number(node, "rootSegmentRadialHydraulicConductivity", 1e-3, "cm3/day/hPa");
                auto* head =
                    new OstrelDerivative<double>("hydraulicHeadAtRootSurface", node,
                                                 "hydraulicNetworkTest.soilStepsAhead", "cm", 0);
                number(head, "value", -200);
                table(node, "rootSegmentWaterUptakeRate", "cm3/day");
                table(node, "xylemWaterPotential", "hPa");
                Database::storePosition(node);
            } else {
                node = rootNode(points, i, 1, 1e-3, 1, -200);
            }
            if (i == 10) {  // born at 1.5
                node->setStartTime(1.5);
                std::vector<OstrelBase*> objects;
                node->getChildren().getAll(objects);
                for (OstrelBase* object : objects) object->setStartTime(1.5);
            }
            plant->uptake.push_back(uptakeTable(node));
            plant->xylem.push_back(static_cast<OstrelTable<double>*>(
                node->getChildren().existing(Name("xylemWaterPotential"))));
        }
    }
    SoilStepsAhead::network = p.network;
    SoilStepsAhead::stepEnd = 2;
    const double atOne = p.network->valueAt(1);
    EXPECT_EQ(SoilStepsAhead::network, nullptr);  // the inner evaluation ran
    EXPECT_NEAR(twin.network->valueAt(2), 0.5, 0.005 * 0.5);
    EXPECT_EQ(atOne, twin.network->valueAt(1));
    for (Time t : {1.0, 2.0}) {
        for (std::size_t i = 0; i < 10; ++i) {
            EXPECT_EQ(p.uptake[i]->valueAt(t), twin.uptake[i]->valueAt(t)) << i << " at " << t;
            EXPECT_EQ(p.xylem[i]->valueAt(t), twin.xylem[i]->valueAt(t)) << i << " at " << t;
        }
    }
    EXPECT_GT(p.uptake[10]->valueAt(2), 0);
    EXPECT_EQ(p.uptake[10]->valueAt(2), twin.uptake[10]->valueAt(2));
}

// A node that joins after a solution took no part in it. Born at that solution's time, or a
// hair after it (the plant's total answers that time from the solution without solving again),
// its table starts with uptake 0; born later, its first request has the network solved there.
TEST_F(HydraulicNetworkTest, ANodeBornAtTheLastSolutionStartsWithoutUptake) {
    const std::pair<const char*, Time> cases[] = {
        {"maize_1", 0}, {"maize_2", 1e-12}, {"maize_3", 1e-3}};
    for (const auto& [name, after] : cases) {
        const Plant p = straightRoot(name, 5, 1, 1e-3, 1, -200, 0.05);
        EXPECT_NEAR(p.network->valueAt(1), 0.05, 0.005 * 0.05);
        OstrelBase* points = p.root->getChildren().existing(Name("dataPoints"));
        const Time start = 1 + after;
        auto* node = new OstrelConstant<Coordinate>("dataPoint00005", points, start, 0);
        node->value() = Coordinate(0, -5, 0);
        auto constant = [&](const char* what, double value, const char* unit) {
            new OstrelConstant<double>(what, node, value, unit, start);
        };
        constant("rootSegmentLateralHydraulicConductivity", 1, "cm3/day/hPa");
        constant("rootSegmentRadialHydraulicConductivity", 1e-3, "cm3/day/hPa");
        constant("hydraulicHeadAtRootSurface", -200, "cm");
        auto* uptake = new OstrelTable<double>("rootSegmentWaterUptakeRate", node,
                                               "getValuesFromPlantWaterUptake", "cm3/day", start, 0,
                                               "time", "day");
        Database::storePosition(node);
        if (after < 1e-5) {
            EXPECT_EQ(uptake->valueAt(start), 0) << name;
        } else {
            EXPECT_GT(uptake->valueAt(start), 0) << name;
        }
    }
    EXPECT_EQ(warningCount("extrapolation requested"), 0);
}

}  // namespace
}  // namespace ostrel
