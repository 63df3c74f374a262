/*
 * Lets plain routines with by-reference arguments act on the one running coupling. Most calls go
 * through running(), which stops with an error unless a coupling exists and has built its layer,
 * and then pass the layer's structs to the overload that does the work or call the coupling's own
 * method. Along the way, flags change between bool and 8-bit integers, node numbers shift to start
 * at 1, and grid axes are exchanged for plant axes. The only state used is the global coupling and
 * what it owns.
 */
#include "FunctionLibrary/SoilModule/Zududer/Forwarders.h"

#include "FunctionLibrary/SoilModule/Zududer/WaterPorts.h"
#include "FunctionLibrary/SoilModule/Zududer/Zududer.h"
#include "tools/Coordinates.h"
#include "tools/Messages.h"
#include "tools/Text.h"

namespace ostrel::zududer {

namespace {
// Both tests are needed: the coupling can exist before its layer does, and callers dereference the
// layer without a further check.
Zududer& running() {
    if (!ZududerSimulator || !ZududerSimulator->layer())
        msg::error("Zududer: programming error: grid not instantiated yet");
    return *ZududerSimulator;
}
}  // namespace

RoutineLayer& runningLayer() { return *running().layer(); }

// Unlike running(), this gives null instead of an error when no coupling exists, so callers must
// test the result.
Sink* Sink::getSinkPointer() {
    return ZududerSimulator ? ZududerSimulator->existingSink() : nullptr;
}

void betdis_c(RoutineLayer& l, double t0, double t1) {
    // Written as a negation so that a NaN time also ends here and leaves both sinks unchanged.
    if (!(t1 > t0)) {
        msg::warning("Betdis_C:: not setting sink at time t=" + convertToString(t0), 0);
        return;
    }
    const auto& volume = l.grid.mesh.nodeVolume;
    l.roots.setWaterSink(t0, t1, volume, l.sinks.sink);
    // Both sinks are spread over the same node volumes; the solute sink also takes the current
    // concentrations.
    l.roots.setSoluteSink(t0, t1, l.solute.conc, volume, l.sinks.csink);
}

void setrootsurfacevalues_c(RoutineLayer& l, double t, const std::vector<double>& conc,
                            const std::vector<double>& head, const std::vector<double>& theta) {
    l.roots.pushRootSurfaceValues(t, conc, head, theta);
}

void set_ssm_entry(const std::int64_t& i, const std::int64_t& j, const double& value) {
    // The test must come before the casts, because -1 as an unsigned index would become a huge
    // number.
    if (i < 0 || j < 0) msg::error("set_ssm_entry: a matrix index below 0");
    set_ssm_entry(running().ssm(), static_cast<std::size_t>(i), static_cast<std::size_t>(j), value);
}

void new_watflow(const std::int32_t& mode) {
    Zududer& z = running();
    RoutineLayer& l = *z.layer();
    new_watflow(mode, l.grid, l.water, z.ssm(), l.boundary, l.clock, l.sinks);
}

void mat_in() {
    RoutineLayer& l = runningLayer();
    mat_in(l.grid, l.water);
}

// This replaces the running layer's grid and its whole water state, so values computed on the
// earlier grid are lost.
void node_in() {
    RoutineLayer& l = runningLayer();
    node_in(l.grid, l.water, l.solute);
}

// x is both input and output: its content on entry is the start value, and it holds the solution
// afterwards.
void create_and_solve_csr_matrix(std::vector<double>& x, const std::vector<double>& b) {
    RoutineLayer& l = runningLayer();
    create_and_solve_csr_matrix(l.water.pattern, l.water.a, x, b);
}

void betdis_c(const double& t0, const double& t1) {
    running().sink();  // the matching exists from the first call on
    betdis_c(runningLayer(), t0, t1);
}

void setrootsurfacevalues_c(const double& t, const std::vector<double>& conc,
                            const std::vector<double>& head, const std::vector<double>& theta) {
    setrootsurfacevalues_c(runningLayer(), t, conc, head, theta);
}

void matchnodes(const double& x, const double& y, const double& z, std::int32_t& count,
                std::vector<long>& indexes, std::vector<double>& weights, double& sum,
                std::int8_t& outside) {
    // The grid's y is the plant's horizontal z, its z the plant's vertical y.
    running().sink().matchNodes(Coordinate(x, z, y, false), indexes, weights, sum);
    // matchNodes marks a failed match with -1 in the first entry. That has to be read before the
    // numbers are shifted, since the shift would turn it into 0.
    outside = indexes[0] == -1 ? 1 : 0;
    if (outside) {
        count = 0;
        indexes.clear();
        weights.clear();
        sum = 0;
        return;
    }
    // The sink counts nodes from 0 and the callers count from 1, so nodes 0 and 5 leave as 1 and
    // 6. The weights keep their order.
    for (long& i : indexes) ++i;
    count = static_cast<std::int32_t>(indexes.size());
}

void set_atmosphere(const double& t) { running().set_atmosphere(t); }
void getscaling(const double& theta, double& scaling) { scaling = running().getscaling(theta); }
void set_material_d(const std::int8_t& explicitMode) {
    running().set_material_d(explicitMode != 0);
}
void solute_transport(const std::int32_t& mode) { running().solute_transport(mode); }

void setd95solute(const double& t, const double& value) { running().setD95Solute(t, value); }
void setnumberofnonrootedfemnodes(const double& t, const double& value) {
    running().setnumberofnonrootedfemnodes(t, value);
}
void setsolinnonrootedfemnodes(const double& t, const double& value) {
    running().setsolinnonrootedfemnodes(t, value);
}
void setleachingrisk(const double& t, const double& value) { running().setleachingrisk(t, value); }

// The local bool is needed because the walk takes a bool by reference and done is an 8-bit
// integer. At the end of the walk x, y and z keep what the caller passed in.
void getrootsegments(const double& t, double& x, double& y, double& z, std::int8_t& done) {
    bool ended = false;
    running().getrootsegments(t, x, y, z, ended);
    done = ended ? 1 : 0;
}
void getrootsegmentwateruptake(const double& t, const double&, double& uptake, double& tension) {
    running().getRootSegmentWaterUptake(t, uptake, tension);
}
void getrootsegmentnutrientuptake(const double& t0, const double& t1, double& uptake,
                                  double& cmin) {
    running().getRootSegmentNutrientUptake(t0, t1, uptake, cmin);
}
void setrootsurfacehydraulichead(const double& t, const double& h) {
    running().setRootSurfaceHydraulicHead(t, h);
}
void setrootsurfacevolumetricwatercontent(const double& t, const double& theta) {
    running().setRootSurfaceVolumetricWaterContent(t, theta);
}
void setrootsurfaceconcentration(const double& t, const double& c) {
    running().setRootSurfaceConcentration(t, c);
}

}  // namespace ostrel::zududer
