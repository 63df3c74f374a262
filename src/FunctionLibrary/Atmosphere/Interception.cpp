// The part of the precipitation that the canopy intercepts (cm/day), scaled by the soil cover
// c = 1 - exp(-k LAI), full from a leaf area index of 4 on.

#include <cmath>
#include <string>

#include "FunctionLibrary/Atmosphere/Lookups.h"
#include "engine/BaseClasses.h"
#include "engine/OstrelDynamic.h"

namespace ostrel {
namespace {

/// The inputs of both forms.
class InterceptionBase : public DerivativeBase {
public:
    explicit InterceptionBase(OstrelDynamic* owner)
        : DerivativeBase(withUnit(owner, Unit("cm/day"))),
          precipitation_(atPath("/environment/atmosphere/precipitation", Unit("cm/day"))),
          leafAreaIndex_(atPath("/plants/meanLeafAreaIndex")),
          extinction_(atPath("/plants/meanExtinctionCoefficient")) {}

    void calculate(Time t, double& interception) override {
        const double p = precipitation_.valueAt(t);
        const double lai = leafAreaIndex_.valueAt(t);
        const double k = extinction_.valueAt(t);
        const double cover = lai >= 4 ? 1 : 1 - std::exp(-k * lai);
        interception = intercepted(p, lai, cover);
    }
    std::string getName() const override { return "Interception"; }

protected:
    virtual double intercepted(double p, double lai, double cover) const = 0;

private:
    OstrelBase& precipitation_;  // cm/day
    OstrelBase& leafAreaIndex_;  // cm2/cm2
    OstrelBase& extinction_;
};

/// An empirical power law of the precipitation P, constant from 1.8 cm/day on:
/// c 0.044 P^(0.53 - 0.18 P).
class Interception final : public InterceptionBase {
public:
    using InterceptionBase::InterceptionBase;

protected:
    double intercepted(double p, double, double cover) const override {
        // 0.04966367034 = 0.044 * 1.8^(0.53 - 0.18 * 1.8)
        if (p >= 1.8) return cover * 0.04966367034;
        return cover * 0.044 * std::pow(p, 0.53 - 0.18 * p);
    }
};

/// A store of 0.00025 LAI cm that fills as the rain falls: S (1 - 1 / (1 + c P / S)).
class InterceptionV2 final : public InterceptionBase {
public:
    using InterceptionBase::InterceptionBase;

protected:
    double intercepted(double p, double lai, double cover) const override {
        if (lai <= 0.0001) return 0;
        const double storage = 0.00025 * lai;
        return storage * (1 - 1 / (1 + cover * p / storage));
    }
};

const AutoRegister registered{{"Interception", newInstantiation<Interception>},
                              {"InterceptionV2", newInstantiation<InterceptionV2>}};

}  // namespace
}  // namespace ostrel
