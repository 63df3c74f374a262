// Nutrient uptake of a root segment by the Barber-Cushman model, stepped explicitly.
//
// The model function "barber_cushman_1981_nutrient_uptake_explicit" only marks its owner; the
// integration method "BarberCushmanSolver" does the work. It keeps the profile of k compartments
// of the soil cylinder (see BarberCushman.h), advances it by one embedded Cash-Karp 5(4) step
// with error control per call, and books the uptake of the new profile: the root surface's
// Michaelis-Menten uptake plus that of the root hairs, with a closed outer boundary.

#include <algorithm>
#include <cmath>
#include <vector>

#include "FunctionLibrary/Nutrients/BarberCushman.h"
#include "FunctionLibrary/Nutrients/ExplicitStep.h"
#include "FunctionLibrary/TotalBase.h"
#include "engine/BaseClasses.h"
#include "engine/IntegrationBase.h"
#include "engine/OstrelTimeDriven.h"
#include "tools/Messages.h"
#include "tools/ProcessState.h"

namespace ostrel {
namespace {

using namespace barberCushman;

/// The explicit model's own water content, fixed by its first set-up in the process.
struct ExplicitModelState {
    double theta = -1;
};
ProcessState<ExplicitModelState> explicitModel;

constexpr double tolerance = 1e-4;  // relative error of a step
constexpr bool automaticStartStep = true;

/// Marks its owner for the solver below, which never calls it.
class BarberCushman1981Explicit final : public TotalBaseLabeled {
public:
    using TotalBaseLabeled::TotalBaseLabeled;
    void calculate(Time, double&) override {}
    std::string getName() const override { return "barber_cushman_1981_nutrient_uptake_explicit"; }
};

class BarberCushmanSolver final : public IntegrationBase {
public:
    std::string getName() const override { return "BarberCushmanSolver"; }

    using IntegrationBase::integrate;
    using IntegrationBase::predict;
    using IntegrationBase::predictRate;

    void predict(Time, State&) override { refusePrediction(); }
    void predictRate(Time, State&) override { refusePrediction(); }

    void getTimeStepInfo(Time& start, Time& end) const override {
        start = stepStart_;
        end = stepEnd_;
    }

    void timeStep(Time t, Time& next, Time& dt, double speed) override {
        dt = owner_->preferedTimeStep();
        if (speed > 0) dt = defaultSpatialIntegrationLength() / speed;
        dt = std::max(dt, owner_->minTimeStep());
        dt = std::min(dt, owner_->maxTimeStep());
        requireUsableStep(dt);
        next = t + dt;
        const Time grid = std::floor((next + timeTolerance) / timeGrid) * timeGrid;
        if (grid - t > timeTolerance) {
            next = grid;
            dt = grid - t;
        }
    }

    void integrate(History<StateRate>& history, DerivativeBase&) override {
        if (firstCall_) {
            cylinder_ = setUp(*owner_, explicitModel->theta, Grid::compartments);
            if (profile_.size() != cylinder_.n) profile_.assign(cylinder_.n, cylinder_.ci);
        }
        Cylinder& c = cylinder_;
        const Time last = history.newestTime();
        const std::size_t n = limitByRootDensity(c, Grid::compartments);
        const double rc = currentRootRadius(c, last);
        if (c.cmin >= c.ci || rc > 2 * c.r0) return zeroStep(history, rc);
        if (n <= 3) {
            warnSevereCompetition(*owner_);
            return zeroStep(history, rc);
        }
        const StepInputs in = readStepInputs(c, last);
        const double length = c.segmentLength ? c.segmentLength->valueAt(last) : 1;

        // All reads of the tree are done: the shared system is ours until the end.
        ExplicitSystem& system = explicitSystem(n);
        buildSystem(c, in, n, system);
        const std::span<double> y(profile_.data(), n);
        const Time h = advance(system, last, y);
        const double rate = bookedRate(system, in, y) * length;
        append(history, last + h, rate);
        stepStart_ = -1;
        stepEnd_ = -1;
    }

private:
    [[noreturn]] static void refusePrediction() {
        msg::error(
            "BarberCushmanSolver: Predicting requested but no code for a prediction implemented");
    }

