#pragma once

#include "engine/BaseClasses.h"
#include "engine/OstrelBase.h"

namespace ostrel {

/// The common part of the evapotranspiration equations. Each equation gives two estimates for
/// the same weather, one for a fully covered surface (with the canopy's net radiation and
/// resistance) and one for bare soil; this base weighs them by the soil cover 1 - exp(-k LAI)
/// and returns, as the owner's text child "mode" asks, the soil part ("evaporation"), the canopy
/// part ("transpiration") or both plus the canopy's interception (anything else, or no mode).
/// All results are in cm/day; every radiation reaches the equations in J/m2/day.
class ETbaseclass : public DerivativeBase {
public:
    explicit ETbaseclass(OstrelDynamic* owner);

    void calculate(Time t, double& et) final;
    /// Net radiation of soil and canopy (J/m2/day).
    void calculateRadiation(Time t, double& soil, double& canopy);
    /// Latent heat of vaporisation of water (J/kg) at a temperature (degreesC) of 0 to 45.
    static double calculateLatentHeat(const double& temperature);
    enum class Mode { both, evaporation, transpiration };
    /// Warns of missing inputs that the equation relies on, naming a better suited one.
    void checkMode(Time t);

protected:
    /// Both estimates in cm/day: for a fully covered surface and for bare soil.
    virtual void calculateET(Time t, double& canopy, double& soil) = 0;
    /// The psychrometric constant (hPa/degreesC) for c_p (J/kg/degreesC), P (Pa), lambda (J/kg).
    static double psychrometric(double heat, double pressure, double latent) {
        return heat * pressure * 0.01 / (0.622 * latent);
    }

    OstrelBase& temperature_;      // degreesC
    OstrelBase* wind_;             // m/s
    OstrelBase& actualVapour_;     // hPa
    OstrelBase& saturatedVapour_;  // hPa
    OstrelBase& slope_;            // hPa/degreesC
    OstrelBase* sensibleHeat_;     // a radiation unit
    double sensibleHeatFactor_;
    OstrelBase& canopyRadiation_;  // a radiation unit
    OstrelBase& soilRadiation_;    // a radiation unit
    double canopyFactor_;
    double soilFactor_;
    OstrelBase& pressure_;      // Pa
    OstrelBase& heat_;          // J/kg/degreesC
    OstrelBase& interception_;  // cm/day
    OstrelBase& leafAreaIndex_;
    OstrelBase& extinction_;
    OstrelBase* humidity_;  // %
    OstrelBase* stomatal_;  // s/m
    Mode mode_;
};

}  // namespace ostrel
