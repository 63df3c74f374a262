/*
 * Advances soil water, nitrogen release and solute by one shared time step per evaluation. The
 * step rule proposes a length, the water flow solves it and may shorten it, the heads at its start
 * drive the mineralisation, and the resulting rate becomes the sink with which the solute is then
 * moved. That order matters, because the solute works on the water state and step length that the
 * water flow has settled on. Water and solute refer to one mesh, and the field files and balance
 * records follow one common print clock.
 */
#include <algorithm>
#include <memory>
#include <string>
#include <vector>

#include "FunctionLibrary/SoilModule/Mesh.h"
#include "FunctionLibrary/SoilModule/SoilTree.h"
#include "FunctionLibrary/SoilModule/Solute.h"
#include "FunctionLibrary/SoilModule/Watflow.h"
#include "FunctionLibrary/SoilModule/kernels/Mineralisation.h"
#include "FunctionLibrary/SoilModule/kernels/SoilVTK.h"
#include "FunctionLibrary/SoilModule/kernels/StepRule.h"
#include "engine/BaseClasses.h"
#include "engine/OstrelDynamic.h"
#include "engine/OstrelTimeDriven.h"
#include "tools/Messages.h"

namespace ostrel {
namespace {

using soil::readField;
using soil::required;

/// Net mineralisation of soil organic nitrogen (Yang 1994) on the soil mesh, parameters from
/// "environment/soil/organic".
class Mineralization {
public:
    explicit Mineralization(OstrelBase& any, const soil::SoilGrid& g) {
        const std::string base = "environment/soil/organic/";
        // This rate is read on the full grid first, because the search for active nodes works on
        // the state that holds it; the count found there then sizes the remaining inputs. Taking
        // the first s.active coordinates relies on the active nodes standing at the front of the
        // node order.
        readField(required(any, base + "initialRelativeMineralisationRate"), g.x, g.y, g.z, s.k);
        soil::findActiveNodes(s);
        const std::vector<double> x(g.x.begin(), g.x.begin() + static_cast<long>(s.active));
        const std::vector<double> y(g.y.begin(), g.y.begin() + static_cast<long>(s.active));
        const std::vector<double> z(g.z.begin(), g.z.begin() + static_cast<long>(s.active));
        std::vector<double> carbon, density, cn;
        readField(required(any, base + "carbonContent"), x, y, z, carbon);
        readField(required(any, "environment/soil/bulkDensity"), x, y, z, density);
        readField(required(any, base + "CNratio"), x, y, z, cn);
        readField(required(any, base + "speedOfAging"), x, y, z, s.m);
        s.Corg.resize(s.active);
        s.Norg.resize(s.active);
        s.moisture.assign(s.active, 0);
        for (std::size_t i = 0; i < s.active; ++i) {
            // With density 1.5, carbon 0.02 and a C/N ratio of 10 this gives 30000 for carbon and
            // 3000 for nitrogen.
            s.Corg[i] = density[i] * 1e6 * carbon[i];
            s.Norg[i] = s.Corg[i] / cn[i];
        }
        s.a = required(any, base + "assimilationEfficiencyMicrobes").valueAt(0);
        s.cnm = required(any, base + "CNRatioMicrobes").valueAt(0);
        // Days become years here: an offset of 730 starts both clocks at 2.
        s.tCum = s.tPrev = required(any, base + "timeOffset").valueAt(0) / 365;
    }
    void mineralisationYang1994(double dt, double factor, const std::vector<double>& h,
                                std::vector<double>& rate) {
        soil::mineralise(s, dt, factor, h, rate);
    }

private:
    soil::MineralisationState s;
};

/// The class-based soil model: water flow, nitrogen mineralisation and solute transport on one
/// mesh, one soil step per evaluation whatever the time asked for (deliberate: the wall time
/// keeps a step inside the framework's), with field files and the balance at
/// its print times. Its rate is 0; it takes no root sinks.
class Vuzi3z final : public DerivativeBase {
public:
    explicit Vuzi3z(OstrelDynamic* owner)
        : DerivativeBase(owner),
          mesh_(*owner),
          water_(owner, mesh_),
          solute_(owner, mesh_, water_),
          mineralization_(*owner, mesh_.grid) {
        printInterval_ = constant("simulationControls/outputParameters/defaults/timeInterval");
        nextPrint_ = constant("simulationControls/outputParameters/defaults/startTime");
        required(*owner, "simulationControls/outputParameters/VTU/run").get(vtu_);
        if (vtu_) {
            // The VTU settings, when given, also move the balance records, since both outputs
            // share these two variables.
            if (OstrelBase* o =
                    soil::optional(*owner, "simulationControls/outputParameters/VTU/timeInterval"))
                o->get(printInterval_);
            if (OstrelBase* o =
                    soil::optional(*owner, "simulationControls/outputParameters/VTU/startTime"))
                o->get(nextPrint_);
        }
        // The negated comparison rejects NaN along with zero and negative intervals.
        if (!(printInterval_ > 0)) msg::error("Vuzi3z: the print interval must be positive");
        // Time 0 is written at the end of this constructor, so a start time of 0 with an interval
        // of 1 puts the next print at 1.
        if (!(nextPrint_ > 0)) nextPrint_ += printInterval_;
        dt_ = getSoilTimeStep();
        const std::size_t n = mesh_.grid.numNodes;
        soluteSink_.assign(n, 0);
        rate_.assign(n, 0);
        heads_.assign(n, 0);
        temperature_ = owner ? soil::optional(*owner, "soil/soilTemperature") : nullptr;
        if (vtu_) {
            // The collection is opened before its first entry. The sink vector and the temperature
            // input must be set by now, because outvtk_new reads them.
            SoilVTK::openPVD();
            outvtk_new(0);
        }
        solute_.time = 0;
        solute_.write_balance_out(outputs_++);
    }
    ~Vuzi3z() override {
        // Normally closed at the end of the run; the collection is well-formed at every entry.
        if (vtu_) SoilVTK::closePVD();
    }

