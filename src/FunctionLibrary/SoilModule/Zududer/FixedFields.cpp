/*
 * Turns numbers into right-aligned text of a fixed width, and into shortest round-trip text for
 * free-form records. The fixed-width functions first build the digits and then pass them through
 * fit, which pads on the left or fills the field with asterisks. Both exponent forms share
 * exponentText, which differs only in where the point stands. Nothing is kept between calls.
 */
#include "FunctionLibrary/SoilModule/Zududer/FixedFields.h"

#include <charconv>
#include <cmath>
#include <cstdio>

namespace ostrel::zududer {
namespace {

// With width 3, "12" becomes " 12" and "1234" becomes "***", so a cut number can never be read as
// a valid one.
std::string fit(std::string text, int width) {
    if (static_cast<int>(text.size()) > width)
        return std::string(static_cast<std::size_t>(width), '*');
    return std::string(static_cast<std::size_t>(width) - text.size(), ' ') + text;
}

/// Mantissa digits and exponent of |v| = 0.d1d2... x 10^e, rounded to `digits` digits.
std::string exponentText(double v, int digits, int leading) {
    if (!std::isfinite(v)) return std::isnan(v) ? "NaN" : (v < 0 ? "-Infinity" : "Infinity");
    char buffer[64];
    // %E gives d.ddd E+xx; shift the point for the 0.ddd form.
    std::snprintf(buffer, sizeof buffer, "%.*E", digits - 1, std::abs(v));
    std::string s = buffer;
    const auto e = s.find('E');
    std::string mantissa = s.substr(0, e);
    int exponent = std::stoi(s.substr(e + 1));
    std::string body;
    if (leading == 0) {
        std::string digitsOnly;
        for (char c : mantissa)
            if (c != '.') digitsOnly.push_back(c);
        body = "0." + digitsOnly;
        // Moving the point left raises the exponent by one: 123.4 with 4 digits goes from
        // 1.234E+02 to 0.1234E+03. Zero keeps exponent 0.
        if (v != 0) exponent += 1;
    } else {
        body = mantissa;
    }
    const int magnitude = std::abs(exponent);
    // A three-digit exponent takes the place of the letter E, which keeps the width: 1e-120 with 4
    // digits gives 0.1000-119.
    std::snprintf(buffer, sizeof buffer, magnitude > 99 ? "%c%03d" : "E%c%02d",
                  exponent < 0 ? '-' : '+', magnitude);
    return (v < 0 ? "-" : "") + body + buffer;
}

}  // namespace

std::string fixedField(double v, int width, int decimals) {
    char buffer[512];
    if (!std::isfinite(v) || std::abs(v) > 1e300) return fit(std::string(600, '*'), width);
    std::snprintf(buffer, sizeof buffer, "%.*f", decimals, v);
    std::string s = buffer;
    // A negative zero is written as zero.
    if (s.size() > 1 && s[0] == '-' && s.find_first_not_of("0.", 1) == std::string::npos) {
        // For example, -0.04 with one decimal prints as "-0.0" and leaves as "0.0".
        s.erase(0, 1);
    }
    return fit(s, width);
}

std::string exponentField(double v, int width, int decimals) {
    return fit(exponentText(v, decimals, 0), width);
}

std::string scientificField(double v, int width, int decimals) {
    return fit(exponentText(v, decimals + 1, 1), width);
}

std::string integerField(std::int64_t v, int width) { return fit(std::to_string(v), width); }

std::string freeNumber(double v) {
    char buffer[64];
    const auto r = std::to_chars(buffer, buffer + sizeof buffer, v);
    return std::string(buffer, r.ptr);
}

}  // namespace ostrel::zududer
