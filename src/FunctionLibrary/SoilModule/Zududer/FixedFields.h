#pragma once

#include <cstdint>
#include <string>

namespace ostrel::zududer {

/// Fixed-width fields of the routine layer's text files, right-aligned in `width`; a value that
/// does not fit gives `width` asterisks.
std::string fixedField(double v, int width, int decimals);       // F w.d
std::string exponentField(double v, int width, int decimals);    // E w.d: 0.ddddE+xx
std::string scientificField(double v, int width, int decimals);  // 1PE w.d: d.ddddE+xx
std::string integerField(std::int64_t v, int width);             // I w
/// A number of a free-form record: the shortest text that reads back as the same double.
std::string freeNumber(double v);

}  // namespace ostrel::zududer
