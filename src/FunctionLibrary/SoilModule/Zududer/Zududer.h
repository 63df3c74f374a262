#pragma once

#include <array>
#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "FunctionLibrary/SoilModule/Zududer/RoutineLayer.h"
#include "FunctionLibrary/SoilModule/Zududer/Sink.h"
#include "FunctionLibrary/SoilModule/Zududer/SoluteRoutines.h"
#include "engine/BaseClasses.h"
#include "math/SparseSymmetricMatrix.h"

namespace ostrel {

template <class T>
class OstrelTable;

/// The routine-based soil model coupled to the roots: hears of every new root node and tip,
/// matches it to soil nodes, turns the plants' cumulative uptake into soil sinks and writes the
/// soil's head, water content and concentration back into the root-surface tables. Its value is
/// always 0; evaluating it at t brings the soil to t.
class Zududer final : public DerivativeBase, public zududer::RootCoupling {
public:
    explicit Zududer(OstrelDynamic* owner);
    ~Zududer() override;

    void calculate(Time t, double& out) override;
    std::string getName() const override { return "zududer"; }
    void addObject(OstrelBase* object) override;

    /// Closes the running soil model's files if it is open; never throws, safe to repeat.
    static void terminate() noexcept;
    /// As terminate(), at the normal end of a run: a file that cannot be finished is an error
    /// that names it.
    static void finish();

    void setWaterSink(double t0, double t1, const std::vector<double>& volume,
                      std::vector<double>& sink) override;
    void setSoluteSink(double t0, double t1, const std::vector<double>& conc,
                       const std::vector<double>& volume, std::vector<double>& sink) override;
    void pushRootSurfaceValues(double t, const std::vector<double>& conc,
                               const std::vector<double>& head,
                               const std::vector<double>& theta) override;
    void setBalanceTables(double t, double d90, double nonRootedFraction, double nonRootedSolute,
                          double leachingRisk) override;

    /// Corners (node numbers from 1), corner weights and volume fraction of tetrahedron s of
    /// cell e (both from 0) of the routine layer's grid; an s outside 0 to 3 gives tetrahedron 4.
    static void calc_elem_corners(std::int64_t e, std::int64_t s, const soil::SoilGrid& grid,
                                  std::int32_t& i, std::int32_t& j, std::int32_t& k,
                                  std::int32_t& l, double& wi, double& wj, double& wk, double& wl,
                                  double& fraction);
    /// Six times the volume times each corner's shape-function gradient of tetrahedron s of
    /// cell e, in the corner order of calc_elem_corners (cm2).
    static void calc_det(std::int64_t e, std::int64_t s, const soil::SoilGrid& grid,
                         std::array<double, 4>& b, std::array<double, 4>& c,
                         std::array<double, 4>& d);
    // The node's hydraulic functions, as the routine layer evaluates them.
    static double calc_fk(double h, const soil::VanGenuchtenParameters& p);
    static double calc_fc(double h, const soil::VanGenuchtenParameters& p);
    static double calc_fq(double h, const soil::VanGenuchtenParameters& p);
    static double calc_fh(double relativeSaturation, const soil::VanGenuchtenParameters& p);
    /// Deep-drainage flux -aqh exp(bqh |gwl|) (cm/day) at a groundwater level gwl (cm).
    static double calc_Fqh(double gwl, double aqh, double bqh);

    /// Registers the queued root nodes after letting the tree catch up to t.
    void updateLists(Time t);
    std::size_t registeredNodes() const { return nodes_.size(); }
    const zududer::RoutineLayer* layer() const { return layer_.get(); }
    zududer::RoutineLayer* layer() { return layer_.get(); }
    /// The symmetric water matrix of the second water-flow path; empty unless that path runs.
    SparseSymmetricMatrix& ssm() { return SSM_; }
    double soilTime() const { return time_; }
    /// The matching of root positions to the layer's nodes, made at first need.
    zududer::Sink& sink();
    zududer::Sink* existingSink() { return sink_.get(); }

