// Nutrient uptake of a root segment by the Barber-Cushman model, stepped implicitly.
//
// Each node keeps the radial profile of the soil cylinder around its segment (see
// BarberCushman.h) and advances it, at each evaluation at a later time, by one Crank-Nicolson
// step to that time. The rate is the uptake of the new profile: Michaelis-Menten kinetics at the
// root surface above Cmin, Imax (C - Cmin) / (C - Cmin + Km) times the circumference, plus the
// uptake of the root hairs in the shells they reach. The owner, "rootSegmentNutrientUptake" in a
// nutrient's container below a root node, integrates it; its unit "umol" makes the rate per
// segment, "umol/cm" per cm of root. Beside the rate the model writes the radius of its
// depletion zone into the sibling table "radiusDepletionZone" and adapts the owner's preferred
// time step.

#include <algorithm>
#include <cmath>
#include <vector>

#include "FunctionLibrary/Nutrients/BarberCushman.h"
#include "FunctionLibrary/Nutrients/ImplicitStep.h"
#include "FunctionLibrary/TotalBase.h"
#include "engine/BaseClasses.h"
#include "tools/Messages.h"
#include "tools/ProcessState.h"

namespace ostrel {
namespace {

using namespace barberCushman;

/// The model's water content, fixed by the first segment set up in the process.
struct ImplicitModelState {
    double theta = -1;
    /// Work arrays of an evaluation, taken only after all reads of the model tree.
    std::vector<double> radii, next;
};
ProcessState<ImplicitModelState> implicitModel;

/// No Imax below this (umol/cm2/day): nothing is taken up.
constexpr double noCapacity = 1e-8;
/// Newton iterations that let the step grow, and that make it shrink.
constexpr unsigned fewIterations = 5;
constexpr unsigned manyIterations = 12;

class BarberCushman1981 final : public TotalBaseLabeled {
public:
    explicit BarberCushman1981(OstrelDynamic* owner)
        : TotalBaseLabeled(owner), cylinder_(prepare(*owner)), time_(cylinder_.t0) {
        profile_.assign(cylinder_.n, cylinder_.ci);
    }

    void calculate(Time t, double& rate) override {
        const std::size_t predictions = OstrelBase::getPredictorSize();
        Cylinder& c = cylinder_;
        Time& preferred = owner_->preferedTimeStep();
        const Time tmax = owner_->maxTimeStep();
        rate = 0;
        if (c.cmin >= c.ci) {
            preferred = tmax;
            c.depletionZone->set(t, 0);
            return;
        }
        const double rc = currentRootRadius(c, t);
        if (rc > 2 * c.r0) {
            preferred = tmax;
            c.depletionZone->set(t + 0.5, 0);
            return;
        }
        const std::size_t n = limitByRootDensity(c, Grid::nodes);
        if (n <= 3) {
            warnSevereCompetition(*owner_);
            c.depletionZone->set(t + preferred, rc);
            preferred = tmax;
            return;
        }
        const StepInputs in = readStepInputs(c, t);
        const Time dt = t - time_;
        if (in.imax < noCapacity) {
            preferred = std::min(1.1 * preferred, tmax);
            time_ += dt;
            c.depletionZone->set(time_, 0);
            return;
        }
        if (dt < 0) msg::error("Barber_Cushman: dt<0, wrong integration method?");
        const double length = c.segmentLength ? c.segmentLength->valueAt(t) : 1;

        // All reads of the tree are done: the shared arrays are ours until the end.
        ImplicitModelState& work = *implicitModel;
        fillRadii(work.radii, n);
        const std::span<const double> radii(work.radii.data(), n);
        const std::span<const double> stored(profile_.data(), n);
        if (dt == 0) {
            if (t != c.t0) msg::warning("Barber_Cusham: dt = 0 and beyond the start time");
            rate = implicitRate(c, in, radii, stored) * length;
            return;
        }
        work.next.resize(std::max(work.next.size(), n));
        const std::span<double> next(work.next.data(), n);
        const unsigned iterations = step(in, n, dt, radii, next);

        rate = implicitRate(c, in, radii, next) * length;
        if (std::isnan(rate)) msg::error("Barber_Cushman: Results is NaN");
        if (rate < 0) {
            msg::warning("Barber-Cushman: getting negative values for uptake, returning 0");
            rate = 0;
        }
        for (std::size_t i = 0; i < n; ++i) profile_[i] = std::max(c.cmin, next[i]);
        time_ += dt;
        recordDepletionZone(n, radii, rc);
        adaptTimeStep(iterations);
        OstrelBase::clearPredictions(predictions);
    }

