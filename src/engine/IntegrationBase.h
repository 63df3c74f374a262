#pragma once

#include <cstddef>
#include <string>

#include "engine/History.h"
#include "tools/Coordinates.h"
#include "tools/ObjectPool.h"
#include "tools/StateRate.h"
#include "tools/Time.h"

namespace ostrel {

class DerivativeBase;
class OstrelTimeDriven;

/// The step in progress: the two newest entries (0 the older, 1 the newer) and the estimate at
/// the step's end (2). Methods write s2 or p2, t2 and mode to steer what the owner answers when
/// it is asked for its value during its own step.
struct SimplePredictor {
    SimplePredictor() = default;
    SimplePredictor(History<StateRate>& history, Time dt);
    SimplePredictor(History<MovingCoordinate>& history, Time dt);

    Time t0 = 0;
    Time t1 = 0;
    Time t2 = 0;
    StateRate s0, s1, s2;
    MovingCoordinate p0, p1, p2;
    /// 1: predictions continue the newest rate; 2: a rate found inside the step is in s2 or p2.
    int mode = 1;
};

/// Where a method keeps the predictor of its running step. Steps nest, since a step's
/// evaluations integrate other objects, so predictors come from a process-wide pool that grows to
/// the deepest nesting and is reused from then on: a step allocates nothing.
class PredictorSlot {
public:
    PredictorSlot() = default;
    PredictorSlot(const PredictorSlot&) = delete;
    PredictorSlot& operator=(const PredictorSlot&) = delete;
    ~PredictorSlot() { reset(); }

    template <class History>
    void emplace(History& history, Time dt) {
        if (!predictor_) predictor_ = take();
        *predictor_ = SimplePredictor(history, dt);
    }
    void reset();

    explicit operator bool() const { return predictor_ != nullptr; }
    SimplePredictor& operator*() const { return *predictor_; }
    SimplePredictor* operator->() const { return predictor_; }

private:
    static SimplePredictor* take();
    SimplePredictor* predictor_ = nullptr;
};

/// An extrapolation from two values of one sign does not cross zero: `out` is cut to 0 there.
inline void keepSign(double v0, double v1, State& out) {
    if ((v0 >= 0 && v1 >= 0 && out.value < 0) || (v0 <= 0 && v1 <= 0 && out.value > 0)) {
        out.value = 0;
    }
}

/// The base of every integration method: the rule for the length of the next step, and the
/// predictions made from a running step.
/// Made by the hundred thousand, its objects come from the object pool.
class IntegrationBase : public Pooled {
public:
    IntegrationBase() = default;
    IntegrationBase(const IntegrationBase&) = delete;
    IntegrationBase& operator=(const IntegrationBase&) = delete;
    virtual ~IntegrationBase() = default;

    virtual void predict(Time t, Coordinate& out);
    virtual void predict(Time t, State& out);
    virtual void predictRate(Time t, Coordinate& out);
    virtual void predictRate(Time t, State& out);
    virtual std::string getName() const = 0;
    /// One step: appends exactly one entry to the history.
    virtual void integrate(History<MovingCoordinate>& history, DerivativeBase& function);
    virtual void integrate(History<StateRate>& history, DerivativeBase& function);
    /// The running step's newest stored time and end; -1 and -1 between steps.
    virtual void getTimeStepInfo(Time& start, Time& end) const;
    /// The next step from t: its end and length. `speed` (cm/day) asks for steps of one spatial
    /// integration length.
    virtual void timeStep(Time t, Time& next, Time& dt, double speed);
    virtual void timeSteppingModule(Time& dt);

    /// Whether a step is running, so that predictions can be made from it.
    bool hasStep() const { return static_cast<bool>(predictor_); }

    /// Binds the method to its object at the first integration.
    void initiate(OstrelTimeDriven* owner, DerivativeBase& function);

    /// The length of one integration step of a moving point (cm); read once per process.
    static double defaultSpatialIntegrationLength();

protected:
    /// An error naming the object unless a step of `dt` can advance its clock: positive and not
    /// below the time tolerance, under which two times are one.
    void requireUsableStep(Time dt) const;

    OstrelTimeDriven* owner_ = nullptr;
    PredictorSlot predictor_;
};

}  // namespace ostrel
