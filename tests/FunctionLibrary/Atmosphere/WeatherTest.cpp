// The weather-driven functions against the worked examples of FAO Irrigation and Drainage
// Paper 56 and against their formulas computed here.

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <string>

#include "engine/Database.h"
#include "engine/OstrelConstant.h"
#include "engine/OstrelDerivative.h"
#include "support/Expect.h"
#include "support/TreeFixture.h"
#include "tools/TimeConversion.h"

namespace ostrel {
namespace {

class WeatherTest : public TreeTest {
protected:
    WeatherTest() {
        environment_ = plain(origin(), "environment");
        atmosphere_ = plain(environment_, "atmosphere");
        plants_ = plain(origin(), "plants");
        stand_ = plain(origin(), "stand");
    }
    void date(int day, int month) {
        new OstrelConstant<int>("startDay", environment_, day, UnitRegistry::noUnit(), 0);
        new OstrelConstant<int>("startMonth", environment_, month, UnitRegistry::noUnit(), 0);
    }
    void weather(const char* name, double value, const char* unit = "noUnit") {
        number(atmosphere_, name, value, unit);
    }
    static OstrelDerivative<double>* computed(OstrelBase* parent, const char* name,
                                              const char* function, const char* unit) {
        return new OstrelDerivative<double>(name, parent, function, unit, 0);
    }
    double value(OstrelBase* object, Time t = 0.5) { return object->valueAt(t); }

