#pragma once

#include <valarray>

namespace ostrel {

/// Sums run over the elements in ascending order; each gives 0 for an empty vector.
double innerProduct(const std::valarray<double>& a, const std::valarray<double>& b);
/// The larger of the absolute values of the smallest and the largest element.
double maxNorm(const std::valarray<double>& a);
double L1Norm(const std::valarray<double>& a);
double L2Norm(const std::valarray<double>& a);

}  // namespace ostrel
