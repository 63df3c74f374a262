// Water vapour in the air: the actual and the saturation vapour pressure and the slope of the
// saturation curve, from the daily weather below "/environment/atmosphere". The actual vapour
// pressure follows the FAO-56 procedure (its equations 14, 17, 18 and 19), choosing the
// equation by what the weather data supply.

#include "FunctionLibrary/Atmosphere/VaporPressure.h"

#include <cmath>
#include <string>

#include "FunctionLibrary/Atmosphere/Lookups.h"
#include "engine/BaseClasses.h"
#include "engine/OstrelDynamic.h"
#include "tools/Messages.h"

namespace ostrel {

namespace {
const char* const temperatureOutOfRange = "VaporPressure: Temperature out of Range.";
}  // namespace

SaturationForm saturationForm(double low, double high, const char* outOfRange) {
    if (high <= 50 && low >= -80) return SaturationForm::buck;
    if (high <= 60 && low >= -45) return SaturationForm::magnus;
    msg::error(outOfRange);
}

double saturationPressure(double t, SaturationForm form) {
    if (form == SaturationForm::buck)
        return 6.1121 * std::exp((18.678 - t / 234.5) * (t / (257.14 + t)));
    return 6.112 * std::exp(17.62 * t / (243.12 + t));
}

double saturationPressure(double t, const char* outOfRange) {
    return saturationPressure(t, saturationForm(t, t, outOfRange));
}

double saturationSlope(double t, const char* outOfRange) {
    const SaturationForm form = saturationForm(t, t, outOfRange);
    const double e0 = saturationPressure(t, form);
    if (form == SaturationForm::buck) {
        // 1126270.88574 = 18.678 * 257.14 * 234.5
        return e0 * (1126270.88574 - t * (514.28 + t)) / (234.5 * (257.14 + t) * (257.14 + t));
    }
    return 243.12 * 17.62 * e0 / ((t + 243.12) * (t + 243.12));
}

namespace {

const char* const averageTemperaturePath = "/environment/atmosphere/averageDailyTemperature";
const char* const minTemperaturePath = "/environment/atmosphere/minTemperature";
const char* const maxTemperaturePath = "/environment/atmosphere/maxTemperature";

[[noreturn]] void humidityOutOfRange() {
    msg::error(
        "ActualVaporPressure: Range check: Invalid relative humidity provided. Range: 1% <= RH <= "
        "100%");
}

/// Relative humidity in percent, between 1 and 100.
double checkedHumidity(double rh) {
    if (rh < 1 || rh > 100) humidityOutOfRange();
    return rh;
}

/// The actual vapour pressure e_a (hPa): from the dew point where there is one that agrees with
/// the relative humidity, else from the humidity and the day's temperatures.
class ActualVaporPressure final : public DerivativeBase {
public:
    explicit ActualVaporPressure(OstrelDynamic* owner)
        : DerivativeBase(withUnit(owner, Unit("hPa"))),
          average_(atPath(averageTemperaturePath, Unit("degreesC"))),
          dewPoint_(optionalAtPath("/environment/atmosphere/dewPointTemperature")),
          humidity_(optionalAtPath("/environment/atmosphere/relativeHumidity")),
          min_(optionalAtPath(minTemperaturePath, Unit("degreesC"))),
          max_(optionalAtPath(maxTemperaturePath, Unit("degreesC"))),
          minHumidity_(optionalAtPath("/environment/atmosphere/minrelativeHumidity")),
          maxHumidity_(optionalAtPath("/environment/atmosphere/maxrelativeHumidity")) {
        if (!humidity_ && !dewPoint_) {
            msg::error(
                "ActualVaporPressure: No relative humidity or dew point temperature supplied.");
        }
    }