    void calculate(Time, double& rate) override {
        rate = 0;
        // The rule reads t_ as the time already reached, so the length has to be chosen before t_
        // moves on.
        dt_ = getSoilTimeStep();
        t_ = tOld_ + dt_;
        // t_, dt_ and dtOpt_ go in by reference and come back smaller when the iteration fails: a
        // step of 0.003 from time 1 may return as 0.001 with t_ at 1.001. Everything below must
        // use the returned values.
        water_.calculate(iterCum_, maxIt_, t_, dt_, dtMin_, dtOpt_, dtOld_, tOld_, step_);
        iterationCount_ = water_.iterationCount;
        // These are the heads at the start of the step, the ones a failed iteration falls back to,
        // so mineralisation lags the water by one step.
        heads_ = water_.w.hOld;
        mineralization_.mineralisationYang1994(dt_, 1, heads_, rate_);
        // A positive sink removes solute, so one node with a positive rate is enough to trigger
        // the error.
        if (*std::max_element(rate_.begin(), rate_.end()) > 0)
            msg::error(
                "vuzi3z: yang`s model calculated net immobilization instead of "
                "mineralisation, but vuzi3z can not handle that.");
        soluteSink_ = solute_.sink;
        // This step's mineralisation, not a running sum of all steps: a constant rate gives a
        // constant source.
        for (std::size_t i = 0; i < rate_.size(); ++i) solute_.sink[i] = rate_[i] / 14;
        solute_.calculate(dt_);
        solute_.time = t_;
        // The tolerance scales with the step: 0.00001 day for a step of 0.01. If the water flow
        // shortened the step, t_ falls short of the print time; nextPrint_ then stays put and the
        // step rule gets the same print time again.
        if (std::abs(nextPrint_ - t_) < 0.001 * dt_) {
            if (vtu_) outvtk_new(t_);
            solute_.write_balance_out(outputs_++);
            nextPrint_ += printInterval_;
        }
        // These hold the finished step for the next call, so they change only after water, solute
        // and output are done with them.
        ++step_;
        tOld_ = t_;
        dtOld_ = dt_;
    }
    std::string getName() const override { return "Vuzi3z"; }

