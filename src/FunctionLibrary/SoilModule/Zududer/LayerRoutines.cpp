// The layer's own names for routines whose work lives in the kernels or in the coupling class.
#include "FunctionLibrary/SoilModule/Zududer/LayerRoutines.h"

#include <cmath>

#include "FunctionLibrary/SoilModule/Zududer/Zududer.h"
#include "FunctionLibrary/SoilModule/kernels/Hydraulics.h"
#include "FunctionLibrary/SoilModule/kernels/Mineralisation.h"
#include "FunctionLibrary/SoilModule/kernels/SoilVTK.h"

namespace ostrel::zududer {

void setatmquorvel(double t, const Grid& g, Water& w, Boundary& b) {
    set_atmosphere(t, g, w, b, false);
}

void elem(std::int64_t e, std::int64_t s, const Grid& g, std::int32_t& i, std::int32_t& j,
          std::int32_t& k, std::int32_t& l, double& wi, double& wj, double& wk, double& wl,
          double& fraction) {
    // Callers count from 1 and the coupling from 0, so e = 1, s = 1 arrives there as 0, 0.
    Zududer::calc_elem_corners(e - 1, s - 1, g.mesh, i, j, k, l, wi, wj, wk, wl, fraction);
}

void determinant(std::int64_t e, std::int64_t s, const Grid& g, std::array<double, 4>& b,
                 std::array<double, 4>& c, std::array<double, 4>& d) {
    if (s >= 1 && s <= 5) {
        // The coupling's look-up gives the vectors already scaled: undo nothing, take them.
        Zududer::calc_det(e - 1, s - 1, g.mesh, b, c, d);
        return;
    }
    // For any other s the arrays are input as well as output: the caller must have filled them,
    // and a second call would scale them again.
    const auto& L = g.mesh.layout;
    for (int m = 0; m < 4; ++m) {
        b[m] *= L.dy * L.dz;
        c[m] *= L.dx * L.dz;
        d[m] *= L.dx * L.dy;
    }
}

double geomin(Grid& g, const std::vector<int>& kode) {
    const auto& m = g.mesh;
    // tlinf divides by these totals, so they have to match the codes in force when it runs.
    g.swidth = m.widthTotals(kode);
    const std::size_t nx = m.layout.nx, layer = nx * m.layout.ny;
    // Leaves before layer - 1 can wrap round, as both indices are unsigned.
    if (layer == 0) return 0;
    // Extents run from the first node to the last of the first row and first layer; the absolute
    // value lets an axis run either way.
    return std::abs((m.y[layer - 1] - m.y[0]) * (m.x[nx - 1] - m.x[0]));
}

double fc(double h, const soil::VanGenuchtenParameters& p) { return soil::capacity(h, p); }
double fq(double h, const soil::VanGenuchtenParameters& p) { return soil::waterContent(h, p); }
double fh(double relativeSaturation, const soil::VanGenuchtenParameters& p) {
    return soil::headAtSaturation(relativeSaturation, p);
}
double fqh(double gwl, double aqh, double bqh) { return -aqh * std::exp(bqh * std::abs(gwl)); }

void dirich(Water& water) {
    auto& w = water.w;
    for (std::size_t i = 0; i < w.kode.size(); ++i) {
        if (w.kode[i] <= 0) continue;
        // The huge diagonal swamps the row's other terms, so solving returns the given head: for
        // hNew = -100 the right-hand side is -1e33, and -1e33 / 1e31 = -100. Assembling the matrix
        // afterwards would undo this.
        water.a[water.pattern.at(i, water.pattern.iadd[i])] = 1e31;
        w.rhs[i] = 1e31 * w.hNew[i];
    }
}

void outvtk_construct() { SoilVTK::openPVD(); }
void outvtk_destruct() { SoilVTK::closePVD(); }

void soilmoistureeffectsonmineralisation(const std::vector<double>& h,
                                         std::vector<double>& factor) {
    factor.resize(h.size());
    for (std::size_t i = 0; i < h.size(); ++i) factor[i] = soil::moistureFactor(h[i]);
}

}  // namespace ostrel::zududer