    std::string getName() const override { return "barber_cushman_1981_nutrient_uptake"; }

private:
    static Cylinder prepare(OstrelDynamic& owner) {
        owner.avoidPredictorCorrectedLoops();
        return setUp(owner, implicitModel->theta, Grid::nodes);
    }

    void fillRadii(std::vector<double>& radii, std::size_t n) const {
        radii.resize(std::max(radii.size(), n));
        double r = cylinder_.r0;
        for (std::size_t i = 0; i < n; ++i) {
            radii[i] = r;
            r += cylinder_.dr;
        }
    }

    /// The Newton iterations of the step; 50 when they did not converge.
    unsigned step(const StepInputs& in, std::size_t n, Time dt, std::span<const double> radii,
                  std::span<double> next) {
        const Cylinder& c = cylinder_;
        const NewtonResult newton = crankNicolsonStep(
            c, in, n, dt, radii, std::span<const double>(profile_.data(), n), next);
        const bool converged = newton.lastChange <= std::max(1e-10, 1e-4 * c.cmin);
        if (converged) return newton.iterations;
        if (newton.lastChange > c.cmin) {
            msg::warning(
                "Barber_cushman: could not solve within 50 iterations, increase dr or reduce "
                "timestep");
            if (newton.lastChange > in.km) {
                msg::warning(
                    "Barber_cushman: large precision error. Check timestep and or dr, setting "
                    "uptake to 0 for this segment ");
                std::fill(next.begin(), next.end(), c.cmin);
            }
        }
        return 50;
    }

    /// The depletion front: the first node still above 95 % of Ci, shifted by the root's growth.
    void recordDepletionZone(std::size_t n, std::span<const double> radii, double rc) {
        const Cylinder& c = cylinder_;
        if (profile_[0] > 1.1 * c.ci) {
            msg::warning(
                "BarberCushman: concentrations at root surface are increasing. massflow>uptake? "
                "or dr too large?");
        }
        std::size_t j = 0;
        while (j < n && !(profile_[j] > 0.95 * c.ci)) ++j;
        if (j == n) {
            // Depleted everywhere: the neighbours' zones meet.
            j = n - 1;
            msg::warning("BarberCushman: competition effective.");
        }
        // An undepleted surface (j = 0) reports the root radius.
        c.depletionZone->set(time_, radii[j] - c.r0 + rc);
    }

    void adaptTimeStep(unsigned iterations) {
        const Cylinder& c = cylinder_;
        Time& preferred = owner_->preferedTimeStep();
        if (!(time_ - c.t0 > 2 * owner_->maxTimeStep())) return;
        if (iterations <= fewIterations && preferred * c.increaseTimeStep < owner_->maxTimeStep()) {
            preferred *= c.increaseTimeStep;
        }
        if (iterations > manyIterations && 0.8 * preferred > owner_->minTimeStep())
            preferred *= 0.8;
    }

    Cylinder cylinder_;
    Time time_;
    /// The concentrations at the nodes at time_; N may shrink, the vector does not.
    std::vector<double> profile_;
};

}  // namespace

namespace {
const AutoRegister registered{
    {"barber_cushman_1981_nutrient_uptake", newInstantiation<BarberCushman1981>}};
}  // namespace

}  // namespace ostrel
