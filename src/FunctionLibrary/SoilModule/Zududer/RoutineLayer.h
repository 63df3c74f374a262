#pragma once

#include <array>
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "FunctionLibrary/SoilModule/Zududer/Solver.h"
#include "FunctionLibrary/SoilModule/kernels/BalanceWatch.h"
#include "FunctionLibrary/SoilModule/kernels/Mineralisation.h"
#include "FunctionLibrary/SoilModule/kernels/SoilGrid.h"
#include "FunctionLibrary/SoilModule/kernels/SoluteTransport.h"
#include "FunctionLibrary/SoilModule/kernels/WaterFlow.h"
#include "tools/OutputFile.h"

namespace ostrel {
class OstrelBase;
}

namespace ostrel::zududer {

/// Largest number of soil nodes the routine layer takes.
inline constexpr std::size_t nodeCapacity = 600000;

/// What the routine layer needs of the roots: sinks over a step and a place for the soil values
/// at the root surface. The coupling class gives the plants' uptake; tests give their own.
class RootCoupling {
public:
    virtual ~RootCoupling() = default;
    /// Water taken per cm3 of soil per day (1/day) between t0 and t1 on every node.
    virtual void setWaterSink(double t0, double t1, const std::vector<double>& volume,
                              std::vector<double>& sink) = 0;
    /// Solute taken per cm3 of soil per day (umol/cm3/day).
    virtual void setSoluteSink(double t0, double t1, const std::vector<double>& conc,
                               const std::vector<double>& volume, std::vector<double>& sink) = 0;
    /// Concentration, head and water content of every node at t, for the root surface.
    virtual void pushRootSurfaceValues(double t, const std::vector<double>& conc,
                                       const std::vector<double>& head,
                                       const std::vector<double>& theta) = 0;
    /// The balance indicators at a print time.
    virtual void setBalanceTables(double t, double d90, double nonRootedFraction,
                                  double nonRootedSolute, double leachingRisk) = 0;
};

/// The box of nodes and its cut into tetrahedra, boundary codes and the pot mask.
struct Grid {
    soil::SoilGrid mesh{soil::GridLayout{}};
    std::vector<std::int64_t> potmask;
    std::array<double, 4> swidth{};
    double vecube = 0;  // cm3 per cell
    int matchingMode = 1;
};

/// The water state, its matrix and the Picard counts.
struct Water {
    soil::WaterState w;
    RowPattern pattern;
    /// The system on the pattern, and its incomplete factor while a solve runs. Between the
    /// water's solves the solute step assembles its own system in a1 (see solute_transport).
    std::vector<double> a, a1;
    std::vector<double> x, product, storage;
    /// Boundary fluxes (cm3/day) the last solve of the step stood on; what the balances book.
    std::vector<double> solvedQ;
    Orthomin solver;
    std::uint64_t iter = 5, itcum = 0, maxit = 40;
    double vmeanr = 0, hmeanr = 0;
    static constexpr double tolth = 1e-4, tolh = 0.1;  // -, cm
};

/// Atmospheric boundary: inputs found once, and the values of the present update.
struct Boundary {
    OstrelBase* precipitation = nullptr;
    OstrelBase* interception = nullptr;
    OstrelBase* concentration = nullptr;
    OstrelBase* potentialEvaporation = nullptr;
    OstrelBase* evaporation = nullptr;
    OstrelBase* environmentEvaporation = nullptr;
    OstrelBase* residual = nullptr;
    OstrelBase* saturated = nullptr;
    OstrelBase* airDry = nullptr;
    OstrelBase* fieldCapacity = nullptr;
    OstrelBase* exponent = nullptr;
    OstrelBase* depth = nullptr;
    double rtop = 0, hcrita = -1e6, cprec = 0, cht = 0, crt = 0;  // cm/day, cm, umol/ml
    static constexpr double hcrits = 0, gwl0l = -300;             // cm
    std::unique_ptr<OutputFile> trace;                            // "test_THETA.txt"
};

/// The dissolved nutrient and its transport system.
struct Solute {
    std::string nutrient;
    std::vector<double> conc, qc;
    soil::SoluteSoil soil;
    soil::TransportSettings settings;
    soil::TransportCoefficients coeffs;
    double cumch0 = 0, cumch1 = 0, cumchr = 0;
    double peclet = 0, courant = 0, pecrmx = 0;
};

/// Sink terms of the step and the mineralisation that feeds the solute.
struct SinkTerms {
    // The roots' sinks (casink before the mineralisation joins csink) and the mineralisation's
    // rate of nitrogen, whose nitrate is worked out where it is needed.
    std::vector<double> sink, csink, casink, rndiss;
    soil::MineralisationState mineral;
    double cummineralisation = 0, ratemineralisation = 0;
};

/// The soil's clock and its print times.
struct Clock {
    double time = 0, t = 0, dt = 0.001;  // day
    double dtopt = 0.001, dtmin = 0.0002, dtold = 0.001, dtmaxc = 1e30;
    std::uint64_t tlevel = 1, plevel = 1;
    std::uint64_t stuckSteps = 0;  // steps in a row whose water flow did not converge at dtmin
    double tprint = 0, pdt = 0;
    bool printvtu = false, print = false;
};

/// Running balances and the text files.
struct Balance {
    std::array<double, 4> cumq{}, hmean{}, chemS{};
    double cumqrt = 0, cumqrr = 0, cumqvr = 0, wcumt = 0, wcuma = 0, ccumt = 0, ccuma = 0;
    double hmeant = 0, hmeang = 0, wvoli = 0, cvoli = 0;
    std::vector<double> watin, solin;
    std::unique_ptr<OutputFile> runInf, vMean, aLevel, hMean, cumQ, balance, solute, aConc;
    soil::BalanceWatch watch;
};

/// The routine-based soil: one layer of routines over its structs, started, stepped and closed
/// by `vuzi3z`. Inputs come from the model tree below `root`; the roots from `roots`.
class RoutineLayer {
public:
    RoutineLayer(OstrelBase& root, RootCoupling& roots);

