/*
 * Works out what the solute system needs besides the element matrices: velocities, dispersion,
 * stability limits, upstream factors, reaction sums and boundary terms. The functions hand results
 * on through one TransportCoefficients, so order matters: velocities fills the V fields,
 * dispersion reads them, and stability and upstreamFactors read both. The node fields must have
 * been sized before that chain starts. The edge numbering is built on demand and outlives the node
 * fields, and the stability extremes carry over from call to call.
 */
#include "FunctionLibrary/SoilModule/kernels/SoluteTransport.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <utility>

#include "tools/Messages.h"

namespace ostrel::soil {

// Only the node fields get their size here; the edge tables stay empty, which is how
// upstreamFactors knows that it still has to number the edges.
TransportCoefficients::TransportCoefficients(std::size_t n)
    : Vx(n), Vy(n), Vz(n), Dxx(n), Dyy(n), Dzz(n), Dxy(n), Dxz(n), Dyz(n) {}

void TransportCoefficients::sizeNodeFields(std::size_t nodes) {
    for (auto* field : {&Vx, &Vy, &Vz, &Dxx, &Dyy, &Dzz, &Dxy, &Dxz, &Dyz}) field->resize(nodes);
}

// Swapping with an empty temporary gives the memory back, which clear() would not do. The edge
// tables are kept, so the costly sort in indexEdges is not repeated.
void TransportCoefficients::releaseNodeFields() {
    for (auto* field : {&Vx, &Vy, &Vz, &Dxx, &Dyy, &Dzz, &Dxy, &Dxz, &Dyz})
        std::vector<double>().swap(*field);
}

// Each tetrahedron subtracts its gradient at its four corners; the last loop turns the sums into
// means and multiplies by the node's own K. That is why the fields must start from zero.
void velocities(const SoilGrid& grid, const std::vector<double>& h, const std::vector<double>& K,
                TransportCoefficients& c) {
    std::fill(c.Vx.begin(), c.Vx.end(), 0.0);
    std::fill(c.Vy.begin(), c.Vy.end(), 0.0);
    std::fill(c.Vz.begin(), c.Vz.end(), 0.0);
    const std::size_t count = grid.numTetra();
    for (std::size_t t = 0; t < count; ++t) {
        const auto& p = grid.tetraNodes[t];
        const TetraShape& s = grid.shape(t);
        const double det = 6 * s.volume;
        double gx = 0, gy = 0, gz = 0;
        for (int m = 0; m < 4; ++m) {
            gx += s.b[m] * h[p[m]];
            gy += s.c[m] * h[p[m]];
            gz += s.d[m] * h[p[m]];
        }
        gx /= det;
        gy /= det;
        gz = gz / det + 1;
        for (int m = 0; m < 4; ++m) {
            c.Vx[p[m]] -= gx;
            c.Vy[p[m]] -= gy;
            c.Vz[p[m]] -= gz;
        }
    }
    for (std::size_t n = 0; n < c.Vx.size(); ++n) {
        // A node in no tetrahedron keeps velocity 0 instead of dividing by zero.
        if (grid.subelementsPerNode[n] == 0) continue;
        const double f = K[n] / grid.subelementsPerNode[n];
        c.Vx[n] *= f;
        c.Vy[n] *= f;
        c.Vz[n] *= f;
    }
}

// Needs the velocities of the same time level. Dm already contains the water content: with th and
// thetaS both 0.125, tau is 0.5 and Dm is 0.0625 Dw. The tensor is symmetric, so six fields hold
// it.
void dispersion(const std::vector<double>& theta, const std::vector<double>& thetaS,
                const SoluteSoil& soil, double dt, const TransportSettings& s,
                TransportCoefficients& c) {
    for (std::size_t n = 0; n < theta.size(); ++n) {
        const double th = theta[n];
        const double tau = std::pow(th, 7.0 / 3.0) / (thetaS[n] * thetaS[n]);
        const double Dm = tau * th * soil.Dw[n];
        const double vx = c.Vx[n], vy = c.Vy[n], vz = c.Vz[n];
        const double v = std::sqrt(vx * vx + vy * vy + vz * vz);
        // In still water only diffusion remains, equal in all directions, and the divisions by v
        // below would give NaN.
        if (v == 0) {
            c.Dxx[n] = c.Dyy[n] = c.Dzz[n] = Dm;
            c.Dxy[n] = c.Dxz[n] = c.Dyz[n] = 0;
            continue;
        }
        double DL = soil.DL[n];
        const double DT = soil.DT[n];
        // Raises DL just enough that DL * v + Dm reaches dt * v * v / (rho * Kd + th) / PeCr; a DL
        // that is already larger stays.
        if (s.artificialDispersion)
            DL = std::max(DL, dt * v / (soil.rho[n] * soil.Kd[n] + th) / s.PeCr - Dm / v);
        c.Dxx[n] = DL * vx * vx / v + DT * vy * vy / v + DT * vz * vz / v + Dm;
        c.Dyy[n] = DL * vy * vy / v + DT * vx * vx / v + DT * vz * vz / v + Dm;
        c.Dzz[n] = DL * vz * vz / v + DT * vx * vx / v + DT * vy * vy / v + Dm;
        c.Dxy[n] = (DL - DT) * vx * vy / v;
        c.Dxz[n] = (DL - DT) * vx * vz / v;
        c.Dyz[n] = (DL - DT) * vy * vz / v;
    }
}

// The peclet, courant and peCrMax fields can only grow here and dtMaxC can only shrink, so a
// caller that wants fresh values must reset them. Water contents must be above zero, as they
// divide.
void stability(const SoilGrid& grid, const std::vector<double>& theta, const SoluteSoil& soil,
               double dt, const TransportSettings& s, TransportCoefficients& c) {
    // The quotients of a node, once for the node instead of once for each of its tetrahedra:
    // the speeds along the axes and the retardation, four to a node. Made for each call: kept,
    // they would be room that nothing uses between the steps.
    std::vector<double> q(4 * theta.size());
    for (std::size_t n = 0; n < theta.size(); ++n) {
        q[4 * n] = std::abs(c.Vx[n]) / theta[n];
        q[4 * n + 1] = std::abs(c.Vy[n]) / theta[n];
        q[4 * n + 2] = std::abs(c.Vz[n]) / theta[n];
        q[4 * n + 3] = 1 + soil.rho[n] * soil.Kd[n] / theta[n];
    }
    const std::size_t count = grid.numTetra();
    for (std::size_t t = 0; t < count; ++t) {
        const auto& p = grid.tetraNodes[t];
        const auto& w = grid.shape(t).weight;
        double lo[3] = {1e300, 1e300, 1e300}, hi[3] = {-1e300, -1e300, -1e300};
        double D[3] = {}, V[3] = {}, vMax[3] = {}, rMin = 1e300;
        for (int m = 0; m < 4; ++m) {
            const std::size_t n = p[m];
            const double pos[3] = {grid.x[n], grid.y[n], grid.z[n]};
            const double vel[3] = {c.Vx[n], c.Vy[n], c.Vz[n]};
            const double* const nodeQ = &q[4 * n];
            for (int a = 0; a < 3; ++a) {
                lo[a] = std::min(lo[a], pos[a]);
                hi[a] = std::max(hi[a], pos[a]);
                V[a] += w[m] * vel[a];
                vMax[a] = std::max(vMax[a], nodeQ[a]);
            }
            D[0] += w[m] * c.Dxx[n];
            D[1] += w[m] * c.Dyy[n];
            D[2] += w[m] * c.Dzz[n];
            rMin = std::min(rMin, nodeQ[3]);
        }
        for (int a = 0; a < 3; ++a) {
            const double del = hi[a] - lo[a];
            // The floor on D avoids a division by zero where there is no dispersion, and the cap
            // in the next line keeps the stored number bounded.
            const double pec = std::abs(V[a]) * del / std::max(1e-30, D[a]);
            c.peclet = std::min(99999.0, std::max(c.peclet, pec));
            // Pairs the fastest corner with the smallest retardation, which gives the highest
            // Courant number the element's corners allow.
            const double cour = dt * vMax[a] / del / rMin;
            c.courant = std::max(c.courant, cour);
            // Without either stabilising method the step must also respect PeCr: with PeCr 5, a
            // Peclet number of 20 cuts the limit to a quarter, while 2 leaves it whole.
            const double f = (!s.upstreamWeighting && !s.artificialDispersion)
                                 ? std::min(1.0, s.PeCr / std::max(0.5, pec))
                                 : 1.0;
            // An axis without flow sets no limit; 1e30 is also the starting value of dtMaxC.
            const double limit = vMax[a] > 0 ? f * del * rMin / vMax[a] : 1e30;
            c.dtMaxC = std::min(c.dtMaxC, limit);
            c.peCrMax = std::max(c.peCrMax, cour * pec);
        }
    }
}

namespace {

/// Whether the tetrahedron edge at = 6 t + e runs from its higher node to its lower one.
bool downwards(const SoilGrid& grid, std::size_t at) {
    // Place 13, for example, is edge 1 of tetrahedron 2.
    const auto& p = grid.tetraNodes[at / upstreamEdges.size()];
    const auto& edge = upstreamEdges[at % upstreamEdges.size()];
    return p[edge[0]] > p[edge[1]];
}

// Gives each geometric edge one number although several tetrahedra may list it, in either
// direction. Sorting brings equal edges together, first then leads each listing to the earliest
// one, and a last pass in listing order hands out the codes.
void indexEdges(const SoilGrid& grid, TransportCoefficients& c) {
    const std::size_t count = grid.numTetra();
    const std::size_t listings = upstreamEdges.size() * count;
    // A listing's place must leave the top bit of 32 free for listedBothWays, and its edge's
    // number twice over must fit too: a grid of some 70 million nodes, far beyond memory.
    if (listings >= TransportCoefficients::listedBothWays)
        msg::error("Solute transport: the grid has too many tetrahedra for its edges' numbers");
    // Every tetrahedron edge as its two nodes, the lower first, with its place 6 t + e: sorted,
    // the listings of one edge lie together, the first of them first.
    std::vector<std::pair<std::uint64_t, std::uint32_t>> byEdge;
    byEdge.reserve(listings);
    for (std::size_t t = 0; t < count; ++t) {
        const auto& p = grid.tetraNodes[t];
        for (std::size_t e = 0; e < upstreamEdges.size(); ++e) {
            const std::uint64_t a = p[upstreamEdges[e][0]], b = p[upstreamEdges[e][1]];
            // The lower node fills the upper 32 bits, so 3 to 7 and 7 to 3 give the same key. Node
            // numbers must therefore fit in 32 bits.
            byEdge.emplace_back(std::min(a, b) << 32 | std::max(a, b),
                                static_cast<std::uint32_t>(upstreamEdges.size() * t + e));
        }
    }
    std::sort(byEdge.begin(), byEdge.end());
    // The first listing of each listing's edge.
    std::vector<std::uint32_t> first(listings);
    for (std::size_t k = 0; k < byEdge.size(); ++k) {
        const bool starts = k == 0 || byEdge[k].first != byEdge[k - 1].first;
        // Within a run of equal keys, each listing copies the answer of the one before it, which
        // already points to the run's start.
        first[byEdge[k].second] = starts ? byEdge[k].second : first[byEdge[k - 1].second];
    }
    // Numbered in the order of their first listings: a listing takes its edge's number twice,
    // plus 1 where it runs the other way.
    c.edgeOf.assign(count, {});
    c.firstListed.clear();
    // The ascending order is needed: a first listing has a lower place than its repeats, so its
    // code is set before they read it.
    for (std::size_t at = 0; at < listings; ++at) {
        std::uint32_t& code = c.edgeOf[at / upstreamEdges.size()][at % upstreamEdges.size()];
        if (first[at] == at) {
            code = static_cast<std::uint32_t>(2 * c.firstListed.size());
            c.firstListed.push_back(static_cast<std::uint32_t>(at));
            continue;
        }
        const std::size_t f = first[at];
        // A first listing has the even code 2 u, so halving it gives back the edge number u.
        const std::uint32_t edge = c.edgeOf[f / upstreamEdges.size()][f % upstreamEdges.size()] / 2;
        const bool reversed = downwards(grid, at) != downwards(grid, f);
        code = 2 * edge + (reversed ? 1 : 0);
        if (reversed) c.firstListed[edge] |= TransportCoefficients::listedBothWays;
    }
    c.firstListed.shrink_to_fit();
    // For an edge listed one way only, the second slot stays 0 and no code points to it.
    c.edgeFactors.assign(2 * c.firstListed.size(), 0.0);
}

}  // namespace

// Projects the mean velocity and mean dispersion of the two nodes onto the edge and turns their
// ratio into a factor with the sign of the flow from a to b. With q = 4 and F2 = 2 the result is
// coth(2) - 0.5, about 0.537.
double edgeFactor(const SoilGrid& grid, const TransportCoefficients& c, std::size_t a,
                  std::size_t b, bool& mirrors) {
    mirrors = false;
    const double ex0 = grid.x[b] - grid.x[a], ey0 = grid.y[b] - grid.y[a],
                 ez0 = grid.z[b] - grid.z[a];
    const double L = std::sqrt(ex0 * ex0 + ey0 * ey0 + ez0 * ez0);
    const double vx = (c.Vx[a] + c.Vx[b]) * 0.5, vy = (c.Vy[a] + c.Vy[b]) * 0.5,
                 vz = (c.Vz[a] + c.Vz[b]) * 0.5;
    const double vm = std::sqrt(vx * vx + vy * vy + vz * vz);
    // Written as a negation so that a NaN speed also returns 0, as still water does.
    if (!(vm >= 1e-30)) return 0;
    const double ex = ex0 / L, ey = ey0 / L, ez = ez0 / L;
    auto mean = [&](const std::vector<double>& d) { return (d[a] + d[b]) * 0.5; };
    const double dEdge = mean(c.Dxx) * ex * ex + mean(c.Dyy) * ey * ey + mean(c.Dzz) * ez * ez +
                         2 * mean(c.Dxy) * ex * ey + 2 * mean(c.Dxz) * ex * ez +
                         2 * mean(c.Dyz) * ey * ez;
    const double F2 = 2 * std::abs(dEdge);
    const double q = (vx * ex + vy * ey + vz * ez) * L;
    // An edge almost square to the flow gets no weighting, which also keeps a vanishing q out of
    // the division F2 / q.
    if (std::abs(q) < 0.001 * vm) return 0;
    double f = 0;
    // Testing F2 first keeps the quotient from dividing by zero. Above a ratio of 10 the factor is
    // set to full weighting; the formula would still give about 0.9 there.
    if (F2 < 1e-30 || std::abs(q / F2) > 10)
        f = q > 0 ? 1 : -1;
    else
        f = 1 / std::tanh(q / F2) - F2 / q;  // optimal for Peclet 2 q / F2
    mirrors = !std::isnan(q) && !std::isnan(f) && f != 0;
    return f;
}

// Call after velocities and dispersion, whenever either has changed. The numbering is rebuilt only
// when the tetrahedron count differs, so one TransportCoefficients belongs to one grid.
void upstreamFactors(const SoilGrid& grid, TransportCoefficients& c) {
    const std::size_t count = grid.numTetra();
    if (c.edgeOf.size() != count) indexEdges(grid, c);
    // Each edge is worked out the way it is first listed, and the other way at once.
    constexpr std::uint32_t both = TransportCoefficients::listedBothWays;
    for (std::size_t k = 0; k < c.firstListed.size(); ++k) {
        const std::uint32_t listed = c.firstListed[k];
        // Removes the flag bit, which would otherwise be taken as part of the place.
        const std::size_t at = listed & ~both;
        const auto& p = grid.tetraNodes[at / upstreamEdges.size()];
        const auto& edge = upstreamEdges[at % upstreamEdges.size()];
        const std::size_t a = p[edge[0]], b = p[edge[1]];
        bool mirrors = false;
        const double f = edgeFactor(grid, c, a, b, mirrors);
        c.edgeFactors[2 * k] = f;
        if (listed & both) {
            bool unused = false;
            c.edgeFactors[2 * k + 1] = mirrors ? -f : edgeFactor(grid, c, b, a, unused);
        }
    }
}

// GcE is the exact negative of SE for finite sinks, so zeroOrder gains nothing and only the sink
// sum moves.
void addReactions(const SoilGrid& grid, const SoluteLevel& level, const std::vector<double>& conc,
                  double dt, double nLevel, ReactionSums& sums) {
    (void)conc;  // the first-order terms are zero: no decay coefficients are read
    const std::vector<double>& sink = *level.sink;
    const std::size_t count = grid.numTetra();
    for (std::size_t t = 0; t < count; ++t) {
        const auto& p = grid.tetraNodes[t];
        const TetraShape& s = grid.shape(t);
        double SE = 0, GcE = 0;
        for (int m = 0; m < 4; ++m) {
            SE += s.weight[m] * sink[p[m]];
            GcE += s.weight[m] * -sink[p[m]];
        }
        // Each level contributes its part of the step: a volume of 2, dt 0.1 and two levels give
        // 0.1 per level.
        const double X = s.volume * dt / nLevel;
        sums.zeroOrder -= (GcE + SE) * X;
        sums.sink += SE * X;
    }
}

// Inflow with code 3, q = 10, c = 2, cBottom = 5 and epsi = 0.5 gives rhs = -10 * (5 - 1) = -40,
// diagonal = -5 and qc = 50.
SoluteBoundary soluteBoundary(int k, double q, double c, double cTop, double cBottom, double epsi) {
    SoluteBoundary b;
    const int magnitude = std::abs(k);
    // Here the water carries the node's own concentration and the system stays unchanged. Code -4
    // is kept out for outflow: its water leaves with cIn = 0, so qc is 0 and the solute stays
    // behind.
    if (magnitude == 2 || (q <= 0 && k != -4)) {
        b.qc = q * c;
        return b;
    }
    double cIn = 0;
    // Inflow under codes other than 3 and 4, of either sign, brings water without solute.
    if (q > 0) {
        if (magnitude == 3) cIn = cBottom;
        if (magnitude == 4) cIn = cTop;
    }
    b.rhs = -q * (cIn - (1 - epsi) * c);
    b.diagonal = -epsi * q;
    b.qc = q * cIn;
    return b;
}

}  // namespace ostrel::soil
