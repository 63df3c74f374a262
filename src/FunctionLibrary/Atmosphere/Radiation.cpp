// Daily net radiation at the surface (MJ/m2/day) by the FAO-56 procedure: extraterrestrial
// radiation from latitude and day of the year, solar radiation given or estimated from the hours
// of sunshine, net shortwave radiation through an albedo and net longwave radiation from
// temperature, humidity and cloudiness. An owner whose name contains "Soil" uses the soil's
// albedo, any other the crop's.

#include <algorithm>
#include <cmath>
#include <numbers>
#include <string>

#include "FunctionLibrary/Atmosphere/Lookups.h"
#include "FunctionLibrary/PlantContext.h"
#include "engine/BaseClasses.h"
#include "engine/OstrelDynamic.h"
#include "tools/Messages.h"
#include "tools/TimeConversion.h"

namespace ostrel {
namespace {

/// 24 * 60 / pi * 0.082, the solar constant 0.082 MJ/m2/min over a day (MJ/m2/day).
constexpr double dailySolarConstant = 37.586031360582005;
/// 2 pi / 365, radians per day of the year.
constexpr double radiansPerDay = 0.01721420632103996;
/// 24 / pi: hours of daylight per radian of sunset hour angle.
constexpr double hoursPerRadian = 7.639437268410976;
/// Stefan-Boltzmann constant, MJ/K4/m2/day.
constexpr double stefanBoltzmann = 4.903e-9;
/// Rs / Rso of a day without sunshine (0.25 Ra over 0.75 Ra): used where there is no daylight.
constexpr double sunlessRatio = 0.25 / 0.75;

double fourthPower(double celsius) {
    const double k = celsius + 273.15;
    return k * k * k * k;
}

class Radiation final : public DerivativeBase {
public:
    explicit Radiation(OstrelDynamic* owner)
        : DerivativeBase(withUnit(owner, Unit("MJ/m2/day"))),
          average_(atPath("/environment/atmosphere/averageDailyTemperature", Unit("degreesC"))),
          latitude_(atPath("/environment/atmosphere/latitude", UnitRegistry::noUnit())),
          sunshine_(optionalAtPath("/environment/atmosphere/actualDurationofSunshine")),
          solar_(optionalAtPath("/environment/atmosphere/netSolarRadiation")),
          min_(optionalAtPath("/environment/atmosphere/minTemperature", Unit("degreesC"))),
          max_(optionalAtPath("/environment/atmosphere/maxTemperature", Unit("degreesC"))),
          vapour_(sibling(*owner, "actualVaporPressure")),
          albedo_(atPath(owner->getName().find("Soil") != std::string::npos
                             ? "/environment/atmosphere/albedoSoil"
                             : "/environment/atmosphere/albedoCrop")) {}

    void calculate(Time t, double& rn) override {
        const double phi = latitude_.valueAt(t) * std::numbers::pi / 180;
        const double x = TimeConversion::dateToNumber(t) * radiansPerDay;
        const double delta = 0.409 * std::sin(x - 1.39);
        const double dr = 1 + 0.033 * std::cos(x);
        // Beyond the polar circles the sun may not set (argument below -1) or not rise (above
        // 1); clamped, the angle is pi or 0.
        const double ws = std::acos(std::clamp(-std::tan(phi) * std::tan(delta), -1.0, 1.0));
        const double ra =
            dailySolarConstant * dr *
            (ws * std::sin(phi) * std::sin(delta) + std::cos(phi) * std::cos(delta) * std::sin(ws));
        const double daylight = hoursPerRadian * ws;  // N, hours

        double rs = 0;
        if (solar_) {
            rs = solar_->valueAt(t);
        } else if (sunshine_) {
            const double n = sunshine_->valueAt(t);
            const double sunshineRatio = daylight > 0 ? n / daylight : 0;
            rs = (0.25 + 0.5 * sunshineRatio) * ra;
        } else {
            msg::error(
                "Radiation::calculate: Provide either netSolarRadiation or "
                "actualDurationofSunshine "
                "parameter");
        }
        const double rso = 0.75 * ra;
        const double cloudRatio = rso > 0 ? rs / rso : sunlessRatio;

        const double albedo = albedo_.valueAt(t);
        const double rns = (1 - albedo) * rs;
        double sigmaT4 = 0;
        if (min_ && max_) {
            const double tmax = max_->valueAt(t);
            const double tmin = min_->valueAt(t);
            sigmaT4 = stefanBoltzmann * (fourthPower(tmax) + fourthPower(tmin)) / 2;
        } else {
            sigmaT4 = stefanBoltzmann * fourthPower(average_.valueAt(t));
        }
        const double ea = vapour_.valueAt(t);  // hPa; FAO-56 takes kPa
        const double rnl =
            sigmaT4 * (0.34 - 0.14 * std::sqrt(0.1 * ea)) * (1.35 * cloudRatio - 0.35);
        rn = rns - rnl;
    }
    std::string getName() const override { return "Radiation"; }

private:
    OstrelBase& average_;   // degreesC, required although the extremes take its place
    OstrelBase& latitude_;  // degrees, north positive
    OstrelBase* sunshine_;  // hours
    OstrelBase* solar_;     // MJ/m2/day
    OstrelBase* min_;       // degreesC
    OstrelBase* max_;       // degreesC
    OstrelBase& vapour_;    // hPa
    OstrelBase& albedo_;    // 0..1
};

const AutoRegister registered{{"Radiation", newInstantiation<Radiation>}};

}  // namespace
}  // namespace ostrel
