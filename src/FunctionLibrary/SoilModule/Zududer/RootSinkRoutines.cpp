// The routine layer's own root sink routines. A run takes the coupling class's matching instead;
// these walk the segments and match each position afresh.
#include "FunctionLibrary/SoilModule/Zududer/RootSinkRoutines.h"

#include <algorithm>
#include <cmath>
#include <numeric>

#include "tools/Messages.h"

namespace ostrel::zududer {

namespace {

constexpr int ignoreRootPlacement = 2;

double mean(const std::vector<double>& v) {
    return v.empty() ? 0 : std::accumulate(v.begin(), v.end(), 0.0) / static_cast<double>(v.size());
}

/// Rounds to the nearest index, or fails for a value no index can hold.
bool nearestIndex(double v, long& index) {
    // Halves round upwards: 2.5 gives 3 and -0.5 gives 0.
    const double r = std::floor(v + 0.5);
    // Written as a negated comparison so that NaN fails as well as infinity and huge values.
    if (!(std::abs(r) < 1e15)) return false;
    index = static_cast<long>(r);
    return true;
}

}  // namespace

// Only the counters are reset, so entries of neighbs and nodedis from nrneigh onwards may be left
// from an earlier position and must not be read. The weights are raw; callers divide them by
// sumdis.
void matchingrootnodes(double xr, double yr, double zr, const RegularGrid& g, RootMatch& m) {
    m.nomatch = false;
    m.nrneigh = 0;
    m.sumdis = 0;
    const std::size_t stride = g.nx * g.ny, count = stride * g.nz;
    if (count == 0) {
        m.nomatch = true;
        return;
    }
    // Nodes are numbered along x first, then y, then z, so the ends of an axis are node 0 and the
    // last node of the first row, of the first layer or of the grid.
    const double xmin = std::min(g.x[0], g.x[g.nx - 1]), xmax = std::max(g.x[0], g.x[g.nx - 1]);
    const double ymin = std::min(g.y[0], g.y[stride - 1]);
    const double ymax = std::max(g.y[0], g.y[stride - 1]);
    const double zmin = std::min(g.z[0], g.z[count - 1]);
    const double zmax = std::max(g.z[0], g.z[count - 1]);
    // The negated form also turns away a position with a NaN coordinate.
    if (!(xr >= xmin && xr <= xmax && yr >= ymin && yr <= ymax && zr >= zmin && zr <= zmax)) {
        m.nomatch = true;
        return;
    }
    // An axis with a single node has no extent; a spacing of 1 keeps the divisions below from
    // being by zero.
    const auto spacing = [](double extent, std::size_t n) {
        return n > 1 ? extent / static_cast<double>(n - 1) : 1.0;
    };
    const double dx = spacing(xmax - xmin, g.nx), dy = spacing(ymax - ymin, g.ny);
    const double dz = spacing(zmax - zmin, g.nz);
    long layer = 0, row = 0, column = 0;
    // Indices count from xmin, ymin and zmax, so node numbers must rise with x and y and fall with
    // z, at even spacing. With zmax = 0 and dz = 2, zr = -5 gives 2.5 and so layer 3.
    if (!nearestIndex((zmax - zr) / dz, layer) || !nearestIndex((yr - ymin) / dy, row) ||
        !nearestIndex((xr - xmin) / dx, column)) {
        m.nomatch = true;
        return;
    }
    // The squared diagonal of one grid cell plus 1 % for rounding: unit spacings give 3.03, so
    // nodes up to about 1.74 away are taken.
    const double reach2 = 1.01 * (dx * dx + dy * dy + dz * dz);
    // Each axis is bounded on its own: a column past the end of a row is not the next row's
    // first node.
    const auto inside = [](long i, std::size_t n) { return i >= 0 && i < static_cast<long>(n); };
    // Searches one step each way round the nearest node, at most 3 x 3 x 3 = 27 candidates.
    for (long l = layer - 1; l <= layer + 1; ++l)
        for (long r = row - 1; r <= row + 1; ++r)
            for (long c = column - 1; c <= column + 1; ++c) {
                if (!inside(l, g.nz) || !inside(r, g.ny) || !inside(c, g.nx)) continue;
                const auto n = static_cast<std::size_t>(l) * stride +
                               static_cast<std::size_t>(r) * g.nx + static_cast<std::size_t>(c);
                const double ddx = xr - g.x[n], ddy = yr - g.y[n], ddz = zr - g.z[n];
                const double d2 = ddx * ddx + ddy * ddy + ddz * ddz;
                if (!(d2 <= reach2)) continue;
                if (m.nrneigh == m.neighbs.size())
                    msg::error("matchingRootNodes: more than 27 neighbours");
                const double d3 = std::pow(d2, 1.5);
                // The weight is the inverse cube of the distance: a node 2 away has d2 = 4, d3 = 8
                // and weight 0.125. The cap avoids dividing by zero when the position lies on a
                // node, and lets that node dominate.
                const double w = d3 < 1e-8 ? 1e8 : 1 / d3;
                m.neighbs[m.nrneigh] = n;
                m.nodedis[m.nrneigh] = w;
                ++m.nrneigh;
                m.sumdis += w;
            }
    if (m.nrneigh == 0) {
        m.nomatch = true;
    } else if (m.nrneigh > 1 && m.sumdis <= 0) {
        msg::error(
            "Zududer::matchingRootNodes: programming error: sumdis=0 while number of nodes is "
            "larger than 1");
    }
}

// The setters name no segment, so they rely on the walk: getrootsegments(true, ...) starts it, and
// all three values must be set before the next call moves on.
void setrootsurfacevalues(const RegularGrid& g, double t, const std::vector<double>& conc,
                          const std::vector<double>& head, const std::vector<double>& theta,
                          int mode, RootSegments& roots) {
    double x = 0, y = 0, z = 0;
    if (mode == ignoreRootPlacement) {
        // Without root placement every segment gets the same plain mean over the nodes, not
        // weighted by volume.
        const double c = mean(conc), h = mean(head), th = mean(theta);
        for (bool more = roots.getrootsegments(true, x, y, z); more;
             more = roots.getrootsegments(false, x, y, z)) {
            roots.setrootsurfacehydraulichead(t, h);
            roots.setrootsurfacevolumetricwatercontent(t, th);
            roots.setrootsurfaceconcentration(t, c);
        }
        return;
    }
    RootMatch m;
    for (bool more = roots.getrootsegments(true, x, y, z); more;
         more = roots.getrootsegments(false, x, y, z)) {
        matchingrootnodes(x, y, z, g, m);
        double h = 0, th = 0, c = 0;
        if (m.nomatch) {
            // A segment outside the grid gets an extremely dry head, with water content and
            // concentration left at 0.
            h = -1e8;
        } else if (m.sumdis <= 0) {
            const std::size_t n = m.neighbs[0];
            h = head[n];
            th = theta[n];
            c = conc[n];
        } else {
            for (std::size_t k = 0; k < m.nrneigh; ++k) {
                // Scales the weights in place so that they add up to 1: nodes at distances 1 and 2
                // have weights 1 and 0.125, which become 8/9 and 1/9. The next segment's match
                // fills them anew.
                m.nodedis[k] /= m.sumdis;
                const std::size_t n = m.neighbs[k];
                h += m.nodedis[k] * head[n];
                th += m.nodedis[k] * theta[n];
                c += m.nodedis[k] * conc[n];
            }
        }
        roots.setrootsurfacehydraulichead(t, h);
        roots.setrootsurfacevolumetricwatercontent(t, th);
        roots.setrootsurfaceconcentration(t, c);
    }
}

void betdis(const RegularGrid& g, double t0, double t1, std::vector<double>& sink,
            std::vector<double>& csink, const std::vector<double>& volume,
            const std::vector<double>& nutrientWeight, int mode, RootSegments& roots) {
    // Contributions are added node by node below, so values from the previous call must go first.
    std::fill(sink.begin(), sink.end(), 0.0);
    std::fill(csink.begin(), csink.end(), 0.0);
    double x = 0, y = 0, z = 0, water = 0, nutrient = 0;
    if (mode == ignoreRootPlacement) {
        for (bool more = roots.getrootsegments(true, x, y, z); more;
             more = roots.getrootsegments(false, x, y, z)) {
            water += roots.getrootsegmentwateruptake(t0, t1);
            nutrient += roots.getrootsegmentnutrientuptake(t0, t1);
        }
        const double volumes = std::accumulate(volume.begin(), volume.end(), 0.0);
        const double weights = std::accumulate(nutrientWeight.begin(), nutrientWeight.end(), 0.0);
        const double meanVolume = mean(volume);
        for (std::size_t n = 0; n < sink.size(); ++n) {
            // Water is taken at one uniform rate, whatever the size of a node's volume.
            sink[n] = water / volumes;
            // Nutrient follows the nodes' weights: with volumes 2 and 2, weights 1 and 3 and an
            // uptake of 8, the rates are 1 and 3, which over the volumes give 2 + 6 = 8.
            csink[n] = nutrientWeight[n] / weights * nutrient / meanVolume;
        }
        return;
    }
    RootMatch m;
    std::array<double, 27> share{};
    for (bool more = roots.getrootsegments(true, x, y, z); more;
         more = roots.getrootsegments(false, x, y, z)) {
        matchingrootnodes(x, y, z, g, m);
        // A segment without a match enters neither the fields nor the two totals, so the checks
        // below compare matched uptake only.
        if (m.nomatch) continue;
        const double W = roots.getrootsegmentwateruptake(t0, t1);
        const double U = roots.getrootsegmentnutrientuptake(t0, t1);
        water += W;
        nutrient += U;
        double shares = 0;
        for (std::size_t k = 0; k < m.nrneigh; ++k) {
            const std::size_t n = m.neighbs[k];
            sink[n] += W * m.nodedis[k] / m.sumdis;
            // Nutrient is shared by closeness times nutrient weight: distance weights 1 and 0.125
            // with nutrient weights 1 and 8 split the uptake equally. Water above goes by
            // closeness alone.
            share[k] = m.nodedis[k] * nutrientWeight[n];
            shares += share[k];
        }
        // If no neighbour has nutrient weight there is nothing to share by; the division is
        // skipped and this uptake stays out of csink.
        if (shares > 0)
            for (std::size_t k = 0; k < m.nrneigh; ++k)
                csink[m.neighbs[k]] += U * share[k] / shares;
    }
    const double csum = std::accumulate(csink.begin(), csink.end(), 0.0);
    // Compares amounts, so it has to come before the division by volume. The tolerance is 0.05 %
    // of the placed sum: a sum of 100 may differ by 0.05.
    if (csum > 0 && std::abs(csum - nutrient) > 5e-4 * csum)
        msg::warning(
            "Zududer::betdis: total of solute uptake by roots does not equal extraction of solute "
            "uptake",
            0);
    const double wsum = std::accumulate(sink.begin(), sink.end(), 0.0);
    if (wsum > 0 && std::abs(wsum - water) > 5e-4 * wsum)
        msg::warning(
            "Zududer::betdis: total water uptake by roots does not equal extraction of water from "
            "column.",
            0);
    // Until here both fields hold amounts per node; this makes them rates per unit volume, so each
    // node needs a volume above zero.
    for (std::size_t n = 0; n < sink.size(); ++n) {
        sink[n] /= volume[n];
        csink[n] /= volume[n];
    }
}

}  // namespace ostrel::zududer
