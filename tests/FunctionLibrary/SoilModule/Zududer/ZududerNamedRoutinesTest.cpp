// The named routines that no run reaches: the root-node walk, the plain forwarders to the running
// coupling and the coupling's own names for the layer's routines.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <fstream>
#include <numbers>
#include <sstream>
#include <valarray>
#include <vector>

#include "FunctionLibrary/SoilModule/Mesh.h"
#include "FunctionLibrary/SoilModule/Watflow.h"
#include "FunctionLibrary/SoilModule/Zududer/Forwarders.h"
#include "FunctionLibrary/SoilModule/Zududer/LayerRoutines.h"
#include "FunctionLibrary/SoilModule/Zududer/Sink.h"
#include "FunctionLibrary/SoilModule/Zududer/Zududer.h"
#include "FunctionLibrary/SoilModule/kernels/Hydraulics.h"
#include "engine/Database.h"
#include "engine/OstrelConstant.h"
#include "engine/OstrelDynamic.h"
#include "engine/OstrelTable.h"
#include "support/ScratchDirectory.h"
#include "support/TreeFixture.h"
#include "tools/Messages.h"

namespace ostrel {
namespace {

/// A cumulative uptake growing at a fixed rate from time 0, with that rate.
class Cumulative final : public OstrelBase {
public:
    Cumulative(Name name, OstrelBase* parent, double rate)
        : OstrelBase(Name(name), parent, Unit("na"), 0), rate_(rate) {}
    using OstrelBase::get;
    using OstrelBase::getRate;
    void get(Time t, double& out) override { out = rate_ * t; }
    void getRate(Time, double& out) override { out = rate_; }

private:
    double rate_;
};

OstrelTable<double>* table(OstrelBase* parent, const char* name, const char* unit = "na") {
    return new OstrelTable<double>(Name(name), parent, "doNothing", Unit(unit), 0, 0, "time",
                                   Unit("day"));
}

double at(OstrelBase& object, double t) {
    double v = 0;
    object.get(t, v);
    return v;
}

/// A soil column of 3 x 3 x 11 nodes, 1 cm apart, 10 cm deep, at rest, without weather.
class ZududerNamed : public TreeTest {
protected:
    void build() {
        auto* env = plain(origin(), "environment");
        auto* dims = plain(env, "dimensions");
        new OstrelConstant<Coordinate>(Name("minCorner"), dims, Coordinate(-1, -10, -1, false), 0);
        new OstrelConstant<Coordinate>(Name("maxCorner"), dims, Coordinate(1, 0, 1, false), 0);
        new OstrelConstant<Coordinate>(Name("resolution"), dims, Coordinate(1, 1, 1, false), 0);
        auto* atmosphere = plain(env, "atmosphere");
        number(atmosphere, "precipitation", 0, "cm/day");
        number(atmosphere, "evaporation", 0.5, "cm/day");
        auto* soil = plain(env, "soil");
        auto* water = plain(soil, "water");
        number(water, "residualWaterContent", 0.05, "100%");
        number(water, "saturatedWaterContent", 0.4, "100%");
        number(water, "vanGenuchten:alpha", 0.01);
        number(water, "vanGenuchten:n", 2);
        number(water, "saturatedConductivity", 10);
        number(water, "initialHydraulicHead", -100, "cm");
        number(soil, "bulkDensity", 1.4);
        auto* nitrate = plain(soil, "nitrate");
        number(nitrate, "concentration", 1);
        number(nitrate, "saturatedDiffusionCoefficient", 0.1);
        number(nitrate, "longitudinalDispersivity", 1);
        number(nitrate, "transverseDispersivity", 0.1);
        number(nitrate, "adsorptionCoefficient", 0);
        auto* organic = plain(soil, "organic");
        number(organic, "initialRelativeMineralisationRate", 0);
        number(organic, "carbonContent", 0);
        number(organic, "CNratio", 10);
        number(organic, "speedOfAging", 0.5);
        number(organic, "assimilationEfficiencyMicrobes", 0.2);
        number(organic, "CNRatioMicrobes", 8);
        number(organic, "timeOffset", 100);
        auto* controls = origin()->getChildren().existing(Name("simulationControls"));
        text(plain(controls, "VUZI3Z"), "nutrientToSimulate", "nitrate");
        auto* output = plain(controls, "outputParameters");
        auto* defaults = plain(output, "defaults");
        number(defaults, "timeInterval", 1);
        number(defaults, "startTime", 0);
        flag(plain(output, "VTU"), "run", false);
        top_ = plain(origin(), "soil");
        auto* indicators = plain(top_, "nitrate");
        d90_ = table(indicators, "D90");
        nonRooted_ = table(indicators, "numberOfNonRootedFEMNodes", "100%");
        nonRootedSolute_ = table(indicators, "soluteInNonRootedFEMNodes", "umol");
        // No "leachingRisk": its setter does nothing.
        owner_ = new OstrelExternal(Name("Zududer"), top_, "Zududer", Unit("na"), 0, 0);
    }
    struct Node {
        OstrelBase* node;
        OstrelBase* label;
    };
    /// A root node at a plant-model position, registered as the plants register theirs.
    Node rootNode(const Coordinate& p, double water, double nitrate, bool tables,
                  const char* name = "dataPoint00001") {
        auto* node = new Anchor(Name(name), origin(), p);
        new Cumulative(Name("rootSegmentWaterUptake"), node, water);
        auto* label = plain(node, "nitrate");
        new Cumulative(Name("rootSegmentNutrientUptake"), label, nitrate);
        number(label, "Cmin", 0.002);
        table(label, "nutrientConcentrationAtTheRootSurface");
        if (tables) {
            table(node, "hydraulicHeadAtRootSurface", "cm");
            table(node, "volumetricWaterContentAtTheRootSurface");
            number(node, "innerRootTension", -300, "cm");
        }
        Database::storePosition(node);
        return {node, label};
    }
    void runTo(double t) {
        double v = 0;
        owner_->get(t, v);
    }
    Zududer& model() { return *ZududerSimulator; }
    zududer::RoutineLayer& layer() { return *model().layer(); }