    /// Mode 0 starts (files, grid, initial state, first outputs), 1 takes one step and advances
    /// time, 2 closes the files.
    void vuzi3z(double& time, double& dt, int mode);
    /// Closes every file without reporting; safe while a step is unwinding.
    void closeQuietly() noexcept;

    OstrelBase& root;
    RootCoupling& roots;
    Grid grid;
    Water water;
    Boundary boundary;
    Solute solute;
    SinkTerms sinks;
    Clock clock;
    Balance balance;
    bool open = false;
};

// The routines, over the structs.
void nodinfquorvel(Grid& g, Water& w, Solute& s);
/// The grid set-up of the coupling's second water path: the class-based mesh's extent (1 cm
/// beyond the box across and below), no node limit, and a round pot wherever one is named.
void node_in(Grid& g, Water& w, Solute& s);
void eleminquorvel(Grid& g);
void matinquorvel(const Grid& g, Water& w);
/// The layer's conductivity (cm/day) at head h; `replaceOnlyBelowZero` gives the coupling
/// class's twin, which keeps a Mualem term that rounds to exactly 0.
double fk(double h, const soil::VanGenuchtenParameters& p, bool replaceOnlyBelowZero = false);
/// Conductivity, capacity and water content of every node; `coupling` takes the coupling class's
/// conductivity twin.
void setmatd(Water& w, bool explicitMode, bool coupling = false);
void set_atmosphere(double t, const Grid& g, Water& w, Boundary& b, bool startUp);
double getscaling(const Boundary& b, double theta);
double getsoiltimestep(Clock& c, std::uint64_t iter, bool& wallIgnored);
/// The root sink of a step as volumes per node, its mean rate over the surface and the mean head.
void stepSinkTerms(const Grid& g, Water& w, const SinkTerms& s);
/// How the boundary codes switch: atmospheric nodes between flux and head, free drainage at the
/// start-of-step or the present conductivity, and the warnings of the two switches.
struct BoundarySwitch {
    bool explicitMode = false, atmospheric = true, freeDrainage = true, startConductivity = true;
    const char* tooDry = "";
    const char* saturated = "";
};
void switchBoundaries(const Grid& g, Water& w, const Boundary& b, const BoundarySwitch& how);
/// The Picard test of both water paths: no nodes, or every node within the tolerances.
bool picardDone(const Water& w);
/// A step that did not converge: a third as long while above the smallest step (true), else
/// finished explicitly from the start heads (false); each with its warning, which begins with
/// `who` (the water path's name).
bool shortenStep(Water& w, Clock& c, std::string_view who);
void watflow(Grid& g, Water& w, Boundary& b, Clock& c, const SinkTerms& s, OutputFile* runInfo);
void cheminquorvel(const Grid& g, Solute& s);
void chinit(const Grid& g, const Water& w, Solute& s, double dt);
/// One transport step, solved with BiCGSTAB. The system lies on the water's closed-up rows (the
/// pairs of a tetrahedron's corners and the diagonal, as the solute's entries are), its values in
/// `matrix`: the driver lends it the water's factor storage, idle between the water's solves.
void solute_transport(const Grid& g, const Water& w, const Boundary& b, const SinkTerms& k,
                      Solute& s, double dt, std::vector<double>& matrix);
/// Mode 0: the solute parameters and the start-up coefficients (cheminquorvel, chinit). Any
/// other mode: one transport step as solute_transport, on the water's row pattern solved with
/// incomplete LU and ORTHOMIN.
void solute(int mode, const Grid& g, const Water& w, const Boundary& b, const SinkTerms& k,
            Solute& s, double dt);
void mineralisationyang1994(const Grid& g, SinkTerms& s, double dt, const std::vector<double>& h);

}  // namespace ostrel::zududer