    // The walk over the root nodes alive at t (CouplingWalk.cpp). Each call gives the next node's
    // position in the grid's axis order (x, plant z, plant y); `done` once none is left, which
    // ends the walk. A call at another time than the walk's is a run-ending error.
    void getrootsegments(double t, double& x, double& y, double& z, bool& done);
    /// The present node's water uptake rate at t (cm3/day) and its inner tension (cm).
    void getRootSegmentWaterUptake(double t, double& uptake, double& tension);
    /// The present node's mean nutrient uptake rate over t0..t1 (umol/day) and its Cmin at t0.
    void getRootSegmentNutrientUptake(double t0, double t1, double& uptake, double& cmin);
    void setRootSurfaceHydraulicHead(double t, double h);
    void setRootSurfaceVolumetricWaterContent(double t, double theta);
    void setRootSurfaceConcentration(double t, double c);

    // The coupling's own names for routines of the layer (CouplingTwins.cpp); each calls the
    // routine that gives the same results.
    static void velocities(const zududer::Grid& g, const std::vector<double>& h,
                           const std::vector<double>& K, soil::TransportCoefficients& c);
    static void dispersion_coeff(const std::vector<double>& theta,
                                 const std::vector<double>& thetaS, const soil::SoluteSoil& soil,
                                 double dt, const soil::TransportSettings& s,
                                 soil::TransportCoefficients& c);
    static void peclet_courant(const zududer::Grid& g, const std::vector<double>& theta,
                               const soil::SoluteSoil& soil, double dt,
                               const soil::TransportSettings& s, soil::TransportCoefficients& c);
    static void upstream_weighing_factors(const zududer::Grid& g, soil::TransportCoefficients& c);
    static void ch_init(const zududer::Grid& g, const zududer::Water& w, zududer::Solute& s,
                        double dt);
    static void setchem(const zududer::Grid& g, zududer::Solute& s);
    static void cbound_condition(const zududer::Grid& g, const zududer::Water& w,
                                 const zududer::Boundary& b, zududer::Solute& s,
                                 zududer::SoluteBoundaryTerms& out);
    /// Every value of the solute's system set to 0 (see zududer::solute_transport).
    static void reset_sparse(std::vector<double>& matrix);
    /// Mode 0: the solute parameters and start-up coefficients; any other: one transport step.
    void solute_transport(int mode);
    /// The start-up atmospheric boundary at t.
    void set_atmosphere(double t);
    /// Evaporation scaling at water content theta.
    double getscaling(double theta) const;
    /// The next step length (day) by the layer's step rule.
    double getSoilTimeStep(std::int32_t iter);
    /// Conductivity, capacity and water content of every node with the coupling's own twins.
    void set_material_d(bool explicitMode);
    void setD95Solute(double t, double value);
    void setnumberofnonrootedfemnodes(double t, double value);
    void setsolinnonrootedfemnodes(double t, double value);
    void setleachingrisk(double t, double value);
    /// The start and end (day) of a step that the soil booked uptakes for.
    struct Step {
        double t0, t1;
    };
    /// What the soil last took from one of a node's cumulative uptakes: the values it read at
    /// the start and end of that step. The step itself is kept as its number in the coupling's
    /// list of booked steps (0 while nothing is booked): the nodes booked in one call share it.
    struct Booking {
        double start = 0, end = 0;
    };

private:
    struct RootNode {
        OstrelBase* waterUptake;
        OstrelBase* nutrientUptake;
        OstrelTable<double>* concentration;
        OstrelTable<double>* head;
        OstrelTable<double>* theta;
        /// Its soil nodes lie in a block of 3 x 3 x 3 from soil node `corner` (the block's first
        /// layer, row and column): those whose bits are set in `block`, bit 9 l + 3 r + c for the
        /// node l layers, r rows and c columns on, in ascending order. Their weights follow one
        /// another from firstWeight in matchWeights_. A node matched to nothing has corner -1
        /// and no weight; a tip has corner -2 and, as its three weights, its root's position.
        std::int32_t corner;
        std::uint32_t block, firstWeight;
        std::uint8_t weightCount;
        std::uint32_t waterStep, nutrientStep;  // of the bookings, in steps_
        Booking water, nutrient;
    };
    void initializeRoutineLayer();
    void registerNode(OstrelBase& node, Time t);
    OstrelBase& walkNode(const char* caller) const;
    /// The sink of the uptake `uptakeOf` over [t0, t1] per soil volume: each node's rate spread
    /// over its soil nodes by the weights, or with `conc` where there is solute.
    void fillSink(double t0, double t1, OstrelBase* RootNode::*uptakeOf,
                  std::uint32_t RootNode::*stepOf, Booking RootNode::*bookingOf,
                  const std::vector<double>* conc, const std::vector<double>& volume,
                  std::vector<double>& sink);
    /// The time table of that name below `parent`; none when missing, with the warning `missing`
    /// where that is given; another kind is the error `wrongKind`.
    static OstrelTable<double>* timeTable(OstrelBase& parent, const char* name, const char* missing,
                                          const char* wrongKind);
    /// The soil's values at a node: the mean of its soil nodes' by the match weights; c 0,
    /// h -1e8 cm and w 0 for a node matched to nothing.
    void rootSurfaceValues(const RootNode& node, Time t, const std::vector<double>& conc,
                           const std::vector<double>& head, const std::vector<double>& theta,
                           double& c, double& h, double& w);
    /// Gives every node that the soil has not seeded yet its tables' first entries: the soil's
    /// state at its birth (or now, for a node born already), in place of what they started with.
    void seedNewNodes(Time t, const std::vector<double>& conc, const std::vector<double>& head,
                      const std::vector<double>& theta);
    /// The block of a match, the soil nodes `indexes` in ascending order (see RootNode).
    void block(const std::vector<long>& indexes, std::int32_t& corner, std::uint32_t& bits) const;
    /// The stored match of a node, or for a tip its match now.
    void match(const RootNode& node, Time t, OstrelBase& tip, std::vector<long>& indexes,
               std::vector<double>& weights, double& sum);