    ScratchDirectory scratch_;
    OstrelBase* top_ = nullptr;
    OstrelExternal* owner_ = nullptr;
    OstrelTable<double>*d90_ = nullptr, *nonRooted_ = nullptr, *nonRootedSolute_ = nullptr;
};

TEST_F(ZududerNamed, TheWalkVisitsEachLiveRootNodeOnceInTheGridsAxes) {
    build();
    // Stored out of order: the walk goes by the plant's vertical first.
    const Node upper =
        rootNode(Coordinate(-0.5, -2.0, 0.4, false), 0.03, 0.0, false, "dataPoint00002");
    const Node lower = rootNode(Coordinate(0.3, -4.2, 0.1, false), 0.02, 0.01, true);
    runTo(0.01);
    const double t = 0.01;
    double x = 0, y = 0, z = 0;
    std::int8_t done = 0;
    for (int walk = 0; walk < 2; ++walk) {  // an ended walk starts afresh
        zududer::getrootsegments(t, x, y, z, done);
        ASSERT_EQ(done, 0);
        EXPECT_EQ(x, 0.3);  // grid axes: x, the plant's z, the plant's vertical y
        EXPECT_EQ(y, 0.1);
        EXPECT_EQ(z, -4.2);
        double uptake = 0, tension = 0, cmin = 0;
        zududer::getrootsegmentwateruptake(t, 0.0, uptake, tension);
        EXPECT_EQ(uptake, 0.02);
        EXPECT_EQ(tension, -300);
        zududer::getrootsegmentnutrientuptake(1.0, 3.0, uptake, cmin);
        EXPECT_NEAR(uptake, 0.01, 1e-15);  // (U(3) - U(1)) / 2
        EXPECT_EQ(cmin, 0.002);
        zududer::getrootsegmentnutrientuptake(2.0, 2.0, uptake, cmin);
        EXPECT_EQ(uptake, 0);
        zududer::setrootsurfacehydraulichead(t, -123.0);
        zududer::setrootsurfacevolumetricwatercontent(t, 0.21);
        zududer::setrootsurfaceconcentration(t, 4.5);
        EXPECT_EQ(at(*lower.node->getChildren().existing(Name("hydraulicHeadAtRootSurface")), t),
                  -123.0);
        EXPECT_EQ(
            at(*lower.node->getChildren().existing(Name("volumetricWaterContentAtTheRootSurface")),
               t),
            0.21);
        EXPECT_EQ(
            at(*lower.label->getChildren().existing(Name("nutrientConcentrationAtTheRootSurface")),
               t),
            4.5);

        zududer::getrootsegments(t + 1e-6, x, y, z, done);  // within the walk's time
        ASSERT_EQ(done, 0);
        EXPECT_EQ(z, -2.0);
        zududer::getrootsegmentwateruptake(t, 0.0, uptake, tension);
        EXPECT_EQ(uptake, 0.03);
        EXPECT_EQ(tension, -20000);  // no inner tension: the default
        // Without head and content tables only the content is missed aloud.
        const char* missing = "setRootSurfaceVolumetricWaterContent: table not found";
        const auto warnings = msg::getWarnings();
        const std::int64_t before = warnings.contains(missing) ? warnings.at(missing) : 0;
        zududer::setrootsurfacehydraulichead(t, -1.0);
        EXPECT_EQ(msg::getWarnings(), warnings);
        zududer::setrootsurfacevolumetricwatercontent(t, 0.1);
        EXPECT_EQ(msg::getWarnings().at(missing), before + 1);
        zududer::setrootsurfaceconcentration(t, 2.0);
        EXPECT_EQ(
            at(*upper.label->getChildren().existing(Name("nutrientConcentrationAtTheRootSurface")),
               t),
            2.0);

        zududer::getrootsegments(t, x, y, z, done);
        EXPECT_EQ(done, 1);
        EXPECT_THROW(zududer::getrootsegmentwateruptake(t, 0.0, x, y), MyException);
    }
    // A walk asked at another time than it began is a run-ending error.
    zududer::getrootsegments(t, x, y, z, done);
    EXPECT_THROW(zududer::getrootsegments(t + 0.5, x, y, z, done), MyException);
}

TEST_F(ZududerNamed, TheWalksReadsAndWritesRefuseWhatTheyCannotUse) {
    build();
    const Node node = rootNode(Coordinate(0.3, -4.2, 0.1, false), 0.02, -0.01, false);
    runTo(0.01);
    double x = 0, y = 0, z = 0, uptake = 0, cmin = 0;
    std::int8_t done = 0;
    zududer::getrootsegments(0.01, x, y, z, done);
    ASSERT_EQ(done, 0);
    const auto message = [](auto&& call) {
        try {
            call();
        } catch (const MyException& e) {
            return std::string(e.what());
        }
        return std::string("no error");
    };
    EXPECT_NE(message([&] {
                  zududer::getrootsegmentnutrientuptake(0, 1, uptake, cmin);
              }).find("Zududer::getrootsegment: Nuptake is  negative"),
              std::string::npos);
    // A head that is no table, put there after the node was registered.
    number(node.node, "hydraulicHeadAtRootSurface", -5, "cm");
    EXPECT_NE(message([&] { zududer::setrootsurfacehydraulichead(0.01, -1); })
                  .find("Zududer::setRootSurfaceHydraulicHead:: hydraulicHeadAtRootSurface must "
                        "be a time table"),
              std::string::npos);
}

TEST_F(ZududerNamed, ForwardersActOnTheRunningCoupling) {
    EXPECT_THROW(zududer::setd95solute(1, 1), MyException);  // nothing runs yet
    build();
    const Node root = rootNode(Coordinate(0.3, -4.2, 0.1, false), 0.02, 0.01, true);
    runTo(0.01);
    auto& l = layer();
    const auto& m = l.grid.mesh;
    const std::size_t n = m.numNodes;

    // Balance indicators: into the tables found at start-up, none without one.
    zududer::setd95solute(5.5, 12.5);
    zududer::setnumberofnonrootedfemnodes(5.5, 0.75);
    zududer::setsolinnonrootedfemnodes(5.5, 3.25);
    zududer::setleachingrisk(5.5, 1.0);
    EXPECT_EQ(at(*d90_, 5.5), 12.5);
    EXPECT_EQ(at(*nonRooted_, 5.5), 0.75);
    EXPECT_EQ(at(*nonRootedSolute_, 5.5), 3.25);

    // Evaporation scaling (0.5 - 0.5 cos(pi (theta - theta_d) / (theta_f - theta_d)))^2 between
    // the air-dry content theta_r + 0.1 (theta_s - theta_r) and field capacity 0.9 theta_s.
    const double dry = 0.05 + 0.1 * 0.35, field = 0.9 * 0.4;
    for (double theta : {0.05, dry, 0.2, field, 0.39}) {
        double s = -1;
        zududer::getscaling(theta, s);
        const double expected =
            theta <= dry ? 0
            : theta <= field
                ? std::pow(0.5 - 0.5 * std::cos(std::numbers::pi * (theta - dry) / (field - dry)),
                           2)
                : 1;
        EXPECT_NEAR(s, expected, 1e-14) << theta;
    }

    // The start-up boundary: evaporation E = 0.5 scaled by the start content of each surface
    // node, q = -width s E, whatever the contents at the end of the step.
    auto& w = l.water.w;
    for (std::size_t i = 0; i < n; ++i) {
        w.thOld[i] = 0.2;
        w.thNew[i] = 0.39;
    }
    zududer::set_atmosphere(0.01);
    EXPECT_EQ(l.boundary.rtop, 0.5);
    double s = 0;
    zududer::getscaling(0.2, s);
    std::size_t surface = 0;
    for (std::size_t e = 0; e < m.boundaryNodes.size(); ++e) {
        const std::size_t node = m.boundaryNodes[e];
        if (std::abs(w.kode[node]) != 4) continue;
        ++surface;
        EXPECT_NEAR(w.Q[node], -m.width[e] * s * 0.5, 1e-12);
    }
    EXPECT_EQ(surface, m.layout.nx * m.layout.ny);

    // The coupling's material: conductivity a tenth of the way from the latest to the previous
    // iterate, capacity and content at the latest, with the coupling's own twins.
    for (std::size_t i = 0; i < n; ++i) {
        w.hNew[i] = -50 - static_cast<double>(i);
        w.hTemp[i] = -80;
        w.hOld[i] = -120;
    }
    for (std::int8_t explicitMode : {0, 1}) {
        zududer::set_material_d(explicitMode);
        for (std::size_t i = 0; i < n; ++i) {
            const double hK = explicitMode ? w.hTemp[i] : 0.9 * w.hNew[i] + 0.1 * w.hTemp[i];
            const double hC = explicitMode ? w.hOld[i] : w.hNew[i];
            EXPECT_DOUBLE_EQ(w.con[i], Zududer::calc_fk(hK, w.soil(i)));
            EXPECT_DOUBLE_EQ(w.cap[i], Zududer::calc_fc(hC, w.soil(i)));
            EXPECT_NEAR(w.thNew[i], Zududer::calc_fq(hC, w.soil(i)), 1e-15);
        }
    }

    // Sinks: an empty interval warns and leaves both; a step books the root's 0.02 cm3/day.
    std::fill(l.sinks.sink.begin(), l.sinks.sink.end(), 7.0);
    zududer::betdis_c(2.0, 2.0);
    EXPECT_EQ(msg::getWarnings().count("Betdis_C:: not setting sink at time t=2"), 1u);
    EXPECT_EQ(l.sinks.sink[0], 7.0);
    zududer::betdis_c(1.0, 2.0);
    double taken = 0, solute = 0;
    for (std::size_t i = 0; i < n; ++i) {
        taken += l.sinks.sink[i] * m.nodeVolume[i];
        solute += l.sinks.csink[i] * m.nodeVolume[i];
    }
    EXPECT_NEAR(taken, 0.02, 1e-12);
    EXPECT_NEAR(solute, 0.01, 1e-12);

    // Root-surface values of a uniform soil are that soil's values.
    zududer::setrootsurfacevalues_c(3.0, std::vector<double>(n, 2.5), std::vector<double>(n, -70.0),
                                    std::vector<double>(n, 0.3));
    EXPECT_DOUBLE_EQ(
        at(*root.node->getChildren().existing(Name("hydraulicHeadAtRootSurface")), 3.0), -70.0);
    EXPECT_DOUBLE_EQ(
        at(*root.label->getChildren().existing(Name("nutrientConcentrationAtTheRootSurface")), 3.0),
        2.5);

    // Matching in the grid's axes, numbered from 1: a node's own position weighs 1e8.
    const std::size_t k = n / 2;
    std::int32_t count = 0;
    std::vector<long> indexes;
    std::vector<double> weights;
    double sum = 0;
    std::int8_t outside = 1;
    zududer::matchnodes(m.x[k], m.y[k], m.z[k], count, indexes, weights, sum, outside);
    EXPECT_EQ(outside, 0);
    ASSERT_EQ(static_cast<std::size_t>(count), indexes.size());
    double total = 0;
    bool own = false;
    for (std::size_t i = 0; i < indexes.size(); ++i) {
        total += weights[i];
        if (indexes[i] == static_cast<long>(k) + 1) own = weights[i] == 1e8;
    }
    EXPECT_TRUE(own);
    EXPECT_DOUBLE_EQ(sum, total);
    zududer::matchnodes(m.x[k], m.y[k], m.z[k] + 50, count, indexes, weights, sum, outside);
    EXPECT_EQ(outside, 1);
    EXPECT_EQ(count, 0);
}

TEST_F(ZududerNamed, TheCouplingsSoluteNamesGiveTheLayersResults) {
    build();
    runTo(0.01);
    auto& l = layer();
    const auto& g = l.grid;
    const auto& m = g.mesh;
    const std::size_t n = m.numNodes;
    auto& s = l.solute;

    // A uniform head drains at unit gradient: v = (0, 0, -K), and along z only the tensor is
    // DL |v| + Dd lengthwise, DT |v| + Dd across.
    soil::TransportCoefficients c(n);
    const std::vector<double> h(n, -40.0), K(n, 2.5), theta(n, 0.3), thetaS(n, 0.4);
    Zududer::velocities(g, h, K, c);
    soil::TransportSettings plain;
    plain.artificialDispersion = false;
    Zududer::dispersion_coeff(theta, thetaS, s.soil, 0.1, plain, c);
    const double Dd = std::pow(0.3, 7.0 / 3.0) / 0.16 * 0.3 * 0.1;  // soil's Dw 0.1
    for (std::size_t i = 0; i < n; ++i) {
        EXPECT_NEAR(c.Vx[i], 0, 1e-12);
        EXPECT_NEAR(c.Vz[i], -2.5, 1e-12);
        EXPECT_NEAR(c.Dzz[i], 1 * 2.5 + Dd, 1e-12);
        EXPECT_NEAR(c.Dxx[i], 0.1 * 2.5 + Dd, 1e-12);
    }
    // Courant: pore velocity 2.5 / 0.3 over 1-cm layers; with upstream weighting the limit is
    // one layer per step.
    Zududer::peclet_courant(g, theta, s.soil, 0.1, {}, c);
    EXPECT_NEAR(c.courant, 0.1 * 2.5 / 0.3, 1e-12);
    EXPECT_NEAR(c.dtMaxC, 0.3 / 2.5, 1e-12);
    for (auto* D : {&c.Dxx, &c.Dyy, &c.Dzz}) std::fill(D->begin(), D->end(), 1e-9);
    Zududer::upstream_weighing_factors(g, c);  // hardly any dispersion: +-1 by the flow
    for (std::size_t t = 0; t < m.numTetra(); ++t)
        for (std::size_t e = 0; e < 6; ++e) {
            const double from = m.z[m.tetraNodes[t][soil::upstreamEdges[e][0]]];
            const double to = m.z[m.tetraNodes[t][soil::upstreamEdges[e][1]]];
            EXPECT_EQ(c.upstream(t, e), to < from ? 1 : to > from ? -1 : 0);
        }

    // The start-up form: parameters from the tree, then the start coefficients from the head at
    // the end and the content at the start of the state.
    for (std::size_t i = 0; i < n; ++i) s.soil.rho[i] = 0;
    zududer::solute_transport(0);
    for (std::size_t i = 0; i < n; ++i) {
        EXPECT_EQ(s.soil.rho[i], 1.4);
        EXPECT_EQ(s.soil.Dw[i], 0.1);
        EXPECT_EQ(s.soil.DL[i], 1);
        EXPECT_EQ(s.soil.DT[i], 0.1);
        EXPECT_EQ(s.soil.Kd[i], 0);
    }
    soil::TransportCoefficients start(n);
    Zududer::velocities(g, l.water.w.hNew, l.water.w.con, start);
    EXPECT_EQ(s.coeffs.Vz, start.Vz);

    // Infiltration at the surface brings the rain's concentration: qc = cprec q; evaporation
    // takes no solute.
    l.boundary.cprec = 2;
    for (std::size_t e = 0; e < m.boundaryNodes.size(); ++e) {
        const std::size_t node = m.boundaryNodes[e];
        l.water.solvedQ[node] = std::abs(l.water.w.kode[node]) == 4 && node % 2 ? 0.5 : -0.5;
    }
    zududer::SoluteBoundaryTerms terms;
    Zududer::cbound_condition(g, l.water, l.boundary, s, terms);
    for (std::size_t e = 0; e < m.boundaryNodes.size(); ++e) {
        const std::size_t node = m.boundaryNodes[e];
        if (l.water.w.kode[node] != -4) continue;
        EXPECT_DOUBLE_EQ(s.qc[node], node % 2 ? 2 * 0.5 : 0.0) << node;
    }

    // A step by the coupling's name is the layer's step.
    const auto conc = s.conc;
    zududer::solute_transport(1);
    const auto stepped = s.conc;
    s.conc = conc;
    std::vector<double> matrix;
    zududer::solute_transport(l.grid, l.water, l.boundary, l.sinks, s, l.clock.dt, matrix);
    EXPECT_EQ(s.conc, stepped);

    // Reset: every stored value 0, the pattern's length kept.
    ASSERT_EQ(matrix.size(), l.water.pattern.values());
    ASSERT_GT(*std::max_element(matrix.begin(), matrix.end()), 0.0);
    Zududer::reset_sparse(matrix);
    EXPECT_EQ(matrix, std::vector<double>(l.water.pattern.values(), 0.0));

    // The coupling's step rule is the layer's: time 0.93, preferred 0.1 day, a print at 1 ends
    // the step on 1.
    auto& clock = l.clock;
    clock.time = 0.93;
    clock.dtopt = 0.1;
    clock.tprint = 1.0;
    clock.dtmaxc = 1e30;
    EXPECT_NEAR(model().getSoilTimeStep(5), 0.07, 1e-12);
}

TEST_F(ZududerNamed, TheLayersOwnNamesGiveItsGeometryBoundaryAndFunctions) {
    EXPECT_EQ(zududer::Sink::getSinkPointer(), nullptr);
    build();
    runTo(0.01);
    auto& l = layer();
    auto& g = l.grid;
    const auto& m = g.mesh;
    const auto& L = m.layout;
    EXPECT_EQ(zududer::Sink::getSinkPointer(), &model().sink());

    // Elements and subelements from 1: the five tetrahedra of a cell fill it, and any
    // subelement beyond 4 is the fifth, the central one of twice the volume.
    const double cell = L.dx * L.dy * L.dz;
    for (std::int64_t e : {std::int64_t{1}, static_cast<std::int64_t>(m.numCells)}) {
        double volume = 0;
        for (std::int64_t sub = 1; sub <= 5; ++sub) {
            std::int32_t i = 0, j = 0, k = 0, n = 0;
            double wi = 0, wj = 0, wk = 0, wl = 0, fraction = 0;
            zududer::elem(e, sub, g, i, j, k, n, wi, wj, wk, wl, fraction);
            std::array<double, 4> b{}, c{}, d{};
            zududer::determinant(e, sub, g, b, c, d);
            const auto at = [](std::int32_t node) { return static_cast<std::size_t>(node - 1); };
            const double det = b[3] * (m.x[at(n)] - m.x[at(i)]) + c[3] * (m.y[at(n)] - m.y[at(i)]) +
                               d[3] * (m.z[at(n)] - m.z[at(i)]);
            EXPECT_NEAR(det / 6, fraction * cell, 1e-12) << e << " " << sub;
            EXPECT_NEAR(fraction, sub == 5 ? 1.0 / 3 : 1.0 / 6, 1e-15);
            EXPECT_NEAR(wi + wj + wk + wl, 1, 1e-15);
            volume += det / 6;
        }
        EXPECT_NEAR(volume, cell, 1e-12);
        std::int32_t i5 = 0, i9 = 0, j = 0, k = 0, n = 0;
        double w = 0, f5 = 0, f9 = 0;
        zududer::elem(e, 5, g, i5, j, k, n, w, w, w, w, f5);
        zududer::elem(e, 9, g, i9, j, k, n, w, w, w, w, f9);
        EXPECT_EQ(i9, i5);
        EXPECT_EQ(f9, f5);
    }
    // A subelement outside 1 to 5 leaves the vectors and only scales them.
    std::array<double, 4> b{1, 1, 1, 1}, c{1, 1, 1, 1}, d{1, 1, 1, 1};
    zududer::determinant(1, 0, g, b, c, d);
    EXPECT_EQ(b[2], L.dy * L.dz);
    EXPECT_EQ(c[2], L.dx * L.dz);
    EXPECT_EQ(d[2], L.dx * L.dy);

    // Boundary widths: the top and the bottom each cover the surface, which is the box's area.
    const double area = zududer::geomin(g, l.water.w.kode);
    EXPECT_NEAR(area, (L.nx - 1.0) * L.dx * ((L.ny - 1.0) * L.dy), 1e-12);
    EXPECT_NEAR(g.swidth[3], area, 1e-12);
    EXPECT_NEAR(g.swidth[2], area, 1e-12);
    EXPECT_EQ(g.swidth[0], 0);

    // The per-step boundary scales evaporation by the newest contents.
    auto& w = l.water.w;
    std::fill(w.thOld.begin(), w.thOld.end(), 0.39);
    std::fill(w.thNew.begin(), w.thNew.end(), 0.2);
    zududer::setatmquorvel(0.01, g, l.water, l.boundary);
    const double s = zududer::getscaling(l.boundary, 0.2);
    ASSERT_LT(s, 0.9);
    for (std::size_t e = 0; e < m.boundaryNodes.size(); ++e) {
        const std::size_t node = m.boundaryNodes[e];
        if (w.kode[node] != -4) continue;
        EXPECT_NEAR(w.Q[node], -m.width[e] * s * 0.5, 1e-12);
    }

    // Fixed heads: a node of positive code keeps its head through a diagonal of 1e31.
    const std::size_t fixed = m.numNodes / 2;
    w.kode[fixed] = 1;
    w.hNew[fixed] = -33;
    zududer::dirich(l.water);
    const auto& p = l.water.pattern;
    EXPECT_EQ(l.water.a[p.at(fixed, p.iadd[fixed])], 1e31);
    EXPECT_EQ(w.rhs[fixed], -33e31);
    w.kode[fixed] = 0;

    // Hydraulic functions of a node with theta_r 0.05, theta_s 0.4, alpha 0.01, n 2, Ks 10.
    const soil::VanGenuchtenParameters vg{0.05, 0.4, 0.4, 0.4, 0.01, 2, 10, 10};
    EXPECT_DOUBLE_EQ(zududer::fq(0, vg), 0.4);
    EXPECT_EQ(zududer::fc(0, vg), 0);
    EXPECT_DOUBLE_EQ(zududer::fq(-100, vg), 0.05 + 0.35 * std::pow(2.0, -0.5));
    EXPECT_NEAR(zududer::fq(zududer::fh(0.5, vg), vg), 0.05 + 0.35 * 0.5, 1e-9);
    EXPECT_DOUBLE_EQ(zududer::fqh(-300, -0.1687, -0.02674), 0.1687 * std::exp(-0.02674 * 300));

    // Mineralisation's moisture: none when wet, full between 0.33 and 0.85 m of suction, then
    // falling with the log of the suction.
    std::vector<double> factor;
    zududer::soilmoistureeffectsonmineralisation({-5, -50, -200}, factor);
    ASSERT_EQ(factor.size(), 3u);
    EXPECT_EQ(factor[0], 0);
    EXPECT_EQ(factor[1], 1);
    EXPECT_NEAR(factor[2], 0.97 - 0.118 * std::log(2.0), 1e-15);

    // The field collection opens and closes as a whole file.
    zududer::outvtk_construct();
    zududer::outvtk_destruct();
    std::ifstream in("fem.pvd");
    std::stringstream text;
    text << in.rdbuf();
    EXPECT_NE(text.str().find("</VTKFile>"), std::string::npos) << text.str();
}

/// How often a warning has been given so far.
std::int64_t warned(const std::string& text) {
    const auto warnings = msg::getWarnings();
    return warnings.contains(text) ? warnings.at(text) : 0;
}

const std::string outsideText = "Sink::betdis: Ignoring node outside grid";
const std::string soluteText =
    "Zududer::betdis: total of solute uptake by roots does not equal extraction of solute "
    "uptake.";
const std::string waterText =
    "Zududer::betdis: total water uptake by roots does not equal extraction of water from column.";

TEST_F(ZududerNamed, SinkFromTheWalkSpreadsEachSegmentOverItsNodes) {
    build();
    // Plant-model positions with their water and nutrient uptake rates (per day): one on a grid
    // node, one between nodes, one outside whose water is below the balance's tolerance.
    struct Root {
        Coordinate p;
        double water, nutrient;
    };
    const std::vector<Root> roots = {{Coordinate(-0.5, -3, 0.5, false), 0.02, 0.01},
                                     {Coordinate(0.3, -4.2, 0.1, false), 0.03, 0.004},
                                     {Coordinate(5, -2, 0, false), 2e-5, 0.002}};
    const char* names[] = {"dataPoint00001", "dataPoint00002", "dataPoint00003"};
    for (std::size_t i = 0; i < roots.size(); ++i)
        rootNode(roots[i].p, roots[i].water, roots[i].nutrient, false, names[i]);
    const double t = 0.01, dt = 0.004;
    runTo(t);
    const auto& m = layer().grid.mesh;
    const std::size_t n = model().sink().nodeCount();
    ASSERT_EQ(n, m.x.size());
    std::vector<double> volume(n), conc(n);
    for (std::size_t k = 0; k < n; ++k) {
        volume[k] = 0.5 + 0.01 * static_cast<double>(k);
        conc[k] = k % 4 == 0 ? 0 : 1 + 0.1 * static_cast<double>(k);  // some nodes hold none
    }
    // The rule worked by brute force over every node: weights 1/d^3 (1e8 on a node) within
    // sqrt(0.51) cell diagonals, water by weight, solute by weight times concentration.
    std::vector<double> water(n, 0), solute(n, 0);
    double waterTotal = 0, soluteTotal = 0;
    for (const Root& r : roots) {
        waterTotal += r.water * dt;
        soluteTotal += r.nutrient * dt;
        std::vector<double> w(n, 0);
        double sum = 0, weighted = 0;
        for (std::size_t k = 0; k < n; ++k) {
            const double d2 = std::pow(r.p.x - m.x[k], 2) + std::pow(r.p.z - m.y[k], 2) +
                              std::pow(r.p.y - m.z[k], 2);
            if (d2 >= 0.51 * 3) continue;
            w[k] = std::pow(d2, 1.5) < 1e-8 ? 1e8 : std::pow(d2, -1.5);
            sum += w[k];
            weighted += conc[k] * w[k];
        }
        for (std::size_t k = 0; k < n; ++k) {
            water[k] += r.water * dt * w[k] / (sum > 0 ? sum : 1);
            solute[k] += weighted > 0 ? r.nutrient * dt * conc[k] * w[k] / weighted : 0;
        }
    }
    const std::int64_t outside = warned(outsideText), soluteWarned = warned(soluteText),
                       waterWarned = warned(waterText);
    std::vector<double> sink(n, -1), csink(n, -1);
    model().sink().setSink(t, dt, sink, csink, volume, conc);
    double extracted = 0;
    for (std::size_t k = 0; k < n; ++k) {
        EXPECT_NEAR(sink[k], water[k] / volume[k], 1e-15) << k;
        EXPECT_NEAR(csink[k], solute[k] / volume[k], 1e-15) << k;
        extracted += sink[k] * volume[k];
    }
    // The outside segment is warned about once; its water is a 4e-4 share of the roots', within
    // the balance's 5e-4 (no warning), its nutrient an eighth (a warning).
    EXPECT_NEAR(extracted, 0.05 * dt, 1e-15);
    EXPECT_NEAR((waterTotal - extracted) / waterTotal, 4e-4, 1e-6);
    EXPECT_EQ(warned(outsideText), outside + 1);
    EXPECT_EQ(warned(soluteText), soluteWarned + 1);
    EXPECT_EQ(warned(waterText), waterWarned);

    // Ignoring root placement: all water evenly per cm3, all solute in proportion to the
    // concentration, the outside segment included, without warnings.
    model().sink().matchingMode = 2;
    double soil = 0, held = 0;
    for (std::size_t k = 0; k < n; ++k) {
        soil += volume[k];
        held += conc[k] * volume[k];
    }
    model().sink().setSink(t, dt, sink, csink, volume, conc);
    for (std::size_t k = 0; k < n; ++k) {
        EXPECT_NEAR(sink[k], waterTotal / soil, 1e-15);
        EXPECT_NEAR(csink[k], soluteTotal * conc[k] / held, 1e-15);
    }
    EXPECT_EQ(warned(outsideText), outside + 1);
    EXPECT_EQ(warned(soluteText), soluteWarned + 1);
}

TEST_F(ZududerNamed, ClassBasedWaterSinkTakesTheWalksUptake) {
    build();
    rootNode(Coordinate(0.3, -4.2, 0.1, false), 0.02, 0.01, false, "dataPoint00001");
    rootNode(Coordinate(-0.5, -2.0, 0.4, false), 0.03, 0.0, false, "dataPoint00002");
    rootNode(Coordinate(5, -2, 0, false), 0.05, 0.0, false, "dataPoint00003");  // outside: counts
    const double t0 = 0.006, t1 = 0.01;
    runTo(t1);
    for (int mode : {1, 2}) {
        SCOPED_TRACE(mode);
        auto* dims = origin()->getChildren().existing(Name("environment"));
        dims = dims->getChildren().existing(Name("dimensions"));
        if (mode == 2) text(dims, "rootMatchingMode", "ignore root placement");
        Mesh mesh(*owner_);
        Watflow flow(owner_, mesh);
        const auto& volume = mesh.grid.nodeVolume;
        double soil = 0;
        for (double v : volume) soil += v;
        std::vector<double> sink(volume.size(), -1);
        const std::int64_t before = warned(outsideText);
        flow.setSink(t0, t1, sink);
        // Each segment's uptake between t0 and t1 over the soil's volume, on every node; with
        // the placement of roots in force, a warning per segment and nothing taken.
        const double expected = mode == 2 ? (0.02 + 0.03 + 0.05) * (t1 - t0) / soil : 0;
        for (double s : sink) EXPECT_NEAR(s, expected, 1e-15);
        EXPECT_EQ(warned(outsideText), before + (mode == 1 ? 3 : 0));
    }
    // The uptake comes through the walk, which refuses one that is not a number.
    rootNode(Coordinate(0, -6, 0, false), std::nan(""), 0.0, false, "dataPoint00004");
    Mesh mesh(*owner_);
    Watflow flow(owner_, mesh);
    std::vector<double> sink(mesh.grid.numNodes);
    try {
        flow.setSink(t0, t1, sink);
        ADD_FAILURE() << "no error";
    } catch (const MyException& e) {
        EXPECT_NE(std::string(e.what()).find("Zududer::getrootsegment: Wuptake is NAN"),
                  std::string::npos);
    }
}

}  // namespace
}  // namespace ostrel
