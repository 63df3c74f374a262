#pragma once

namespace ostrel {

// The saturation vapour pressure of water over its two temperature ranges, in hPa for degreesC.
// A temperature outside both ranges ends the run with the given text.

/// Which formula covers a temperature, or a pair of temperatures together.
enum class SaturationForm { buck, magnus };
/// Buck's form for -80..50 degreesC, else Magnus' form for -45..60 degreesC.
SaturationForm saturationForm(double low, double high, const char* outOfRange);
/// e0(T) in hPa.
double saturationPressure(double temperature, SaturationForm form);
double saturationPressure(double temperature, const char* outOfRange);
/// de0/dT in hPa/degreesC.
double saturationSlope(double temperature, const char* outOfRange);

}  // namespace ostrel
