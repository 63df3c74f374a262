#pragma once

#include <vector>

namespace ostrel {

/// The roots of a x^2 + b x + c = 0, x1 >= x2 when a > 0. Answers 0 when they were found (one
/// root, x1 = x2, if a is 0), 1 when there is no real root and 2 when a and b are both 0; x1 and
/// x2 are left alone unless the answer is 0.
int quadraticFormula(double a, double b, double c, double& x1, double& x2);

/// Solves a tridiagonal system of n = rhs.size() >= 3 rows with constant bands: row 0 is
/// first x0 + upper x1, the last row lower x(n-2) + last x(n-1), and the rows between
/// lower x(i-1) + diagonal xi + upper x(i+1). x is made at least n long.
void tridiagonalSolver(double first, double upper, double diagonal, double lower, double last,
                       const std::vector<double>& rhs, std::vector<double>& x);

/// The Thomas algorithm in place: rhs becomes the solution, diagonal and upper are overwritten.
/// lower[0] and upper[n-1] are not used.
void tridiagonalSolver(std::vector<double>& diagonal, const std::vector<double>& lower,
                       std::vector<double>& upper, std::vector<double>& rhs);

// Aggregations, chosen by name by the local nutrient response.

/// 1 for an empty list.
double elementMultiplication(const std::vector<double>& values);
/// The smallest element, but at most 1e10.
double vectorsMinimum(const std::vector<double>& values);
/// The largest element, but at least -1e10.
double vectorsMaximum(const std::vector<double>& values);
/// Not a number for an empty list.
double vectorsAverage(const std::vector<double>& values);
/// The element farthest from 1, the first of equally far ones; 1 for an empty list.
double vectorsMaxRelativeDeviationFromOne(const std::vector<double>& values);

}  // namespace ostrel

/// For the soil routines: answer = value is not a number.
extern "C" void isnotanumber(double& value, bool& answer);
