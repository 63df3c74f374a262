// The driver of the routine layer: start-up, one step, close.
#include "FunctionLibrary/SoilModule/Zududer/RoutineLayer.h"

#include "FunctionLibrary/SoilModule/Zududer/TreeAccess.h"

#include <algorithm>
#include <cmath>
#include <exception>

#include "FunctionLibrary/SoilModule/SoilTree.h"
#include "FunctionLibrary/SoilModule/Zududer/Forwarders.h"
#include "FunctionLibrary/SoilModule/Zududer/LayerRoutines.h"
#include "FunctionLibrary/SoilModule/Zududer/Outputs.h"
#include "FunctionLibrary/SoilModule/kernels/Hydraulics.h"
#include "FunctionLibrary/SoilModule/kernels/SoilVTK.h"
#include "engine/Database.h"
#include "engine/OstrelBase.h"
#include "tools/Messages.h"
#include "tools/Text.h"

namespace ostrel::zududer {

using soil::required;

// Drives the soil simulation through one entry point: mode 0 starts it, mode 1 takes one step,
// mode 2 closes its files. The helpers here keep no state of their own; they pass the layer's
// structs to the water, solute, mineralisation and output routines. Within a step, data runs from
// the soil values at the roots to the roots' sinks, then to water flow, mineralisation and solute
// transport, and last to the balances and prints. Mode 0 must come first, because it sizes the
// sinks and the matrix, opens the files and sets the clock that mode 1 continues from.
RoutineLayer::RoutineLayer(OstrelBase& r, RootCoupling& c) : root(r), roots(c) {}

namespace {

double timeValue(const char* path) {
    double v = 0;
    getdatabypath_time(v, path, 0);
    return v;
}

bool exists(const char* path) {
    std::int64_t flag = 0;
    existingdatapath(flag, path, 0);
    return flag != 0;
}

// Writes one VTK data set from the present state, bracketed by open and close. It needs
// outvtk_construct to have run, which start-up does only when printvtu is set.
void outvtk_new(RoutineLayer& l, double t) {
    const auto& m = l.grid.mesh;
    const auto& w = l.water.w;
    const std::size_t n = m.numNodes;
    SoilVTK::open(t, static_cast<int>(m.layout.nx), static_cast<int>(m.layout.ny),
                  static_cast<int>(m.layout.nz), m.x.data(), m.y.data(), m.z.data());
    SoilVTK::addArray("hydraulic_head", w.hNew.data());
    SoilVTK::addArray("theta", w.thOld.data());
    SoilVTK::addArray("concentration", l.solute.conc.data());
    SoilVTK::addArray("soluteSink", l.sinks.casink.data());
    SoilVTK::addArray("waterSink", l.sinks.sink.data());
    SoilVTK::addArray("Q", w.Q.data());
    SoilVTK::addArray("potmask", l.grid.potmask.data());
    // One scratch array is refilled for each derived quantity, so addArray must be done with the
    // values by the time it returns.
    std::valarray<double> scratch(n);
    for (std::size_t i = 0; i < n; ++i) scratch[i] = w.soil(i).Ks;
    SoilVTK::addArray("SaturatedConductivity", scratch);
    for (std::size_t i = 0; i < n; ++i) scratch[i] = fk(w.hNew[i], w.soil(i));
    SoilVTK::addArray("Conductivity", scratch);
    OstrelBase& soilObject = required(l.root, "soil");
    // The temperature child is optional: without it the data set simply lacks that array. Grid y
    // and z are swapped in the coordinate, since the grid's z is vertical while the model tree's
    // vertical axis is y.
    if (OstrelBase* temperature = soilObject.getChildren().existing(Name("soilTemperature"))) {
        for (std::size_t i = 0; i < n; ++i)
            temperature->get(t, Coordinate(m.x[i], m.z[i], m.y[i], false), scratch[i]);
        SoilVTK::addArray("soilTemperature", scratch);
    }
    SoilVTK::close();
}

constexpr double nitrogenMolarMass = 14;  // g/mol: the mineralised nitrogen in moles of nitrate

void printProfiles(RoutineLayer& l) {
    const auto& w = l.water.w;
    std::vector<double> no3(l.solute.conc.size()), mineralised(l.sinks.rndiss.size());
    // Concentration is per cm3 of water, so the water content turns it into an amount per cm3 of
    // soil: 2 umol/cm3 at a water content of 0.3 gives 0.6.
    for (std::size_t i = 0; i < no3.size(); ++i) no3[i] = l.solute.conc[i] * w.thOld[i];
    for (std::size_t i = 0; i < mineralised.size(); ++i)
        mineralised[i] = l.sinks.rndiss[i] / nitrogenMolarMass;
    const double t = l.clock.t;
    cout(l, l.solute.conc, t, "conc ");
    cout(l, w.thOld, t, "theta");
    cout(l, no3, t, "no3  ");
    cout(l, mineralised, t, "miner");
    cout(l, l.sinks.casink, t, "cSink");
    cout(l, l.sinks.sink, t, "wSink ");
}

// Files not opened are null and skipped. The boundary's trace file is not in this list, though
// mode 2 closes it with the others.
void flushAll(Balance& b) {
    for (auto* f :
         {&b.runInf, &b.vMean, &b.aLevel, &b.solute, &b.hMean, &b.cumQ, &b.balance, &b.aConc})
        if (*f) (*f)->flush();
}

/// The buffer of each of the layer's text files: each is flushed at every step, which writes a
/// line or so to it, and a print time some profiles.
constexpr std::size_t stepFiles = 4 * 1024;  // bytes

void startUp(RoutineLayer& l, double& time, double& dt) {
    Balance& B = l.balance;
    B.vMean = std::make_unique<OutputFile>("v_Mean.out", "", stepFiles);
    B.aLevel = std::make_unique<OutputFile>("A_Level.out", "", stepFiles);
    B.hMean = std::make_unique<OutputFile>("h_Mean.out", "", stepFiles);
    B.cumQ = std::make_unique<OutputFile>("Cum_Q.out", "", stepFiles);
    B.balance = std::make_unique<OutputFile>("Balance.out", "", stepFiles);
    B.runInf = std::make_unique<OutputFile>("Run_Inf.out", "", stepFiles);
    // A fresh clock drops the print times, level counters and stuck-step count of any earlier run.
    l.clock = Clock{};
    // No water step has been solved yet, so this count stands in for the last iteration count that
    // the first getsoiltimestep below is given.
    l.water.iter = 5;
    l.water.itcum = 0;

    nodinfquorvel(l.grid, l.water, l.solute);
    eleminquorvel(l.grid);
    iadmake(l.grid.mesh, l.water.pattern);
    const std::size_t n = l.grid.mesh.numNodes;
    // The matrix holds one value per pattern entry, so iadmake must have built the pattern first.
    l.water.a.assign(l.water.pattern.values(), 0);
    l.water.product.assign(n, 0);
    l.water.storage.assign(n, 0);
    l.sinks.sink.assign(n, 0);
    l.sinks.csink.assign(n, 0);
    l.sinks.casink.assign(n, 0);
    l.sinks.rndiss.assign(n, 0);
    matinquorvel(l.grid, l.water);
    auto& w = l.water.w;
    setmatd(l.water, false);
    // There is no previous step, so the old water content and conductivity start as copies of what
    // setmatd has just worked out.
    w.thOld = w.thNew;
    w.conO = w.con;
    set_atmosphere(time, l.grid, l.water, l.boundary, true);

    Clock& c = l.clock;
    dt = 0.001;
    // The default interval and start time are read first; with VTU output on, each is replaced
    // only if the VTU section has its own entry.
    c.pdt = timeValue("simulationControls/outputParameters/defaults/timeInterval");
    c.tprint = timeValue("simulationControls/outputParameters/defaults/startTime");
    std::int8_t printvtu = 0;
    getdatabypath_logical(printvtu, "simulationControls/outputParameters/VTU/run", 0);
    c.printvtu = printvtu != 0;
    if (c.printvtu) {
        if (exists("simulationControls/outputParameters/VTU/timeInterval"))
            c.pdt = timeValue("simulationControls/outputParameters/VTU/timeInterval");
        if (exists("simulationControls/outputParameters/VTU/startTime"))
            c.tprint = timeValue("simulationControls/outputParameters/VTU/startTime");
    }
    // Written as a negated comparison so that NaN is refused too. An interval of 0 would keep the
    // loop that moves tprint forward in step from ever ending.
    if (!(c.pdt > 0) || !std::isfinite(c.pdt))
        msg::error("Zududer::vuzi3z: the output time interval must be positive");
    // With time 0, startTime 0 and an interval of 1, the first print time becomes 1; the start
    // state gets its own output below.
    if (!(c.tprint > time)) c.tprint += c.pdt;
    c.time = time;
    bool wallIgnored = false;
    dt = c.dt = getsoiltimestep(c, l.water.iter, wallIgnored);
    c.t = time + dt;

    betdis_c(l, 0, 0);  // warns in every run: the matching starts on an empty interval
    // The roots get the soil state at the start of the step before their uptake over it is asked
    // for; step keeps the same order.
    setrootsurfacevalues_c(l, time, l.solute.conc, w.hOld, w.thOld);
    betdis_c(l, time, c.t);

    solute(0, l.grid, l.water, l.boundary, l.sinks, l.solute, dt);
    // The transport's limit on the time step goes into the clock, where the next getsoiltimestep
    // call receives it.
    c.dtmaxc = l.solute.coeffs.dtMaxC;

    B.solute = std::make_unique<OutputFile>("Solute.out", "", stepFiles);
    B.aConc = std::make_unique<OutputFile>("aConc.out", "", stepFiles);
    solinf(l, 0, false, time, dt);
    *B.aConc << "average solute concentration (umol/cm3 soil water), water content (cm3/cm3), "
                "NO3 content (umol/cm3), Mineralization (umol/cm3), caSink (umol/cm3), "
                "wSink(cm3/cm3) per soil layer \n\n";
    if (c.printvtu) {
        outvtk_construct();
        outvtk_new(l, 0);
    }
    // Level 0 is the start state; plevel begins at 1, so the printed steps count on from there.
    subreg(l, 0, 0, w.thOld);
    // Set last, so a start-up that throws part way does not mark the layer as open.
    l.open = true;
}

/// A soil whose water flow converges at no step, not even the smallest, takes steps of dtmin or
/// less for ever, each solved explicitly: the run would not end in any useful time. Steps worth
/// this much time in a row end it.
constexpr double stuckTime = 0.1;  // day

void requireProgress(RoutineLayer& l) {
    Clock& c = l.clock;
    // The water flow answers more iterations than it allows only when it fell back on explicit
    // solving, which it does when even the smallest step did not converge.
    if (l.water.iter <= l.water.maxit) {
        // One converged step clears the count, so only an unbroken row of failures ends the run.
        c.stuckSteps = 0;
        return;
    }
    if (static_cast<double>(++c.stuckSteps) * c.dtmin < stuckTime) return;
    msg::error("Zududer::vuzi3z: the water flow has not converged for " +
               std::to_string(c.stuckSteps) + " steps in a row, even at the smallest step of " +
               convertToString(c.dtmin) + " day, at time " + convertToString(c.t) +
               ": the soil cannot go on with the parameters of environment/soil/water "
               "(residualWaterContent, saturatedWaterContent, vanGenuchten:alpha, "
               "vanGenuchten:n, saturatedConductivity)");
}

void step(RoutineLayer& l, double& time, double& dt) {
    Clock& c = l.clock;
    auto& w = l.water.w;
    c.time = time;
    setrootsurfacevalues_c(l, time, l.solute.conc, w.hOld, w.thOld);
    bool wallIgnored = false;
    c.dt = getsoiltimestep(c, l.water.iter, wallIgnored);
    c.t = time + c.dt;
    betdis_c(l, time, c.t);
    // A NaN or infinite sink is caught here, before it can spread through the water and solute
    // systems.
    soil::requireFinite(l.sinks.sink, "the water sink of the roots");
    soil::requireFinite(l.sinks.csink, "the solute sink of the roots");
    watflow(l.grid, l.water, l.boundary, c, l.sinks, l.balance.runInf.get());
    requireProgress(l);
    // The water step may have shortened the step: whether it ends on a print time is known now.
    c.print = 0.001 * c.dt > std::abs(c.tprint - c.t);

    mineralisationyang1994(l.grid, l.sinks, c.dt, w.hOld);
    double largest = -INFINITY;
    // Mineralisation is negative in rndiss, so a positive entry at a single node is enough to stop
    // the run. With no nodes, largest stays at minus infinity and passes.
    for (double r : l.sinks.rndiss)
        if (!std::isnan(r)) largest = std::max(largest, r);
    if (largest > 0)
        msg::error(
            "Zududer::vuzi3z: yang`s model calculated net immobilization instead of "
            "mineralisation, but vuzi3z can not handle that.");
    auto& k = l.sinks;
    // Copied before mineralisation is added, so that casink keeps the roots' uptake alone for the
    // profiles and the VTK output.
    k.casink = k.csink;
    k.ratemineralisation = 0;
    for (std::size_t i = 0; i < k.rndiss.size(); ++i) {
        // A negative rate lowers the sink and so feeds the solute: -2.8 / 14 = -0.2 turns a root
        // sink of 0.5 into 0.3. This has to happen before solute_transport reads csink.
        k.csink[i] += k.rndiss[i] / nitrogenMolarMass;
        k.ratemineralisation += k.rndiss[i];
    }
    k.cummineralisation += k.ratemineralisation * c.dt;

    solute_transport(l.grid, l.water, l.boundary, l.sinks, l.solute, c.dt, l.water.a1);
    c.dtmaxc = l.solute.coeffs.dtMaxC;
    tlinf(l, c.print);
    solinf(l, 1, c.print, c.t, c.dt);
    if (c.print) {
        if (c.printvtu) outvtk_new(l, c.t);
        subreg(l, c.t, c.plevel, w.thNew);
        printProfiles(l);
        alinf(l);
        ++c.plevel;
        c.tprint += c.pdt;
    }
    // A print time that a step passed without ending on it is not waited for.
    while (c.tprint < c.t - 0.001 * c.dt) c.tprint += c.pdt;
    // The roots get the state at the end of the step, so what they do before the next call rests
    // on the new heads and concentrations.
    setrootsurfacevalues_c(l, c.t, l.solute.conc, w.hNew, w.thNew);
    time = c.t;
    c.time = c.t;
    // Hands back the step actually taken, which watflow may have made shorter than the one first
    // chosen.
    dt = c.dt;
    ++c.tlevel;
    c.dtold = c.dt;
    flushAll(l.balance);
}

}  // namespace

void RoutineLayer::vuzi3z(double& time, double& dt, int mode) {
    switch (mode) {
        case 0:
            startUp(*this, time, dt);
            return;
        case 1:
            step(*this, time, dt);
            return;
        case 2: {
            // Cleared before any file is touched, so the layer no longer counts as open even if
            // closing fails.
            open = false;
            // Every file is closed even when one fails; the first failure is reported after.
            std::exception_ptr failure;
            try {
                if (clock.printvtu) outvtk_destruct();
            } catch (...) {
                failure = std::current_exception();
            }
            Balance& b = balance;
            for (auto* f : {&b.runInf, &b.vMean, &b.aLevel, &b.solute, &b.hMean, &b.cumQ,
                            &b.balance, &b.aConc, &boundary.trace}) {
                try {
                    // A file is null if start-up never reached it, so closing also works after a
                    // partial start.
                    if (*f) (*f)->close();
                } catch (...) {
                    if (!failure) failure = std::current_exception();
                }
            }
            if (failure) std::rethrow_exception(failure);
            return;
        }
        default:
            msg::error("Error in calling vuzi3z. Unknown mode");
    }
}

void RoutineLayer::closeQuietly() noexcept {
    try {
        // The clock's own fields only fill the reference parameters; mode 2 neither reads nor
        // changes them. Nothing may escape the catch, because an exception leaving a noexcept
        // function ends the program.
        vuzi3z(clock.time, clock.dt, 2);
    } catch (...) {
        // Closing during unwinding: a file that cannot be finished is left as it is.
    }
    open = false;
}

}  // namespace ostrel::zududer
