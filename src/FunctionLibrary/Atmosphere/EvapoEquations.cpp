// Six equations for the potential water loss of a stand (cm/day). Each gives an estimate for a
// fully covered surface and one for bare soil; the base weighs and combines them. The final
// factor 0.1 turns mm/day (kg/m2/day) into cm/day.

#include <cmath>
#include <string>

#include "FunctionLibrary/Atmosphere/ETbase.h"
#include "FunctionLibrary/Atmosphere/Lookups.h"
#include "FunctionLibrary/PlantContext.h"
#include "engine/OstrelDynamic.h"
#include "tools/Messages.h"

namespace ostrel {
namespace {

constexpr double secondsPerDay = 86400;

/// Penman-Monteith: (D Rn + 86400 rho c_p (e_s - e_a) / r_a) / (lambda (D + g (1 + r_s / r_a))),
/// the soil estimate without the canopy resistance.
class PenmanMonteith final : public ETbaseclass {
public:
    explicit PenmanMonteith(OstrelDynamic* owner)
        : ETbaseclass(owner),
          density_(sibling(*owner, "airDensity", Unit("kg/m3"))),
          stomatalRequired_(atPath("/plants/stomatalResistance", Unit("s/m"))),
          aerodynamic_(sibling(*owner, "aerodynamicResistance", Unit("s/m"))) {
        stomatal_ = &stomatalRequired_;
    }
    std::string getName() const override { return "monteithEQ"; }

protected:
    void calculateET(Time t, double& canopy, double& soil) override {
        checkMode(t);
        const double temperature = temperature_.valueAt(t);
        const double latent = calculateLatentHeat(temperature);
        const double ea = actualVapour_.valueAt(t);
        const double es = saturatedVapour_.valueAt(t);
        const double delta = slope_.valueAt(t);
        const double rho = density_.valueAt(t);
        const double pressure = pressure_.valueAt(t);
        const double heat = heat_.valueAt(t);
        double rsoil = 0;
        double rcanopy = 0;
        calculateRadiation(t, rsoil, rcanopy);
        const double ra = aerodynamic_.valueAt(t);
        const double rs = stomatalRequired_.valueAt(t);
        const double gamma = psychrometric(heat, pressure, latent);
        const double aero = secondsPerDay * rho * heat * (es - ea) / ra;
        canopy = 0.1 * (delta * rcanopy + aero) / (latent * (delta + gamma * (1 + rs / ra)));
        soil = 0.1 * (delta * rsoil + aero) / (latent * (delta + gamma));
    }

private:
    OstrelBase& density_;           // kg/m3
    OstrelBase& stomatalRequired_;  // s/m
    OstrelBase& aerodynamic_;       // s/m
};

/// Penman's combination equation: Penman-Monteith without a canopy resistance.
class Penman final : public ETbaseclass {
public:
    explicit Penman(OstrelDynamic* owner)
        : ETbaseclass(owner),
          density_(sibling(*owner, "airDensity", Unit("kg/m3"))),
          aerodynamic_(sibling(*owner, "aerodynamicResistance", Unit("s/m"))) {}
    std::string getName() const override { return "penmanEQ"; }

protected:
    void calculateET(Time t, double& canopy, double& soil) override {
        checkMode(t);
        const double temperature = temperature_.valueAt(t);
        const double latent = calculateLatentHeat(temperature);
        const double ea = actualVapour_.valueAt(t);
        const double es = saturatedVapour_.valueAt(t);
        const double delta = slope_.valueAt(t);
        const double rho = density_.valueAt(t);
        const double pressure = pressure_.valueAt(t);
        const double heat = heat_.valueAt(t);
        double rsoil = 0;
        double rcanopy = 0;
        calculateRadiation(t, rsoil, rcanopy);
        const double ra = aerodynamic_.valueAt(t);
        const double gamma = psychrometric(heat, pressure, latent);
        const double aero = secondsPerDay * rho * heat * (es - ea) / ra;
        canopy = 0.1 * (delta * rcanopy + aero) / (latent * (delta + gamma));
        soil = 0.1 * (delta * rsoil + aero) / (latent * (delta + gamma));
    }

private:
    OstrelBase& density_;      // kg/m3
    OstrelBase& aerodynamic_;  // s/m
};

/// FAO-56 reference evapotranspiration (its equation 6 and the tall-crop constants of the
/// standardised form), without the soil heat flux:
/// (0.408 D Rn + Cn g u (e_s - e_a) / (T + 273)) / (D + g (1 + Cd u)), pressures in kPa,
/// Rn in MJ/m2/day. 273 rather than 273.15, as the published equation has it.
class ReferenceEvapotranspiration : public ETbaseclass {
public:
    ReferenceEvapotranspiration(OstrelDynamic* owner, double cn, double cd)
        : ETbaseclass(owner), cn_(cn), cd_(cd) {}

protected:
    void calculateET(Time t, double& canopy, double& soil) override {
        checkMode(t);
        const double temperature = temperature_.valueAt(t);
        const double ea = actualVapour_.valueAt(t);
        const double es = saturatedVapour_.valueAt(t);
        const double delta = 0.1 * slope_.valueAt(t);  // kPa/degreesC
        const double latent = calculateLatentHeat(temperature);
        const double pressure = pressure_.valueAt(t);
        const double heat = heat_.valueAt(t);
        double rsoil = 0;
        double rcanopy = 0;
        calculateRadiation(t, rsoil, rcanopy);
        const double u = wind_ ? wind_->valueAt(t) : 0;
        const double gamma = 0.1 * psychrometric(heat, pressure, latent);  // kPa/degreesC
        const double deficit = 0.1 * (es - ea);                            // kPa
        const double windTerm = cn_ * gamma * u * deficit / (273 + temperature);
        const double denominator = delta + gamma * (1 + cd_ * u);
        canopy = 0.1 * (0.408 * delta * 1e-6 * rcanopy + windTerm) / denominator;
        soil = 0.1 * (0.408 * delta * 1e-6 * rsoil + windTerm) / denominator;
    }

private:
    const double cn_;  // K mm s3/Mg/day
    const double cd_;  // s/m
};

class Grass_reference_evapotranspiration final : public ReferenceEvapotranspiration {
public:
    explicit Grass_reference_evapotranspiration(OstrelDynamic* owner)
        : ReferenceEvapotranspiration(owner, 900, 0.34) {}
    std::string getName() const override { return "Grass_reference_evapotranspiration"; }
};

class Tall_reference_Crop final : public ReferenceEvapotranspiration {
public:
    explicit Tall_reference_Crop(OstrelDynamic* owner)
        : ReferenceEvapotranspiration(owner, 1600, 0.38) {}
    std::string getName() const override { return "Tall_reference_Crop"; }
};

/// Priestley-Taylor in the form the models were calibrated with: the coefficient
/// (1 + g / D) / 1.6 stands where the classic form has 1.26, so that D and g cancel and the
/// estimate is 0.1 Rn / (1.6 lambda). Kept as it is, on purpose.
class PriestleyTaylor final : public ETbaseclass {
public:
    using ETbaseclass::ETbaseclass;
    std::string getName() const override { return "PriestleyTaylor"; }

protected:
    void calculateET(Time t, double& canopy, double& soil) override {
        checkMode(t);
        const double temperature = temperature_.valueAt(t);
        const double delta = slope_.valueAt(t);
        const double latent = calculateLatentHeat(temperature);
        const double pressure = pressure_.valueAt(t);
        const double heat = heat_.valueAt(t);
        double rsoil = 0;
        double rcanopy = 0;
        calculateRadiation(t, rsoil, rcanopy);
        const double gamma = psychrometric(heat, pressure, latent);
        const double h = (1 + gamma / delta) / 1.6 / latent * delta;
        canopy = 0.1 * rcanopy * h / (gamma + delta);
        soil = 0.1 * rsoil * h / (gamma + delta);
    }
};

/// Stanghellini's equation for greenhouse crops, with its own air density, saturation pressure
/// (the ASHRAE correlation in psi, over degrees Rankine) and slope from the temperature.
class Stanghellini final : public ETbaseclass {
public:
    explicit Stanghellini(OstrelDynamic* owner)
        : ETbaseclass(owner),
          stomatalRequired_(atPath("/plants/stomatalResistance", Unit("s/m"))),
          aerodynamic_(sibling(*owner, "aerodynamicResistance", Unit("s/m"))) {
        stomatal_ = &stomatalRequired_;
    }
    std::string getName() const override { return "Stanghellini"; }

protected:
    void calculateET(Time t, double& canopy, double& soil) override {
        checkMode(t);
        const double temperature = temperature_.valueAt(t);
        const double lai = leafAreaIndex_.valueAt(t);
        const double latent = calculateLatentHeat(temperature);
        const double pressure = pressure_.valueAt(t);
        const double heat = heat_.valueAt(t);
        double rsoil = 0;
        double rcanopy = 0;
        calculateRadiation(t, rsoil, rcanopy);
        if (!humidity_) {
            msg::error(
                "EvapoTranspiration: Stanghellini formula for Greenhouse mode not possible. Set "
                "RH in range from 1% to 100%.");
        }
        const double rh = humidity_->valueAt(t);
        const double ra = aerodynamic_.valueAt(t);
        const double rs = stomatalRequired_.valueAt(t);

        const double gamma = 0.1 * psychrometric(heat, pressure, latent);  // kPa/degreesC
        const double rho = 100000 / ((273.15 + temperature) * 287.0531);
        const double rankine = 1.8 * temperature + 491.67;
        const double es = 6.894757 * std::exp(6.546 * std::log(rankine) - 10440 / rankine - 11.29 -
                                              0.02702 * rankine + 1.289e-5 * rankine * rankine -
                                              2.478e-9 * rankine * rankine * rankine);
        const double ea = 0.01 * rh * es;
        const double s = 0.04145 * std::exp(0.06088 * temperature);
        const double aero = 2 * lai * secondsPerDay * (es - ea) * rho * heat / ra;
        const double denominator = s + gamma * (1 + rs / ra);
        canopy = 0.1 * (s * rcanopy + aero) / (latent * denominator);
        soil = 0.1 * (s * rsoil + aero) / (latent * denominator);
    }

private:
    OstrelBase& stomatalRequired_;  // s/m
    OstrelBase& aerodynamic_;       // s/m
};

const AutoRegister registered{
    {"PriestleyTaylor", newInstantiation<PriestleyTaylor>},
    {"Stanghellini", newInstantiation<Stanghellini>},
    {"Grass_reference_evapotranspiration", newInstantiation<Grass_reference_evapotranspiration>},
    {"Tall_reference_Crop", newInstantiation<Tall_reference_Crop>},
    {"penmanEQ", newInstantiation<Penman>},
    {"monteithEQ", newInstantiation<PenmanMonteith>}};

}  // namespace
}  // namespace ostrel