    /// One accepted step from `last`; returns its length.
    Time advance(ExplicitSystem& system, Time last, std::span<double> y) {
        Time& preferred = owner_->preferedTimeStep();
        const Time tmax = owner_->maxTimeStep();
        const Time tmin = owner_->minTimeStep();
        Time h = preferred;
        if (firstCall_) {
            if (automaticStartStep) {
                h = startStep(system, y, tmax);
                preferred = h;
            }
            nextStep_ = preferred;
        }
        firstCall_ = false;
        stepStart_ = last;
        stepEnd_ = last + h;
        timeStep(last, stepEnd_, h, 0);
        double growthLimit = 2;
        const std::span<double> z5(system.z5.data(), y.size());
        while (true) {
            const double e = cashKarpStep(system, h, y, z5);
            if (std::isnan(e)) {
                msg::error(
                    "BarberCushmanSolver: the error estimate of a step is not a number for " +
                    owner_->getPath());
            }
            if (e <= tolerance) {
                if (h + timeTolerance > preferred) {
                    const double grow = 1 + 0.9 * (std::pow(tolerance / e, 0.2) - 1);
                    nextStep_ = std::min(tmax, h * std::min(growthLimit, grow));
                }
                break;
            }
            if (h < tmin + timeTolerance) {
                msg::warning(
                    "BarberCushmanExplicit: using miniminum timestep and not meeting tolerance "
                    "criteria. Results might be instable");
                break;
            }
            h = std::max(h * std::max(0.2, 0.9 * std::pow(tolerance / e, 0.25)), tmin);
            nextStep_ = h;
            msg::warning("BarberCushmanExplicit: retrying with a smaller timestep");
            growthLimit = 1;
        }
        std::copy(z5.begin(), z5.begin() + static_cast<std::ptrdiff_t>(y.size()), y.begin());
        preferred = nextStep_;
        if (std::abs(nextStep_ * system.wmax / cylinder_.dr) > 1) {
            msg::warning(
                "BarberCushmanExplicit: CFL criterion violated for at least one compartment in a "
                "timestep.");
        }
        return h;
    }

    double bookedRate(const ExplicitSystem& system, const StepInputs& in,
                      std::span<const double> y) const {
        double rate = explicitRate(cylinder_, system, in, y);
        if (std::isnan(rate)) msg::error("Barber_Cushman: Results is NaN");
        if (rate < 0) {
            msg::warning("Barber-Cushman: getting negative values for uptake, returning 0");
            rate = 0;
        }
        if (y[0] > 1.1 * cylinder_.ci) {
            msg::warning(
                "BarberCushman: concentrations at root surface are increasing. massflow>uptake? "
                "or dr too large?");
        }
        return rate;
    }

    /// The new entry by the trapezoidal rule. It is never flagged as an estimate: a flagged entry
    /// would be erased and stepped again from a profile that has already moved on.
    static void append(History<StateRate>& history, Time t, double rate) {
        const std::size_t at = history.lowerBound(t);
        if (at < history.size() && std::abs(history.time(at) - t) < timeTolerance) return;
        const StateRate last = history.newest();
        const double dt = t - history.newestTime();
        const double state = last.state.value + 0.5 * dt * (rate + last.rate.value);
        history.insert(t, StateRate(State(state, false), State(rate, false)));
    }

    /// Nothing to take up: the cumulative uptake ends its last rate over one maximum step.
    void zeroStep(History<StateRate>& history, double rc) {
        firstCall_ = false;
        const Time tmax = owner_->maxTimeStep();
        const Time last = history.newestTime();
        const StateRate newest = history.newest();
        const double state = newest.state.value + 0.5 * tmax * newest.rate.value;
        const std::size_t at = history.lowerBound(last + tmax);
        if (at == history.size()) {
            history.insert(last + tmax, StateRate(State(state, false), State(0, false)));
        }
        cylinder_.depletionZone->set(last + tmax, rc);
    }

    Cylinder cylinder_;
    std::vector<double> profile_;
    Time stepStart_ = -1;
    Time stepEnd_ = -1;
    bool firstCall_ = true;
    Time nextStep_ = 0;
};

const AutoRegister registeredFunction{
    {"barber_cushman_1981_nutrient_uptake_explicit", newInstantiation<BarberCushman1981Explicit>}};
const AutoRegister registeredMethod{{"BarberCushmanSolver", newInstantiation<BarberCushmanSolver>}};

}  // namespace
}  // namespace ostrel
