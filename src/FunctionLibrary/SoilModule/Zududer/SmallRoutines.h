#pragma once

#include <cstdint>
#include <istream>
#include <vector>

namespace ostrel::zududer {

// Small routines of the routine layer that a run does not call: the layer's own start values,
// text-file skipping and tetrahedron volumes.

/// The clock's start values: initial time, step, smallest step, print counter, preferred and
/// previous step (day).
void tminquorvel(double& tinit, double& dt, double& dtmin, double& tprint0, double& dtopt,
                 double& dtold);
/// The groundwater level (cm), the seepage and free-drainage flags, the deep-drainage and
/// bottom-flux constants.
void atminquorvel(double& gwl0l, std::int8_t& freed, std::int8_t& seepf, std::int8_t& qgwlf,
                  double& aqh, double& bqh, double& hseep);
/// True for an even n, negative numbers included.
bool iseven(std::int64_t n);
/// The water step's iteration limit, head and water-content tolerances and five flags.
void basinfquorvel(std::int64_t& maxit, double& tolth, double& tolh, std::int8_t& lwat,
                   std::int8_t& lchem, std::int8_t& linit, std::int8_t& lequil,
                   std::int8_t& lscreen, std::int8_t& lmin);
/// Reads and drops `count` lines of `in`.
void forwardfile(std::istream& in, std::int64_t count);
/// Volume (cm3) of the tetrahedron on nodes i, j, k, l (numbered from 1).
double volumetetrahedron(std::int64_t i, std::int64_t j, std::int64_t k, std::int64_t l,
                         const std::vector<double>& x, const std::vector<double>& y,
                         const std::vector<double>& z);
/// Copies the text of "simulationControls/ZududerInputFolder" into the buffer, blank-padded to
/// the capacity, and gives its length; a text longer than the capacity is a run-ending error.
void getinputfilefolder(int& length, char* buffer, const int& capacity);

}  // namespace ostrel::zududer
