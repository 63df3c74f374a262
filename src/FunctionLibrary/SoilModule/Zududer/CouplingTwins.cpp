// The coupling class's own names for routines of the soil layer. A run reaches the routines
// through the driver; these give the same results by calling them.
#include <algorithm>

#include "FunctionLibrary/SoilModule/Zududer/SoluteRoutines.h"
#include "FunctionLibrary/SoilModule/Zududer/Zududer.h"
#include "engine/OstrelTable.h"
#include "tools/Messages.h"

namespace ostrel {

namespace {

/// The layer of a coupling that has started it; asking one that has not is an error.
zududer::RoutineLayer& started(zududer::RoutineLayer* l) {
    // The dereference below relies on msg::error not returning when l is null.
    if (!l) msg::error("Zududer: programming error: grid not instantiated yet");
    return *l;
}

}  // namespace

void Zududer::velocities(const zududer::Grid& g, const std::vector<double>& h,
                         const std::vector<double>& K, soil::TransportCoefficients& c) {
    zududer::veloc(g, h, K, c);
}

void Zududer::dispersion_coeff(const std::vector<double>& theta, const std::vector<double>& thetaS,
                               const soil::SoluteSoil& soil, double dt,
                               const soil::TransportSettings& s, soil::TransportCoefficients& c) {
    zududer::disper(theta, thetaS, soil, dt, s, c);
}

void Zududer::peclet_courant(const zududer::Grid& g, const std::vector<double>& theta,
                             const soil::SoluteSoil& soil, double dt,
                             const soil::TransportSettings& s, soil::TransportCoefficients& c) {
    zududer::pecour(g, theta, soil, dt, s, c);
}

void Zududer::upstream_weighing_factors(const zududer::Grid& g, soil::TransportCoefficients& c) {
    zududer::wefact(g, c);
}

// Reads the grid and water state and works on the solute alone; solute_transport(0) calls it right
// after setchem.
void Zududer::ch_init(const zududer::Grid& g, const zududer::Water& w, zududer::Solute& s,
                      double dt) {
    zududer::chinit(g, w, s, dt);
}

void Zududer::setchem(const zududer::Grid& g, zududer::Solute& s) { zududer::cheminquorvel(g, s); }

void Zududer::cbound_condition(const zududer::Grid& g, const zududer::Water& w,
                               const zududer::Boundary& b, zududer::Solute& s,
                               zududer::SoluteBoundaryTerms& out) {
    zududer::c_bound(g, w, b, s, out);
}

// Clears the values but keeps the length, so positions worked out for this matrix stay valid.
void Zududer::reset_sparse(std::vector<double>& matrix) {
    std::fill(matrix.begin(), matrix.end(), 0.0);
}

// Mode 0 prepares the solute state and leaves without a step; any other mode runs one transport
// step over the layer's current dt.
void Zududer::solute_transport(int mode) {
    zududer::RoutineLayer& l = started(layer_.get());
    if (mode == 0) {
        // setchem goes first because it replaces the settings and soil parameters of the Solute
        // that ch_init then receives.
        setchem(l.grid, l.solute);
        ch_init(l.grid, l.water, l.solute, l.clock.dt);
        return;
    }
    zududer::solute_transport(l.grid, l.water, l.boundary, l.sinks, l.solute, l.clock.dt,
                              l.water.a1);
}

// The true selects the start-up way of reading: inputs come from the pointers held in the
// Boundary, evaporation is scaled by the old water content, and no trace is written.
void Zududer::set_atmosphere(double t) {
    zududer::RoutineLayer& l = started(layer_.get());
    zududer::set_atmosphere(t, l.grid, l.water, l.boundary, true);
}

double Zududer::getscaling(double theta) const {
    return zududer::getscaling(started(layer_.get()).boundary, theta);
}

// The count changes sign type on the way: an iter of -1 arrives as 4294967295. The flag
// wallIgnored only satisfies the routine's signature, and its result is dropped here.
double Zududer::getSoilTimeStep(std::int32_t iter) {
    bool wallIgnored = false;
    // The count is read as the layer stores it: its low 32 bits.
    return zududer::getsoiltimestep(started(layer_.get()).clock, static_cast<std::uint32_t>(iter),
                                    wallIgnored);
}

// The true makes the conductivity replace the Mualem term only where it is negative. A term of
// exactly 0 therefore stays 0, and the node gets the floor of 1e-37 cm/day.
void Zududer::set_material_d(bool explicitMode) {
    zududer::setmatd(started(layer_.get()).water, explicitMode, true);
}

// The value goes to the table held in d90_. Without a table it is dropped with no message, as in
// the three setters below.
void Zududer::setD95Solute(double t, double value) {
    if (d90_) d90_->set(t, value);
}
void Zududer::setnumberofnonrootedfemnodes(double t, double value) {
    if (nonRooted_) nonRooted_->set(t, value);
}
void Zududer::setsolinnonrootedfemnodes(double t, double value) {
    if (nonRootedSolute_) nonRootedSolute_->set(t, value);
}
void Zududer::setleachingrisk(double t, double value) {
    if (leachingRisk_) leachingRisk_->set(t, value);
}

}  // namespace ostrel