    OstrelBase* environment_ = nullptr;
    OstrelBase* atmosphere_ = nullptr;
    OstrelBase* plants_ = nullptr;
    OstrelBase* stand_ = nullptr;
};

/// FAO-56 eq. 7, kPa, and eq. 11, kPa: the paper's own equations, for its worked examples.
double faoPressure(double altitude) {
    return 101.3 * std::pow((293 - 0.0065 * altitude) / 293, 5.26);
}
double faoSaturation(double celsius) {
    return 0.6108 * std::exp(17.27 * celsius / (celsius + 237.3));
}

/// FAO-56 radiation, step by step as the paper does it: eqs. 21 to 25 (Ra), 34 (N), 35 (Rs),
/// 37 (Rso), 38 (Rns), 39 (Rnl, kPa and the mean of the fourth powers of Tmax and Tmin in K).
struct FaoRadiation {
    double ra, daylight, rs, rso, rns, rnl, rn;
};
FaoRadiation faoRadiation(double latitude, int dayOfYear, double sunshine, double tmax, double tmin,
                          double ea, double altitude, double albedo = 0.23) {
    const double pi = 3.14159265358979;
    const double phi = latitude * pi / 180;
    const double dr = 1 + 0.033 * std::cos(2 * pi / 365 * dayOfYear);
    const double delta = 0.409 * std::sin(2 * pi / 365 * dayOfYear - 1.39);
    const double ws = std::acos(-std::tan(phi) * std::tan(delta));
    FaoRadiation r{};
    r.ra = 24 * 60 / pi * 0.0820 * dr *
           (ws * std::sin(phi) * std::sin(delta) + std::cos(phi) * std::cos(delta) * std::sin(ws));
    r.daylight = 24 / pi * ws;
    r.rs = (0.25 + 0.5 * sunshine / r.daylight) * r.ra;
    r.rso = (0.75 + 2e-5 * altitude) * r.ra;
    r.rns = (1 - albedo) * r.rs;
    const double sigmaT4 = 4.903e-9 * (std::pow(tmax + 273.16, 4) + std::pow(tmin + 273.16, 4)) / 2;
    r.rnl = sigmaT4 * (0.34 - 0.14 * std::sqrt(ea)) * (1.35 * r.rs / r.rso - 0.35);
    r.rn = r.rns - r.rnl;
    return r;
}

// FAO-56 example 2: at 1800 m the pressure is 81.8 kPa.
TEST_F(WeatherTest, PressureFallsWithAltitudeAsInTheWorkedExample) {
    EXPECT_NEAR(faoPressure(1800), 81.8, 0.05);  // the published figure, from eq. 7
    weather("averageDailyTemperature", 20, "degreesC");
    weather("altitude", 1800);
    EXPECT_NEAR(value(computed(stand_, "airPressure", "airPressure", "Pa")),
                1000 * faoPressure(1800), 100);
}

// FAO-56 examples 3 and 5: Tmin 18, Tmax 25 degreesC give e0 2.064 and 3.168 kPa; with RHmax 82
// and RHmin 54 %, e_a = 1.70 kPa (eq. 17); with RHmax alone 1.69 kPa (eq. 18). The program's
// saturation curve is another fit than eq. 11, within 0.05 hPa here.
TEST_F(WeatherTest, VapourPressuresAsInTheWorkedExamples) {
    EXPECT_NEAR(faoSaturation(18), 2.064, 5e-4);
    EXPECT_NEAR(faoSaturation(25), 3.168, 5e-4);
    const double bothHumidities = (faoSaturation(18) * 0.82 + faoSaturation(25) * 0.54) / 2;
    EXPECT_NEAR(bothHumidities, 1.70, 5e-3);
    EXPECT_NEAR(faoSaturation(18) * 0.82, 1.69, 5e-3);
    weather("averageDailyTemperature", 21.5, "degreesC");
    weather("minTemperature", 18, "degreesC");
    weather("maxTemperature", 25, "degreesC");
    weather("maxrelativeHumidity", 82);
    weather("relativeHumidity", 68);
    OstrelBase* es = computed(stand_, "saturatedVaporPressure", "e_s", "hPa");
    OstrelBase* ea = computed(stand_, "actualVaporPressure", "e_a", "hPa");
    EXPECT_NEAR(value(es), 10 * (faoSaturation(18) + faoSaturation(25)) / 2, 0.05);
    EXPECT_NEAR(value(ea), 10 * faoSaturation(18) * 0.82, 0.05);  // RHmax alone
    weather("minrelativeHumidity", 54);
    OstrelBase* both = computed(plain(origin(), "other"), "actualVaporPressure", "e_a", "hPa");
    EXPECT_NEAR(value(both), 10 * bothHumidities, 0.05);
}

// Equation 17 tests the day's minimum humidity against 1 % and its maximum against 100 %, and
// nothing else; e0 here is the Buck fit that the program uses in this range.
TEST_F(WeatherTest, DayHumiditiesAreTestedAtTheirOuterBounds) {
    const auto buck = [](double c) {
        return 6.1121 * std::exp((18.678 - c / 234.5) * (c / (257.14 + c)));
    };
    weather("averageDailyTemperature", 20, "degreesC");
    weather("minTemperature", 10, "degreesC");
    weather("maxTemperature", 30, "degreesC");
    weather("relativeHumidity", 60);
    OstrelConstant<double>* rhmax = number(atmosphere_, "maxrelativeHumidity", 80);
    OstrelConstant<double>* rhmin = number(atmosphere_, "minrelativeHumidity", 40);
    OstrelBase* ea = computed(stand_, "actualVaporPressure", "e_a", "hPa");
    const struct {
        double max, min;
        bool valid;
    } cases[] = {
        {80, 40, true}, {100, 1, true}, {0.5, 1, true}, {80, 0.5, false}, {100.5, 40, false}};
    Time t = 0.5;
    for (const auto& c : cases) {
        rhmax->value() = c.max;
        rhmin->value() = c.min;
        t += 1;
        if (c.valid) {
            const double expected = (buck(10) * c.max / 100 + buck(30) * c.min / 100) / 2;
            EXPECT_NEAR(value(ea, t), expected, 1e-9) << c.max << " " << c.min;
        } else {
            EXPECT_ERROR(value(ea, t), "Range check: Invalid relative humidity");
        }
    }
}

// FAO-56 example 11: Rio de Janeiro (22 deg 54' S) on 15 May, 220 hours of sunshine in the
// month, Tmax 25.1, Tmin 19.1 degreesC, e_a 2.1 kPa: Rn = 7.6 MJ/m2/day (albedo 0.23).
TEST_F(WeatherTest, NetRadiationAsInTheWorkedExample) {
    // The paper's steps recomputed from its equations; each published figure to the digits
    // printed: Ra 25.1, N 10.9 h, Rs 14.5, Rso 18.8, Rns 11.1, Rnl 3.5, Rn 7.6 MJ/m2/day.
    const FaoRadiation rio = faoRadiation(-(22 + 54.0 / 60), 135, 220.0 / 31, 25.1, 19.1, 2.1, 0);
    EXPECT_NEAR(rio.ra, 25.1, 0.05);
    EXPECT_NEAR(rio.daylight, 10.9, 0.05);
    EXPECT_NEAR(rio.rs, 14.5, 0.05);
    EXPECT_NEAR(rio.rso, 18.8, 0.05);
    EXPECT_NEAR(rio.rns, 11.1, 0.05);
    EXPECT_NEAR(rio.rnl, 3.5, 0.05);
    EXPECT_NEAR(rio.rn, 7.6, 0.05);
    date(15, 5);
    weather("averageDailyTemperature", 22.1, "degreesC");
    weather("minTemperature", 19.1, "degreesC");
    weather("maxTemperature", 25.1, "degreesC");
    weather("latitude", -(22 + 54.0 / 60));
    weather("actualDurationofSunshine", 220.0 / 31);
    weather("albedoCrop", 0.23);
    number(stand_, "actualVaporPressure", 21);
    // The program, from the same inputs, within 0.1 of the recomputed figure.
    EXPECT_NEAR(value(computed(stand_, "netRadiation", "Radiation", "MJ/m2/day")), rio.rn, 0.1);
}

// At 80 deg N the sun does not rise on 21 December: Ra = 0, and the day counts as sunless
// (Rs / Rso = 1/3), so only the longwave loss remains; half a year later it does not set.
TEST_F(WeatherTest, PolarNightAndDayGiveNumbers) {
    date(21, 12);
    weather("averageDailyTemperature", -20, "degreesC");
    weather("latitude", 80);
    weather("actualDurationofSunshine", 0);
    weather("albedoCrop", 0.8);
    number(stand_, "actualVaporPressure", 1);
    OstrelBase* rn = computed(stand_, "netRadiation", "Radiation", "MJ/m2/day");
    const double sigmaT4 = 4.903e-9 * std::pow(253.15, 4);
    const double night = -sigmaT4 * (0.34 - 0.14 * std::sqrt(0.1)) * (1.35 / 3 - 0.35);
    EXPECT_NEAR(value(rn, 0), night, 1e-9);
    EXPECT_TRUE(std::isfinite(value(rn, 182)));
    EXPECT_GT(value(rn, 182), night);
}

// FAO-56 example 18: Brussels (50 deg 48' N, 100 m) on 6 July, Tmax 21.5, Tmin 12.3 degreesC,
// RHmax 84, RHmin 63 %, u2 2.078 m/s, 9.25 hours of sunshine: ETo = 3.9 mm/day.
TEST_F(WeatherTest, GrassReferenceAsInTheWorkedExample) {
    // The paper's steps recomputed: e0(Tmax) 2.564, e0(Tmin) 1.431, es 1.997, ea 1.409 kPa
    // (eq. 17), slope 0.122 kPa/degreesC (eq. 13), P 100.1 kPa, gamma 0.0666 kPa/degreesC,
    // u2 2.078 m/s from 10 km/h at 10 m (eq. 47), day 187, Ra 41.09, N 16.1 h, Rs 22.07,
    // Rso 30.90, Rns 17.00, Rnl 3.71, Rn 13.28 MJ/m2/day, G 0, ETo 3.9 mm/day (eq. 6).
    const double tmean = (21.5 + 12.3) / 2;
    const double es = (faoSaturation(21.5) + faoSaturation(12.3)) / 2;
    const double ea = (faoSaturation(12.3) * 0.84 + faoSaturation(21.5) * 0.63) / 2;
    const double slope = 4098 * faoSaturation(tmean) / std::pow(tmean + 237.3, 2);
    const double gamma = 0.665e-3 * faoPressure(100);
    const double u2 = 10 / 3.6 * 4.87 / std::log(67.8 * 10 - 5.42);
    EXPECT_NEAR(faoSaturation(21.5), 2.564, 5e-4);
    EXPECT_NEAR(faoSaturation(12.3), 1.431, 5e-4);
    EXPECT_NEAR(es, 1.997, 5e-4);
    EXPECT_NEAR(ea, 1.409, 5e-4);
    EXPECT_NEAR(slope, 0.122, 5e-4);
    EXPECT_NEAR(faoPressure(100), 100.1, 0.05);
    EXPECT_NEAR(gamma, 0.0666, 5e-5);
    EXPECT_NEAR(u2, 2.078, 5e-4);
    EXPECT_EQ(TimeConversion::dayOfYear(6, 7), 187);
    const FaoRadiation brussels = faoRadiation(50 + 48.0 / 60, 187, 9.25, 21.5, 12.3, ea, 100);
    EXPECT_NEAR(brussels.ra, 41.09, 0.005);
    EXPECT_NEAR(brussels.daylight, 16.1, 0.05);
    EXPECT_NEAR(brussels.rs, 22.07, 0.005);
    EXPECT_NEAR(brussels.rso, 30.90, 0.005);
    EXPECT_NEAR(brussels.rns, 17.00, 0.005);
    EXPECT_NEAR(brussels.rnl, 3.71, 0.005);
    EXPECT_NEAR(brussels.rn, 13.28, 0.005);
    const double eto =
        (0.408 * slope * brussels.rn + gamma * 900 / (tmean + 273) * u2 * (es - ea)) /
        (slope + gamma * (1 + 0.34 * u2));
    EXPECT_NEAR(eto, 3.9, 0.05);  // mm/day
    date(6, 7);
    weather("averageDailyTemperature", 16.9, "degreesC");
    weather("minTemperature", 12.3, "degreesC");
    weather("maxTemperature", 21.5, "degreesC");
    weather("maxrelativeHumidity", 84);
    weather("minrelativeHumidity", 63);
    weather("relativeHumidity", 73.5);
    weather("windSpeed", 2.078, "m/s");
    weather("altitude", 100);
    weather("latitude", 50.8);
    weather("actualDurationofSunshine", 9.25);
    weather("albedoSoil", 0.23);
    weather("albedoCrop", 0.23);
    weather("netRadiation", 0, "MJ/m2/day");
    number(plants_, "meanLeafAreaIndex", 0);
    number(plants_, "meanExtinctionCoefficient", 0.5);
    number(plants_, "stomatalResistance", 70, "s/m");
    computed(stand_, "actualVaporPressure", "e_a", "hPa");
    computed(stand_, "saturatedVaporPressure", "e_s", "hPa");
    computed(stand_, "slopeVaporPressure", "delta_e_s", "hPa/degreesC");
    computed(stand_, "airPressure", "airPressure", "Pa");
    computed(stand_, "specificHeatCapacityOfAir", "specificHeatCapacityOfAir", "J/kg/degreesC");
    computed(stand_, "netRadiationSoil", "Radiation", "MJ/m2/day");
    number(stand_, "interception", 0, "cm/day");
    OstrelBase* et =
        computed(stand_, "evaporation", "Grass_reference_evapotranspiration", "cm/day");
    text(et, "mode", "evaporation");
    EXPECT_NEAR(value(et), eto / 10, 0.005);  // cm/day
}

/// Fixed inputs for the six equations, each checked against its formula.
class EquationTest : public WeatherTest {
protected:
    EquationTest() {
        weather("averageDailyTemperature", T, "degreesC");
        weather("windSpeed", u, "m/s");
        weather("relativeHumidity", RH);
        number(plants_, "meanLeafAreaIndex", LAI);
        number(plants_, "meanExtinctionCoefficient", k);
        number(plants_, "stomatalResistance", rs, "s/m");
        number(stand_, "actualVaporPressure", ea);
        number(stand_, "saturatedVaporPressure", es);
        number(stand_, "slopeVaporPressure", D);
        number(stand_, "netRadiation", Rc, "MJ/m2/day");
        number(stand_, "netRadiationSoil", Rs, "W/m2");
        number(stand_, "airPressure", P, "Pa");
        number(stand_, "specificHeatCapacityOfAir", cp, "J/kg/degreesC");
        number(stand_, "interception", I, "cm/day");
        number(stand_, "airDensity", rho, "kg/m3");
        number(stand_, "aerodynamicResistance", ra, "s/m");
    }
    /// The combination of both estimates that the base returns without a mode.
    double combined(double canopy, double soil) const {
        const double f = std::exp(-k * LAI);
        return (1 - f) * canopy + f * soil + I;
    }

