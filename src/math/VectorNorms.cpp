/*
 * Computes an inner product and the usual vector norms with plain loops that leave their arguments
 * unchanged.
 */
#include "math/VectorNorms.h"

#include <algorithm>
#include <cmath>

#include "tools/Messages.h"
#include "tools/Text.h"

namespace ostrel {

// The length of a sets the range; further elements of b are ignored.
double innerProduct(const std::valarray<double>& a, const std::valarray<double>& b) {
    if (b.size() < a.size()) {
        msg::error("innerProduct: the second vector has " + convertToString(b.size()) +
                   " elements, the first " + convertToString(a.size()));
    }
    double sum = 0.0;
    for (std::size_t i = 0; i < a.size(); ++i) sum += a[i] * b[i];
    return sum;
}

double maxNorm(const std::valarray<double>& a) {
    // min() and max() are undefined for an empty valarray.
    if (a.size() == 0) return 0.0;
    // For {-5, 2, 3} this compares 5 with 3 and gives 5.
    return std::max(std::abs(a.min()), std::abs(a.max()));
}

double L1Norm(const std::valarray<double>& a) {
    double sum = 0.0;
    for (const double value : a) sum += std::abs(value);
    return sum;
}

double L2Norm(const std::valarray<double>& a) {
    double sum = 0.0;
    for (const double value : a) sum += value * value;
    return std::sqrt(sum);
}

}  // namespace ostrel
