// The coupling class's own views of the routine layer's tetrahedra and hydraulic functions: each
// reads the same soil kernels that the routines use.
#include <cmath>

#include "FunctionLibrary/SoilModule/Zududer/LayerRoutines.h"
#include "FunctionLibrary/SoilModule/Zududer/Zududer.h"
#include "FunctionLibrary/SoilModule/kernels/Hydraulics.h"

namespace ostrel {

namespace {

// Maps a cell and a sub-number to the grid's tetrahedron index. Sub-numbers 0 to 3 pass through,
// and everything else, negatives included, means the fifth one: s = 7 and s = -1 both give 4. The
// cell number e is cast without a test, so it must be a valid 0-based cell.
std::size_t tetrahedron(const soil::SoilGrid& grid, std::int64_t e, std::int64_t s) {
    const std::size_t sub = s >= 0 && s <= 3 ? static_cast<std::size_t>(s) : 4;
    return grid.tetraOf(static_cast<std::size_t>(e), sub);
}

}  // namespace

// Gives a tetrahedron's corners with their weights in matching order, so wi belongs to node i and
// so on. The shape's values are passed on as they are.
void Zududer::calc_elem_corners(std::int64_t e, std::int64_t s, const soil::SoilGrid& grid,
                                std::int32_t& i, std::int32_t& j, std::int32_t& k, std::int32_t& l,
                                double& wi, double& wj, double& wk, double& wl, double& fraction) {
    const std::size_t t = tetrahedron(grid, e, s);
    const auto& nodes = grid.tetraNodes[t];
    const auto& shape = grid.shape(t);
    // Node numbers leave here counted from 1, while the grid counts from 0: grid node 0 is
    // returned as 1. Callers must subtract 1 before indexing a node array.
    i = static_cast<std::int32_t>(nodes[0] + 1);
    j = static_cast<std::int32_t>(nodes[1] + 1);
    k = static_cast<std::int32_t>(nodes[2] + 1);
    l = static_cast<std::int32_t>(nodes[3] + 1);
    wi = shape.weight[0];
    wj = shape.weight[1];
    wk = shape.weight[2];
    wl = shape.weight[3];
    fraction = shape.fraction;
}

// Picks the tetrahedron by the same rule as calc_elem_corners, so equal e and s refer to the same
// shape in both.
void Zududer::calc_det(std::int64_t e, std::int64_t s, const soil::SoilGrid& grid,
                       std::array<double, 4>& b, std::array<double, 4>& c,
                       std::array<double, 4>& d) {
    const auto& shape = grid.shape(tetrahedron(grid, e, s));
    b = shape.b;
    c = shape.c;
    d = shape.d;
}

// Sets the kernel's third argument explicitly, which outvtk leaves at its default; the two calls
// need not be interchangeable.
double Zududer::calc_fk(double h, const soil::VanGenuchtenParameters& p) {
    return zududer::fk(h, p, true);
}
double Zududer::calc_fc(double h, const soil::VanGenuchtenParameters& p) {
    return zududer::fc(h, p);
}
double Zududer::calc_fq(double h, const soil::VanGenuchtenParameters& p) {
    return zududer::fq(h, p);
}
// Takes a relative saturation, where the three functions before it take a head.
double Zududer::calc_fh(double relativeSaturation, const soil::VanGenuchtenParameters& p) {
    return zududer::fh(relativeSaturation, p);
}
// Needs no soil parameters: the result depends on gwl and the two coefficients alone.
double Zududer::calc_Fqh(double gwl, double aqh, double bqh) { return zududer::fqh(gwl, aqh, bqh); }

}  // namespace ostrel