    static constexpr double T = 20, u = 2, RH = 60, LAI = 2, k = 0.6, rs = 70, ea = 14, es = 23.4,
                            D = 1.45, P = 101325, cp = 1006, I = 0.01, rho = 1.2, ra = 104;
    static constexpr double Rc = 15;                 // MJ/m2/day
    static constexpr double Rs = 100;                // W/m2
    const double rc = Rc * 1e6, rsoil = Rs * 86400;  // J/m2/day
    const double lambda = 2501020 - 2361 * T;
    const double gamma = cp * P * 0.01 / (0.622 * lambda);
};

TEST_F(EquationTest, EachEquationFollowsItsFormula) {
    const double aero = 86400 * rho * cp * (es - ea) / ra;
    const double pmCanopy = 0.1 * (D * rc + aero) / (lambda * (D + gamma * (1 + rs / ra)));
    const double penCanopy = 0.1 * (D * rc + aero) / (lambda * (D + gamma));
    const double penSoil = 0.1 * (D * rsoil + aero) / (lambda * (D + gamma));
    auto reference = [&](double cn, double cd, double r) {
        const double d = 0.1 * D, g = 0.1 * gamma;
        return 0.1 * (0.408 * d * 1e-6 * r + cn * g * u * 0.1 * (es - ea) / (273 + T)) /
               (d + g * (1 + cd * u));
    };
    const double tr = 1.8 * T + 491.67;
    const double esStar =
        6.894757 * std::exp(6.546 * std::log(tr) - 10440 / tr - 11.29 - 0.02702 * tr +
                            1.289e-5 * tr * tr - 2.478e-9 * tr * tr * tr);
    const double rhoStar = 100000 / ((273.15 + T) * 287.0531);
    const double s = 0.04145 * std::exp(0.06088 * T);
    const double aStar = 2 * LAI * 86400 * (esStar - 0.01 * RH * esStar) * rhoStar * cp / ra;
    const double nStar = s + 0.1 * gamma * (1 + rs / ra);
    const struct {
        const char* function;
        double canopy, soil;
    } cases[] = {
        {"monteithEQ", pmCanopy, penSoil},
        {"penmanEQ", penCanopy, penSoil},
        {"Grass_reference_evapotranspiration", reference(900, 0.34, rc),
         reference(900, 0.34, rsoil)},
        {"Tall_reference_Crop", reference(1600, 0.38, rc), reference(1600, 0.38, rsoil)},
        {"PriestleyTaylor", 0.1 * rc / (1.6 * lambda), 0.1 * rsoil / (1.6 * lambda)},
        {"Stanghellini", 0.1 * (s * rc + aStar) / (lambda * nStar),
         0.1 * (s * rsoil + aStar) / (lambda * nStar)},
    };
    for (const auto& c : cases) {
        OstrelBase* et = computed(stand_, c.function, c.function, "cm/day");
        const double expected = combined(c.canopy, c.soil);
        EXPECT_NEAR(value(et), expected, 1e-12 + 1e-9 * std::abs(expected)) << c.function;
    }
}

TEST_F(EquationTest, LatentHeatHoldsOnlyFrom0To45Degrees) {
    OstrelBase& t = *atmosphere_->getChildren().existing(Name("averageDailyTemperature"));
    static_cast<OstrelConstant<double>&>(t).value() = 45.01;
    EXPECT_ERROR(value(computed(stand_, "pt", "PriestleyTaylor", "cm/day")), "Out of range");
}

// The canopy's resistance: 2 / g from a conductance, else a leaf's bulk resistance (100 s/m by
// default, with a warning) over the active leaf area index 0.5 L (L > 8/3), L / (0.3 L + 1.2)
// (1 <= L <= 8/3) or 2/3 (L < 1).
TEST_F(WeatherTest, StomatalResistanceScalesTheLeafByTheActiveLeafArea) {
    OstrelConstant<double>* lai = number(plants_, "meanLeafAreaIndex", 4);
    OstrelBase* canopy = computed(plants_, "stomatalResistance", "stomatalResistance", "s/m");
    const struct {
        double lai, resistance;
    } cases[] = {{4, 50}, {2, 90}, {0.5, 150}, {0, 150}, {8.0 / 3, 75}};
    Time t = 0.5;
    for (const auto& c : cases) {
        lai->value() = c.lai;
        t += 1;
        EXPECT_NEAR(value(canopy, t), c.resistance, 1e-9) << c.lai;
    }
    EXPECT_EQ(warningCount("dailyBulkStomatalResistance not found"), 5);
    OstrelBase* field = plain(origin(), "field");
    number(field, "meanLeafAreaIndex", 2);
    number(field, "dailyBulkStomatalResistance", 200, "s/m");
    EXPECT_NEAR(value(computed(field, "fromLeaf", "stomatalResistance", "s/m")), 180, 1e-9);
    number(field, "meanStomatalConductance", 0.5, "mol/m2/s");
    EXPECT_NEAR(value(computed(field, "fromConductance", "stomatalResistance", "s/m")), 4, 1e-12);
}

// Moist air as two ideal gases: rho = e / (Rv T) + (P - e) / (Rd T), T in K, e in Pa from the
// vapour pressure in hPa, Rv = 461.4964 and Rd = 287.0531 J/kg/K. Dry air at sea level weighs
// 1.292 kg/m3 at 0 and 1.204 kg/m3 at 20 degreesC; vapour, the lighter gas, thins the air.
TEST_F(WeatherTest, AirDensityAddsThePartialDensitiesOfVapourAndDryAir) {
    OstrelConstant<double>* celsius =
        number(atmosphere_, "averageDailyTemperature", 20, "degreesC");
    OstrelConstant<double>* vapour = number(stand_, "actualVaporPressure", 0, "hPa");
    OstrelConstant<double>* pressure = number(stand_, "airPressure", 101325, "Pa");
    OstrelBase* density = computed(stand_, "airDensity", "airDensity", "kg/m3");
    const auto moist = [](double c, double hPa, double pa) {
        const double kelvin = c + 273.15, e = 100 * hPa;
        return e / (461.4964 * kelvin) + (pa - e) / (287.0531 * kelvin);
    };
    EXPECT_NEAR(moist(0, 0, 101325), 1.292, 5e-4);
    EXPECT_NEAR(moist(20, 0, 101325), 1.204, 5e-4);
    const struct {
        double celsius, hPa, pa;
    } cases[] = {{20, 0, 101325},    {0, 0, 101325},  {20, 14, 101325},
                 {30, 42.4, 101325}, {-10, 2, 90000}, {35, 20, 81800}};
    Time t = 0.5;
    for (const auto& c : cases) {
        celsius->value() = c.celsius;
        vapour->value() = c.hPa;
        pressure->value() = c.pa;
        t += 1;
        const double expected = moist(c.celsius, c.hPa, c.pa);
        EXPECT_NEAR(value(density, t), expected, 1e-12) << c.celsius << " " << c.hPa;
        if (c.hPa > 0) {
            EXPECT_LT(value(density, t), c.pa / (287.0531 * (c.celsius + 273.15)));
        }
    }
}

// 208 / u above 1 m/s, 665 / (1 + 0.54 u) at and below it (the jump at 1 m/s is calibrated);
// without a wind speed u = 0, with a warning at every evaluation.
TEST_F(WeatherTest, AerodynamicResistanceFollowsTheWindInTwoPieces) {
    OstrelBase* calm = computed(stand_, "aerodynamicResistance", "aerodynamicResistance", "s/m");
    EXPECT_NEAR(value(calm, 0.5), 665, 1e-9);
    EXPECT_NEAR(value(calm, 1.5), 665, 1e-9);
    EXPECT_EQ(warningCount("No wind speed is set by user. Zero wind speed is assumed."), 2);
    OstrelConstant<double>* wind = number(atmosphere_, "windSpeed", 0, "m/s");
    OstrelBase* field = plain(origin(), "field");
    OstrelBase* resistance =
        computed(field, "aerodynamicResistance", "aerodynamicResistance", "s/m");
    const struct {
        double u, resistance;
    } cases[] = {{0, 665}, {0.5, 665 / 1.27}, {1, 665 / 1.54}, {1 + 1e-9, 208 / (1 + 1e-9)},
                 {2, 104}, {10, 20.8}};
    Time t = 0.5;
    for (const auto& c : cases) {
        wind->value() = c.u;
        t += 1;
        EXPECT_NEAR(value(resistance, t), c.resistance, 1e-9) << c.u;
    }
    EXPECT_NEAR(665 / 1.54, 431.82, 5e-3);
    EXPECT_EQ(warningCount("No wind speed"), 2);
}

// Both interception forms over the soil cover c = 1 - exp(-k LAI), full from LAI 4: the power
// law c 0.044 P^(0.53 - 0.18 P), flat from 1.8 cm/day, and the store S = 0.00025 LAI that fills
// as S (1 - 1 / (1 + c P / S)).
TEST_F(WeatherTest, InterceptionByPowerLawAndByStore) {
    OstrelConstant<double>* rain = number(atmosphere_, "precipitation", 1, "cm/day");
    OstrelConstant<double>* lai = number(plants_, "meanLeafAreaIndex", 2);
    number(plants_, "meanExtinctionCoefficient", 0.6);
    OstrelBase* power = computed(stand_, "power", "Interception", "cm/day");
    OstrelBase* store = computed(stand_, "store", "InterceptionV2", "cm/day");
    const auto powerLaw = [](double c, double p) {
        return c * 0.044 * std::pow(std::min(p, 1.8), 0.53 - 0.18 * std::min(p, 1.8));
    };
    const auto filled = [](double c, double p, double l) {
        const double s = 0.00025 * l;
        return l > 0.0001 ? s * (1 - 1 / (1 + c * p / s)) : 0;
    };
    const struct {
        double lai, rain;
    } cases[] = {{2, 1}, {2, 3}, {5, 1}, {3.99, 0.5}, {4, 0.5}, {0, 1}, {2, 0}};
    Time t = 0.5;
    for (const auto& c : cases) {
        lai->value() = c.lai;
        rain->value() = c.rain;
        t += 1;
        const double cover = c.lai >= 4 ? 1 : 1 - std::exp(-0.6 * c.lai);
        EXPECT_NEAR(value(power, t), powerLaw(cover, c.rain), 1e-10) << c.lai << " " << c.rain;
        EXPECT_NEAR(value(store, t), filled(cover, c.rain, c.lai), 1e-15) << c.lai << " " << c.rain;
    }
}

// A yearly wave peaking on day 213 and a daily one peaking at 14:00, each damped by exp(-z / d)
// and delayed by z / d (d = sqrt(2 D / w), D = 3e-8 m2/s). 1 August is day 213.
TEST_F(WeatherTest, SoilTemperatureFollowsTwoDampedWaves) {
    date(1, 8);
    OstrelBase* soil = plain(environment_, "soil");
    number(soil, "maxSurfaceTemperature", 30, "degreesC");
    number(soil, "minSurfaceTemperature", 10, "degreesC");
    number(soil, "yearlyMaxSurfaceTemperature", 25, "degreesC");
    number(soil, "yearlyMinSurfaceTemperature", 5, "degreesC");
    OstrelBase* temperature = computed(plain(origin(), "soilState"), "soilTemperature",
                                       "SimpleSoilTemperature", "degreesC");
    const double pi = std::acos(-1.0);
    const double year = std::sqrt(2 * 3e-8 / (2 * pi / (365 * 86400.0)));
    const double day = std::sqrt(2 * 3e-8 / (2 * pi / 86400));
    const auto expected = [&](Time t, double depth) {  // depth in m, t within day 213
        const double ty = 15 + 10 * std::exp(-depth / year) * std::cos(-depth / year);
        const double hour = 86400 * t - 50400;
        return ty + std::exp(-depth / day) *
                        (20 - ty + 10 * std::cos(hour * 2 * pi / 86400 - depth / day));
    };
    const auto at = [&](Time t, double y) {
        double out = 0;
        temperature->get(t, Coordinate(0, y, 0), out);
        return out;
    };
    EXPECT_NEAR(at(14.0 / 24, 0), 30, 1e-9);
    EXPECT_NEAR(at(6.0 / 24, 0), 15, 1e-9);
    EXPECT_NEAR(at(6.0 / 24, -10), expected(6.0 / 24, 0.1), 1e-9);
    EXPECT_NEAR(at(0.5, -100), expected(0.5, 1), 1e-9);
    EXPECT_NEAR(at(0.5, 5), at(0.5, 0), 1e-12);
    EXPECT_EQ(warningCount("We are above ground!"), 1);
}

}  // namespace
}  // namespace ostrel