    void calculate(Time t, double& ea) override {
        const double ta = average_.valueAt(t);
        OstrelBase* dewPoint = dewPoint_;
        if (humidity_ && dewPoint_) {
            const double rh = humidity_->valueAt(t);
            const double td = dewPoint_->valueAt(t);
            // A rough rule: RH drops by 5 % for each degree between air and dew point.
            if (std::abs(1 - rh / (100 + 5 * (td - ta))) > 0.02) {
                msg::warning(
                    "ActualVaporPressure: Plausibility check: Misfit values in relative humidity "
                    "and dew point --> Using supplied RH With the supplied dew point, the supplied "
                    "relative humidity has a >2% difference to the implicitly relative humidity "
                    "computed with a very simplified formula");
                dewPoint = nullptr;
            }
        }
        if (dewPoint) {
            const double td = dewPoint->valueAt(t);
            ea = saturationPressure(td, "ActualVaporPressure: Dew point temperature out of Range.");
        } else if (min_ && maxHumidity_ && !minHumidity_) {
            const double tmin = min_->valueAt(t);
            const double rhmax = checkedHumidity(maxHumidity_->valueAt(t));
            ea = saturationPressure(tmin, temperatureOutOfRange) * rhmax / 100;  // FAO-56 eq. 18
        } else if (min_ && max_) {
            const double tmin = min_->valueAt(t);
            const double tmax = max_->valueAt(t);
            const SaturationForm form = saturationForm(tmin, tmax, temperatureOutOfRange);
            const double e0min = saturationPressure(tmin, form);
            const double e0max = saturationPressure(tmax, form);
            if (minHumidity_ && maxHumidity_) {
                // Only the outer bounds are tested here: the day's minimum against 1 %, its
                // maximum against 100 %.
                const double rhmax = maxHumidity_->valueAt(t);
                const double rhmin = minHumidity_->valueAt(t);
                if (rhmin < 1 || rhmax > 100) humidityOutOfRange();
                ea = (e0min * rhmax / 100 + e0max * rhmin / 100) / 2;  // FAO-56 eq. 17
            } else {
                const double rh = checkedHumidity(humidity_->valueAt(t));
                ea = (e0min + e0max) / 2 * rh / 100;  // FAO-56 eq. 19
            }
        } else {
            const double e0 = saturationPressure(ta, temperatureOutOfRange);
            const double rh = checkedHumidity(humidity_->valueAt(t));
            ea = e0 * rh / 100;
        }
    }
    std::string getName() const override { return "e_a"; }

private:
    OstrelBase& average_;      // degreesC
    OstrelBase* dewPoint_;     // degreesC
    OstrelBase* humidity_;     // %
    OstrelBase* min_;          // degreesC
    OstrelBase* max_;          // degreesC
    OstrelBase* minHumidity_;  // %
    OstrelBase* maxHumidity_;  // %
};

/// The saturation vapour pressure e_s (hPa): the mean over the day's extremes where both are
/// given, else at the day's mean temperature.
class SaturatedVaporPressure final : public DerivativeBase {
public:
    explicit SaturatedVaporPressure(OstrelDynamic* owner)
        : DerivativeBase(withUnit(owner, Unit("hPa"))),
          average_(atPath(averageTemperaturePath, Unit("degreesC"))),
          min_(optionalAtPath(minTemperaturePath, Unit("degreesC"))),
          max_(optionalAtPath(maxTemperaturePath, Unit("degreesC"))) {}

    void calculate(Time t, double& es) override {
        const double ta = average_.valueAt(t);
        if (min_ && max_) {
            const double tmin = min_->valueAt(t);
            const double tmax = max_->valueAt(t);
            const SaturationForm form = saturationForm(tmin, tmax, temperatureOutOfRange);
            es = (saturationPressure(tmin, form) + saturationPressure(tmax, form)) / 2;
        } else {
            es = saturationPressure(ta, temperatureOutOfRange);
        }
    }
    std::string getName() const override { return "e_s"; }

private:
    OstrelBase& average_;  // degreesC
    OstrelBase* min_;      // degreesC
    OstrelBase* max_;      // degreesC
};

/// The slope of the saturation curve at the day's mean temperature (hPa/degreesC).
class SlopeVaporPressure final : public DerivativeBase {
public:
    explicit SlopeVaporPressure(OstrelDynamic* owner)
        : DerivativeBase(withUnit(owner, Unit("hPa/degreesC"))),
          average_(atPath(averageTemperaturePath, Unit("degreesC"))) {}

    void calculate(Time t, double& slope) override {
        const double ta = average_.valueAt(t);
        slope = saturationSlope(ta, temperatureOutOfRange);
    }
    std::string getName() const override { return "delta_e_s"; }

private:
    OstrelBase& average_;  // degreesC
};

const AutoRegister registered{{"e_a", newInstantiation<ActualVaporPressure>},
                              {"e_s", newInstantiation<SaturatedVaporPressure>},
                              {"delta_e_s", newInstantiation<SlopeVaporPressure>}};

}  // namespace
}  // namespace ostrel
