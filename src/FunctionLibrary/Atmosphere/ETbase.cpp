// The evapotranspiration base: shared inputs, radiation units, modes and advice.

#include "FunctionLibrary/Atmosphere/ETbase.h"

#include <cmath>
#include <string_view>

#include "FunctionLibrary/Atmosphere/Lookups.h"
#include "FunctionLibrary/PlantContext.h"
#include "engine/OstrelDynamic.h"
#include "tools/Messages.h"

namespace ostrel {
namespace {

/// The owner of an equation integrates it (cm) or is the rate itself (cm/day).
OstrelDynamic* checkedOwner(OstrelDynamic* owner) {
    // Runs while the base class is being constructed, so the owner's unit is checked before any
    // input is looked up.
    owner->checkUnit(owner->getType() == "OstrelVariable" ? Unit("cm") : Unit("cm/day"));
    return owner;
}

/// What a radiation in the object's unit is multiplied by to give J/m2/day.
double toJoulesPerDay(OstrelBase& object, const char* unknown) {
    // The factor depends on the unit alone, so the constructor works it out once and
    // calculateRadiation only multiplies.
    const std::string& unit = object.unit().name.text();
    // A watt is a joule per second and a day has 86400 seconds: 200 W/m2 becomes 17280000
    // J/m2/day.
    if (unit == "W/m2") return 86400;
    if (unit == "J/m2/day") return 1;
    if (unit == "MJ/m2/day") return 1000000;
    // No value is returned after this call, so it has to leave the function itself.
    msg::error(unknown);
}

const char* const unknownCanopyUnit = "ETBaseClass: Unknown unit for netRadiation";

/// The sibling of that name, else the atmosphere's object of that name.
OstrelBase& radiation(OstrelDynamic& owner, const char* name) {
    // An object beside the equation takes precedence over the shared one in the atmosphere. No
    // unit is requested in either lookup, because toJoulesPerDay accepts three.
    if (OstrelBase* own = optionalSibling(owner, name)) return *own;
    return atPath(std::string("/environment/atmosphere/") + name);
}

// Read once, at construction. The match is exact and case-sensitive; a missing child or any other
// text gives both.
ETbaseclass::Mode modeOf(OstrelDynamic& owner) {
    OstrelBase* mode = owner.getChildren().existing(Name("mode"));
    if (!mode) return ETbaseclass::Mode::both;
    std::string text;
    mode->get(text);
    if (text == "evaporation") return ETbaseclass::Mode::evaporation;
    if (text == "transpiration") return ETbaseclass::Mode::transpiration;
    return ETbaseclass::Mode::both;
}

}  // namespace

// Members are initialised in the order the header declares them, whatever the order here, so
// sensibleHeat_, canopyRadiation_ and soilRadiation_ must be declared ahead of the factors
// computed from them.
ETbaseclass::ETbaseclass(OstrelDynamic* owner)
    : DerivativeBase(checkedOwner(owner)),
      temperature_(atPath("/environment/atmosphere/averageDailyTemperature", Unit("degreesC"))),
      wind_(optionalAtPath("/environment/atmosphere/windSpeed", Unit("m/s"))),
      actualVapour_(sibling(*owner, "actualVaporPressure")),
      saturatedVapour_(sibling(*owner, "saturatedVaporPressure")),
      slope_(sibling(*owner, "slopeVaporPressure")),
      sensibleHeat_(optionalAtPath("/environment/atmosphere/sensibleHeat")),
      sensibleHeatFactor_(sensibleHeat_ ? toJoulesPerDay(*sensibleHeat_, unknownCanopyUnit) : 1),
      canopyRadiation_(radiation(*owner, "netRadiation")),
      soilRadiation_(radiation(*owner, "netRadiationSoil")),
      canopyFactor_(toJoulesPerDay(canopyRadiation_, unknownCanopyUnit)),
      soilFactor_(toJoulesPerDay(soilRadiation_, "ETBaseClass: Unknown unit for netRadiationSoil")),
      pressure_(sibling(*owner, "airPressure", Unit("Pa"))),
      heat_(sibling(*owner, "specificHeatCapacityOfAir", Unit("J/kg/degreesC"))),
      interception_(sibling(*owner, "interception", Unit("cm/day"))),
      leafAreaIndex_(atPath("/plants/meanLeafAreaIndex")),
      extinction_(atPath("/plants/meanExtinctionCoefficient")),
      humidity_(optionalAtPath("/environment/atmosphere/relativeHumidity")),
      stomatal_(optionalAtPath("/plants/stomatalResistance", Unit("s/m"))),
      mode_(modeOf(*owner)) {}

// Weights the two rates from calculateET by ground cover. Both must be in cm/day, since
// interception in that unit is added to them.
void ETbaseclass::calculate(Time t, double& et) {
    const double lai = leafAreaIndex_.valueAt(t);
    double canopy = 0;
    double soil = 0;
    // Canopy comes before soil here, while calculateRadiation takes soil first; both are plain
    // doubles, so the compiler would not notice a swap.
    calculateET(t, canopy, soil);
    const double k = extinction_.valueAt(t);
    // The share of ground not covered falls exponentially with leaf area: k = 0.5 and lai = 3 give
    // exp(-1.5) = 0.22, so the canopy rate counts for 0.78 and the soil rate for 0.22. With lai =
    // 0 the share is 1 and transpiration is zero.
    const double uncovered = std::exp(-k * lai);
    const double transpiration = (1 - uncovered) * canopy;
    const double evaporation = uncovered * soil;
    switch (mode_) {
        case Mode::evaporation:
            et = evaporation;
            break;
        case Mode::transpiration:
            et = transpiration;
            break;
        case Mode::both: {
            // Interception enters in this mode alone, so the results of the other two modes add up
            // to less than this one whenever it is positive.
            const double intercepted = interception_.valueAt(t);
            et = transpiration + evaporation + intercepted;
            break;
        }
    }
}

void ETbaseclass::calculateRadiation(Time t, double& soil, double& canopy) {
    // Sensible heat, when present, replaces both net radiations, though the constructor still
    // looks those up and checks their units.
    if (sensibleHeat_) {
        const double v = sensibleHeat_->valueAt(t) * sensibleHeatFactor_;
        soil = v;
        canopy = v;
        msg::warning(
            "ETbaseclass::calculateRadiation: radiation based on sensible heat, and no distiction "
            "made between soil and crop.");
        return;
    }
    soil = soilRadiation_.valueAt(t) * soilFactor_;
    canopy = canopyRadiation_.valueAt(t) * canopyFactor_;
}

double ETbaseclass::calculateLatentHeat(const double& temperature) {
    // Both limits are themselves accepted.
    if (temperature < 0 || temperature > 45) {
        msg::warning(
            "ETbaseclass::calculateLatentHeat: Valid temperature range to compute lambda (latent "
            "evaporation heat of water) is for surface temperature, air temperature can be "
            "higher, but is not distinguished.");
        msg::error(
            "ETbaseclass::calculateLatentHeat: Invalid temperature. Out of range: 0 \u00baC <= T "
            "<= 45 \u00baC");
    }
    // Linear in temperature, in J/kg: 20 degreesC gives 2501020 - 47220 = 2453800.
    return 2501020 - 2361 * temperature;
}

// Only gives advice and changes no result. The name decides which advice applies, so a call from
// this class's constructor would not reach a derived getName.
void ETbaseclass::checkMode(Time t) {
    const std::string name = getName();
    const bool priestleyTaylor = name == "PriestleyTaylor";
    if (!humidity_ && !priestleyTaylor) {
        msg::warning(
            "ETbaseclass::checkMode: No relative humidity input is given. Use \"PriestleyTaylor\" "
            "instead of " +
            name);
    }
    if (!stomatal_) {
        if (name == "Tall_reference_Crop" || name == "Grass_reference_evapotranspiration") {
            msg::warning(
                "ETbaseclass::checkMode: No stomatal diffusion parameter input is given. Default "
                "Values are taken.");
        } else {
            msg::warning(
                "ETbaseclass::checkMode: No stomatal diffusion parameter input is given. Default "
                "Values are taken. Suggested mode is \"Grass_reference_evapotranspiration\" "
                "instead of " +
                name);
        }
    }
    // Time matters only here, where the wind speed is evaluated; exactly 0.5 m/s still counts as
    // low.
    if (wind_) {
        const double u = wind_->valueAt(t);
        if (u <= 0.5 && name != "Stanghellini") {
            msg::warning(
                "ETbaseclass::checkMode: Windspeed <= 0.5 m/s. Suggested mode is Stanghellini "
                "instead of " +
                name);
        }
    } else if (!priestleyTaylor) {
        msg::warning(
            "ETbaseclass::checkMode: No wind speed is set; Evaporation function of "
            "PriestleyTaylor is suggested where no wind speed is needed instead of " +
            name);
    }
}

}  // namespace ostrel
