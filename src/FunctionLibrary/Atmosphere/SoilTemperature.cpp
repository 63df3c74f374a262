// Soil temperature at a depth and time: a yearly and a daily temperature wave travel down from
// the surface, each damped by exp(-z / d) and delayed by z / d radians, the classic solution for
// a periodic surface temperature over a uniform soil, with d = sqrt(2 D / w) and the thermal
// diffusivity D = 3e-8 m2/s.

#include <cmath>
#include <string>

#include "FunctionLibrary/Atmosphere/Lookups.h"
#include "engine/BaseClasses.h"
#include "engine/OstrelDynamic.h"
#include "tools/Messages.h"
#include "tools/TimeConversion.h"

namespace ostrel {
namespace {

/// The yearly wave peaks on this day of the year.
constexpr double yearlyPeakDay = 213;
/// 2 pi / 365, radians per day.
constexpr double radiansPerDay = 0.01721420632103996;
/// Damping depth of the yearly wave, m.
constexpr double yearlyDampingDepth = 0.5487682726987418;
/// The daily wave peaks at 14:00, s after midnight.
constexpr double dailyPeakSecond = 50400;
/// 2 pi / 86400 s, rad/s.
constexpr double radiansPerSecond = 7.27220521664304e-5;
/// Damping depth of the daily wave, m.
constexpr double dailyDampingDepth = 0.028723844188903152;

class SimpleSoilTemperature final : public DerivativeBase {
public:
    explicit SimpleSoilTemperature(OstrelDynamic* owner)
        : DerivativeBase(withUnit(owner, Unit("degreesC"))),
          dailyMax_(atPath("/environment/soil/maxSurfaceTemperature", Unit("degreesC"))),
          dailyMin_(atPath("/environment/soil/minSurfaceTemperature", Unit("degreesC"))),
          yearlyMax_(atPath("/environment/soil/yearlyMaxSurfaceTemperature", Unit("degreesC"))),
          yearlyMin_(atPath("/environment/soil/yearlyMinSurfaceTemperature", Unit("degreesC"))) {}

    using DerivativeBase::calculate;
    void calculate(Time t, const Coordinate& position, double& temperature) override {
        const double day = TimeConversion::dateToNumber(t);
        double z = -0.01 * position.y;  // depth, m
        if (z < 0) {
            msg::warning("SimpleSoilTemperature::calculate: We are above ground!");
            z = 0;
        }
        double ymax = 0;
        double ymin = 0;
        yearlyMax_.get(ymax);
        yearlyMin_.get(ymin);
        const double yearly =
            (ymax + ymin) / 2 +
            (ymax - ymin) / 2 * std::exp(-z / yearlyDampingDepth) *
                std::cos((day - yearlyPeakDay) * radiansPerDay - z / yearlyDampingDepth);
        const double dmax = dailyMax_.valueAt(t);
        const double dmin = dailyMin_.valueAt(t);
        const double seconds = 86400 * (t - std::trunc(t));
        temperature = yearly + std::exp(-z / dailyDampingDepth) *
                                   ((dmax + dmin) / 2 - yearly +
                                    (dmax - dmin) / 2 *
                                        std::cos((seconds - dailyPeakSecond) * radiansPerSecond -
                                                 z / dailyDampingDepth));
    }
    std::string getName() const override { return "SimpleSoilTemperature"; }

private:
    OstrelBase& dailyMax_;   // degreesC
    OstrelBase& dailyMin_;   // degreesC
    OstrelBase& yearlyMax_;  // degreesC, constant
    OstrelBase& yearlyMin_;  // degreesC, constant
};

const AutoRegister registered{{"SimpleSoilTemperature", newInstantiation<SimpleSoilTemperature>}};

}  // namespace
}  // namespace ostrel
