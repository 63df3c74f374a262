// Resistances of the Penman-Monteith family (s/m): the bulk canopy resistance and the
// aerodynamic resistance.

#include <string>

#include "FunctionLibrary/Atmosphere/Lookups.h"
#include "FunctionLibrary/PlantContext.h"
#include "engine/BaseClasses.h"
#include "engine/OstrelDynamic.h"
#include "tools/Messages.h"

namespace ostrel {
namespace {

/// The canopy's bulk stomatal resistance: 2 / g from a mean stomatal conductance g, else a
/// single leaf's bulk resistance divided by the active leaf area index. 2 / g is kept as the
/// models were calibrated with it, although g is in mol/m2/s.
class StomatalResistance final : public DerivativeBase {
public:
    explicit StomatalResistance(OstrelDynamic* owner)
        : DerivativeBase(withUnit(owner, Unit("s/m"))),
          conductance_(optionalSibling(*owner, "meanStomatalConductance", Unit("mol/m2/s"))),
          leafResistance_(optionalSibling(*owner, "dailyBulkStomatalResistance")),
          leafAreaIndex_(sibling(*owner, "meanLeafAreaIndex")) {}

    void calculate(Time t, double& resistance) override {
        const double lai = leafAreaIndex_.valueAt(t);
        if (conductance_) {
            resistance = 2 / conductance_->valueAt(t);
            return;
        }
        double leaf = 100;  // s/m
        if (leafResistance_) {
            leaf = leafResistance_->valueAt(t);
        } else {
            msg::warning(
                "StomatalResistance: dailyBulkStomatalResistance not found, using default value "
                "of 100 m/s");
        }
        // Only the sunlit upper leaves take part; the pieces meet at 1 (2/3) and 8/3 (4/3).
        double active = 2.0 / 3.0;
        if (lai > 8.0 / 3.0) {
            active = 0.5 * lai;
        } else if (lai >= 1) {
            active = lai / (0.3 * lai + 1.2);
        }
        resistance = leaf / active;
    }
    std::string getName() const override { return "stomatalResistance"; }

private:
    OstrelBase* conductance_;     // mol/m2/s
    OstrelBase* leafResistance_;  // s/m
    OstrelBase& leafAreaIndex_;   // cm2/cm2
};

/// The aerodynamic resistance from the wind speed u (m/s): 208 / u above 1 m/s, else
/// 665 / (1 + 0.54 u). The two pieces do not meet at 1 m/s (431.8 against 208 s/m); the jump
/// is kept as the models were calibrated with it.
class AerodynamicResistance final : public DerivativeBase {
public:
    explicit AerodynamicResistance(OstrelDynamic* owner)
        : DerivativeBase(withUnit(owner, Unit("s/m"))),
          wind_(optionalAtPath("/environment/atmosphere/windSpeed")) {}

    void calculate(Time t, double& resistance) override {
        double u = 0;
        if (wind_) {
            u = wind_->valueAt(t);
        } else {
            msg::warning(
                "EvapoTranspiration: No wind speed is set by user. Zero wind speed is assumed.");
        }
        resistance = u > 1 ? 208 / u : 665 / (1 + 0.54 * u);
    }
    std::string getName() const override { return "aerodynamicResistance"; }

private:
    OstrelBase* wind_;  // m/s
};

const AutoRegister registered{{"stomatalResistance", newInstantiation<StomatalResistance>},
                              {"aerodynamicResistance", newInstantiation<AerodynamicResistance>}};

}  // namespace
}  // namespace ostrel
