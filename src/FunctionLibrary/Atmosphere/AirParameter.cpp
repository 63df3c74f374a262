// Properties of the air for the evapotranspiration equations: its pressure, the density of moist
// air and its specific heat. They stand side by side below one parent, where the equations find
// them as siblings.

#include <cmath>
#include <string>

#include "FunctionLibrary/Atmosphere/Lookups.h"
#include "FunctionLibrary/PlantContext.h"
#include "engine/BaseClasses.h"
#include "engine/OstrelDynamic.h"

namespace ostrel {
namespace {

const char* const temperaturePath = "/environment/atmosphere/averageDailyTemperature";
/// The standard atmosphere at sea level, Pa.
constexpr double seaLevelPressure = 101325;
/// Specific gas constants of water vapour and of dry air, J/kg/K.
constexpr double vapourGasConstant = 461.4964;
constexpr double dryAirGasConstant = 287.0531;

/// Air pressure (Pa): measured, else from the altitude by the barometric formula with a lapse
/// rate of 0.0065 K/m, else the standard atmosphere.
class AirPressure final : public DerivativeBase {
public:
    explicit AirPressure(OstrelDynamic* owner)
        : DerivativeBase(withUnit(owner, Unit("Pa"))),
          temperature_(atPath(temperaturePath, Unit("degreesC"))),
          measured_(optionalAtPath("/environment/atmosphere/measuredAirPressure")),
          altitude_(optionalAtPath("/environment/atmosphere/altitude")) {}

    void calculate(Time t, double& pressure) override {
        const double temperature = temperature_.valueAt(t);
        if (measured_) {
            pressure = measured_->valueAt(t);
        } else if (altitude_) {
            const double z = altitude_->valueAt(t);
            const double kelvin = temperature + 273.15;
            pressure = seaLevelPressure * std::pow((kelvin - 0.0065 * z) / kelvin, 5.256);
        } else {
            pressure = seaLevelPressure;
        }
    }
    std::string getName() const override { return "airPressure"; }

private:
    OstrelBase& temperature_;  // degreesC
    OstrelBase* measured_;     // Pa
    OstrelBase* altitude_;     // m
};

/// Density of moist air (kg/m3): the partial densities of water vapour and of dry air.
class AirDensity final : public DerivativeBase {
public:
    explicit AirDensity(OstrelDynamic* owner)
        : DerivativeBase(withUnit(owner, Unit("kg/m3"))),
          temperature_(atPath(temperaturePath, Unit("degreesC"))),
          vapour_(sibling(*owner, "actualVaporPressure")),
          pressure_(sibling(*owner, "airPressure")) {}

    void calculate(Time t, double& density) override {
        const double kelvin = temperature_.valueAt(t) + 273.15;
        const double e = 100 * vapour_.valueAt(t);  // hPa to Pa
        const double p = pressure_.valueAt(t);
        density = e / (vapourGasConstant * kelvin) + (p - e) / (dryAirGasConstant * kelvin);
    }
    std::string getName() const override { return "airDensity"; }

private:
    OstrelBase& temperature_;  // degreesC
    OstrelBase& vapour_;       // hPa
    OstrelBase& pressure_;     // Pa
};

/// Specific heat of air at constant pressure (J/kg/degreesC), in three steps.
class SpecificHeatCapacityOfAir final : public DerivativeBase {
public:
    explicit SpecificHeatCapacityOfAir(OstrelDynamic* owner)
        : DerivativeBase(withUnit(owner, Unit("J/kg/degreesC"))),
          temperature_(atPath(temperaturePath, Unit("degreesC"))),
          pressure_(sibling(*owner, "airPressure")) {}

    void calculate(Time t, double& heat) override {
        const double temperature = temperature_.valueAt(t);
        const double pressure = pressure_.valueAt(t);
        if (pressure >= 100000) {
            heat = temperature >= -50 && temperature < 60 ? 1006 : 1009;
        } else {
            heat = 1005;
        }
    }
    std::string getName() const override { return "specificHeatCapacityOfAir"; }

private:
    OstrelBase& temperature_;  // degreesC
    OstrelBase& pressure_;     // Pa
};

const AutoRegister registered{
    {"airDensity", newInstantiation<AirDensity>},
    {"airPressure", newInstantiation<AirPressure>},
    {"specificHeatCapacityOfAir", newInstantiation<SpecificHeatCapacityOfAir>}};

}  // namespace
}  // namespace ostrel
