// The solute assembly of one time level; included at the end of SoluteTransport.h.
#pragma once

namespace ostrel::soil {

// Walks the tetrahedra once and builds, for each, the four rows of its solute matrix from
// dispersion, advection, upstream weighting and the water sink. Corner velocities are worked out
// here from h and K, but the dispersion tensor and the upstream factors come from c, so dispersion
// and, with upstream weighting on, upstreamFactors must have run for this level first. A finished
// row goes either to add, at the implicit level, or into rhs. F, DS and rhs are added to and not
// cleared here, so the caller sets their starting values.
template <class Add>
void assembleSoluteLevel(const SoilGrid& grid, const SoluteLevel& level, const SoluteSoil& soil,
                         const TransportCoefficients& c, const TransportSettings& s, double nLevel,
                         const std::vector<double>& conc, std::vector<double>& rhs,
                         std::vector<double>& F, std::vector<double>& DS, Add&& add) {
    const std::vector<double>& h = *level.h;
    const std::vector<double>& K = *level.K;
    const std::vector<double>& theta = *level.theta;
    const std::vector<double>& sink = *level.sink;
    const std::size_t count = grid.numTetra();
    for (std::size_t t = 0; t < count; ++t) {
        const auto& p = grid.tetraNodes[t];
        const TetraShape& sh = grid.shape(t);
        const auto& w = sh.weight;
        const double VE = sh.volume;
        const double det = 6 * VE;
        double gx = 0, gy = 0, gz = 0, KE = 0;
        double Gc[4], Fc[4], Ac[4];
        double GcE = 0, FcE = 0, AcE = 0;
        double DxxE = 0, DyyE = 0, DzzE = 0, DxyE = 0, DxzE = 0, DyzE = 0;
        for (int m = 0; m < 4; ++m) {
            const std::size_t n = p[m];
            gx += sh.b[m] * h[n];
            gy += sh.c[m] * h[n];
            gz += sh.d[m] * h[n];
            KE += w[m] * K[n];
            // No production or decay terms are read from the model: only the sinks remain.
            Gc[m] = -sink[n];
            // Without a water sink the four values are 0, so the sink terms of the matrix, own and
            // shared, vanish too.
            Fc[m] = level.waterSink ? (*level.waterSink)[n] : 0.0;
            // Storage is the water content plus the adsorbed share, with a negative sign that DS
            // inherits.
            Ac[m] = -(theta[n] + soil.rho[n] * soil.Kd[n]);
            GcE += w[m] * Gc[m];
            FcE += w[m] * Fc[m];
            AcE += w[m] * Ac[m];
            DxxE += w[m] * c.Dxx[n];
            DyyE += w[m] * c.Dyy[n];
            DzzE += w[m] * c.Dzz[n];
            DxyE += w[m] * c.Dxy[n];
            DxzE += w[m] * c.Dxz[n];
            DyzE += w[m] * c.Dyz[n];
        }
        gx /= det;
        gy /= det;
        // The 1 is the unit vertical vector: with h the same everywhere the gradient is (0, 0, 1),
        // and water still moves at -K along z.
        gz = gz / det + 1;
        double vx[4], vy[4], vz[4];
        for (int m = 0; m < 4; ++m) {
            // A corner takes its own K with the gradient of the whole tetrahedron, while the
            // element velocity below takes the weighted mean KE.
            vx[m] = -K[p[m]] * gx;
            vy[m] = -K[p[m]] * gy;
            vz[m] = -K[p[m]] * gz;
        }
        const double VxE = -KE * gx, VyE = -KE * gy, VzE = -KE * gz;
        double Wx[4] = {}, Wy[4] = {}, Wz[4] = {};
        if (s.upstreamWeighting) {
            double f[6];
            for (std::size_t e = 0; e < 6; ++e) f[e] = c.upstream(t, e);
            // Row j holds the three edges that touch corner j, with a plus where the edge runs to
            // j and a minus where it leaves. A column counts an edge twice if its corner is an end
            // of that edge, else once. Edge 0 runs from corner 0 to 1, so f[0] is -2, -2, -1, -1
            // in row 0 and the opposite in row 1.
            const double M[4][4] = {{2 * f[1] + 2 * f[2] - 2 * f[0], f[1] + f[2] - 2 * f[0],
                                     2 * f[1] + f[2] - f[0], f[1] + 2 * f[2] - f[0]},
                                    {2 * f[0] - f[3] + f[4], 2 * f[0] - 2 * f[3] + 2 * f[4],
                                     f[0] - 2 * f[3] + f[4], f[0] - f[3] + 2 * f[4]},
                                    {f[3] - f[5] - 2 * f[1], 2 * f[3] - f[5] - f[1],
                                     2 * f[3] - 2 * f[5] - 2 * f[1], f[3] - 2 * f[5] - f[1]},
                                    {f[5] - 2 * f[2] - f[4], f[5] - f[2] - 2 * f[4],
                                     2 * f[5] - f[2] - f[4], 2 * f[5] - 2 * f[2] - 2 * f[4]}};
            for (int j = 0; j < 4; ++j)
                for (int m = 0; m < 4; ++m) {
                    Wx[j] += M[j][m] * vx[m];
                    Wy[j] += M[j][m] * vy[m];
                    Wz[j] += M[j][m] * vz[m];
                }
        }
        const auto& B = sh.b;
        const auto& C = sh.c;
        const auto& D = sh.d;
        // The shape's own quotients and products, worked out once when the grid was built: the
        // same operations on the same operands as here, so the same sums.
        const auto& q = sh.solute;
        const double dispersionFactor = q.dispersion;
        const double ownSink = q.ownSink;
        const double sharedSink = q.sharedSink;
        for (int j1 = 0; j1 < 4; ++j1) {
            const std::size_t i1 = p[j1];
            // With four weights of 1/4 and Gc = -1 at each corner, this gives VE * (-0.25 - 1) / 5
            // = -VE / 4, so the corners together receive -VE.
            F[i1] += VE * (Gc[j1] / 4 + GcE) / 5;
            // Storage is collected at the implicit level only, so it enters once however many
            // levels are assembled.
            if (level.last) DS[i1] += VE * (Ac[j1] / 4 + AcE) / 5;
            const double ux = vx[j1] / 4 + VxE;
            const double uy = vy[j1] / 4 + VyE;
            const double uz = vz[j1] / 4 + VzE;
            // The row's four entries are worked out in local storage before any of them leaves,
            // each by the same operations in the same order as one at a time.
            const double BD = DxxE * B[j1], CD = DyyE * C[j1], DD = DzzE * D[j1];
            const double own = ownSink * (Fc[j1] / 2 + FcE);
            double S[4];
            for (int j2 = 0; j2 < 4; ++j2) {
                const int pair = 4 * j1 + j2;
                S[j2] =
                    dispersionFactor * (BD * B[j2] + CD * C[j2] + DD * D[j2] + DxyE * q.bc[pair] +
                                        DxzE * q.bd[pair] + DyzE * q.cd[pair]);
                S[j2] -= q.b30[j2] * ux + q.c30[j2] * uy + q.d30[j2] * uz;
            }
            if (s.upstreamWeighting)
                for (int j2 = 0; j2 < 4; ++j2)
                    S[j2] -= q.b240[j2] * Wx[j1] + q.c240[j2] * Wy[j1] + q.d240[j2] * Wz[j1];
            for (int j2 = 0; j2 < 4; ++j2)
                S[j2] += p[j2] == i1 ? own : sharedSink * ((Fc[j1] + Fc[j2]) / 4 + FcE);
            if (level.last) {
                for (int j2 = 0; j2 < 4; ++j2) add(t, j1, j2, s.epsi * S[j2]);
            } else {
                // An earlier level is explicit: its entries meet the known start concentrations
                // and need no place in the matrix. Dividing by nLevel gives each level its share.
                double r = rhs[i1];
                for (int j2 = 0; j2 < 4; ++j2) r -= S[j2] * conc[p[j2]] / nLevel;
                rhs[i1] = r;
            }
        }
    }
}

}  // namespace ostrel::soil