    std::unique_ptr<zududer::RoutineLayer> layer_;
    std::unique_ptr<zududer::Sink> sink_;
    SparseSymmetricMatrix SSM_;
    std::vector<OstrelBase*> queue_;
    // Grown by half, not doubled (see registerNode), as are the weights below.
    std::vector<RootNode> nodes_;
    // The weights of all nodes' matches, one after another: a vector for each would cost more
    // than the few entries it holds.
    std::vector<double> matchWeights_;
    /// The steps booked so far, from number 1 on (see Booking).
    std::vector<Step> steps_{Step{-1, -1}};
    /// The soil node of each bit of a block, from its corner.
    std::array<long, 27> blockOffsets_{};
    std::size_t seeded_ = 0;  // nodes whose tables the soil has given their first entries
    std::string nutrient_;
    OstrelTable<double>* d90_ = nullptr;
    OstrelTable<double>* nonRooted_ = nullptr;
    OstrelTable<double>* nonRootedSolute_ = nullptr;
    OstrelTable<double>* leachingRisk_ = nullptr;
    double time_ = 0, dt_ = 0;
    std::vector<long> indexes_;
    std::vector<double> weights_;
    std::unique_ptr<std::multimap<Coordinate, OstrelBase*>> walk_;
    std::multimap<Coordinate, OstrelBase*>::const_iterator walkAt_;
    bool walkStarted_ = false;
    double walkTime_ = -1;  // day
};

/// The one coupling that runs the routine layer, or none.
extern Zududer* ZududerSimulator;

}  // namespace ostrel