    /// The step rule for the step from t_ (it updates dtOpt_).
    double getSoilTimeStep() {
        bool wallIgnored = false;
        double target = t_;
        {
            // The target is worked out on a copy, so that dtOpt_ is adjusted once per call, by
            // soilTimeStep below, and not twice.
            double dtOpt = dtOpt_;
            target = soil::stepTarget(dtOpt, dtMin_, iterationCount_, nextPrint_, t_, dtMaxC_);
        }
        // The wall time is looked up for the time the step would reach, which is why the target is
        // needed first.
        const double wall = OstrelTimeDriven::getWallTime(target);
        const double dt = soil::soilTimeStep(
            {dtOpt_, dtMin_, iterationCount_, nextPrint_, t_, dtMaxC_, wall}, wallIgnored);
        if (wallIgnored)
            msg::warning(
                "Vuzi3z::getSoilTimeStep:: wall time before lastTime, this is bad - "
                "ignoring wall time.",
                0);
        return dt;
    }

private:
    double constant(const char* path) {
        double v = 0;
        required(*owner_, path).get(v);
        return v;
    }
    void outvtk_new(double t) {
        const auto& g = mesh_.grid;
        const std::size_t n = g.numNodes;
        SoilVTK::open(t, static_cast<int>(g.layout.nx), static_cast<int>(g.layout.ny),
                      static_cast<int>(g.layout.nz), g.x.data(), g.y.data(), g.z.data());
        SoilVTK::addArray("hydraulic_head", water_.w.hNew.data());
        SoilVTK::addArray("theta", water_.w.thNew.data());
        SoilVTK::addArray("concentration", solute_.conc.data());
        SoilVTK::addArray("soluteSink", soluteSink_.data());
        SoilVTK::addArray("waterSink", water_.waterSink.data());
        SoilVTK::addArray("Q", water_.w.Q.data());
        SoilVTK::addArray("potmask", std::valarray<int>(mesh_.potmask.data(), n));
        SoilVTK::addArray("SaturatedConductivity", water_.Ks.data());
        // Conductivity is evaluated afresh from hNew, so that this field belongs to the same heads
        // as the hydraulic_head array.
        std::vector<double> k(n);
        for (std::size_t i = 0; i < n; ++i)
            k[i] = soil::conductivity(water_.w.hNew[i], water_.w.soil(i));
        SoilVTK::addArray("Conductivity", k.data());
        if (temperature_) {
            std::vector<double> temperature(n);
            // Coordinate receives the mesh z second and the mesh y third; plain x, y, z order
            // would sample the wrong place.
            for (std::size_t i = 0; i < n; ++i)
                temperature_->get(t, Coordinate(g.x[i], g.z[i], g.y[i], false), temperature[i]);
            SoilVTK::addArray("soilTemperature", temperature.data());
        }
        SoilVTK::close();
    }

    // Declaration order is construction order. The water flow keeps a reference to mesh_, and the
    // solute refers to both mesh_ and water_, so these must be built earlier and destroyed later
    // than their users.
    Mesh mesh_;
    Watflow water_;
    Solute solute_;
    Mineralization mineralization_;
    // The iteration count of 5 serves until the first water step has run, because the constructor
    // already asks the step rule for a length.
    std::uint64_t iterCum_ = 0, iterationCount_ = 5, step_ = 1, outputs_ = 0;
    double dt_ = 0.001, dtMaxC_ = 1e30, dtMin_ = 0.0002, dtOpt_ = 0.001, dtOld_ = 0.001;
    double tOld_ = 0, t_ = 0;
    std::uint64_t maxIt_ = 40;
    double nextPrint_ = 0, printInterval_ = 0;
    bool vtu_ = false;
    OstrelBase* temperature_ = nullptr;
    std::vector<double> soluteSink_, rate_, heads_;
};

const AutoRegister registered{{"Vuzi3z", newInstantiation<Vuzi3z>}};

}  // namespace
}  // namespace ostrel
