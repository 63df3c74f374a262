/*
 * Turns the state of a step into running totals and text tables for water and solute. Boundary
 * nodes are grouped by the magnitude of their code, and fluxes are negated so that positive means
 * out of the region. The totals live in the layer's Balance and persist between calls: tlinf keeps
 * the water sums and solinf the solute sums, and alinf and subreg read them. Both should therefore
 * have run for a step before its balance is written. subreg also needs an earlier call at print
 * level 0, which stores the contents that later ones are compared with.
 */
#include "FunctionLibrary/SoilModule/Zududer/Outputs.h"

#include <cmath>

#include "FunctionLibrary/SoilModule/Zududer/FixedFields.h"
#include "FunctionLibrary/SoilModule/kernels/Balance.h"

namespace ostrel::zududer {

namespace {
constexpr std::size_t kinds = 4;  // boundary-code magnitudes that carry a width total
}

// The sums advance on each call whether or not the cumulative row is printed, so call this exactly
// once per time step; a repeated call would count the step's fluxes twice.
void tlinf(RoutineLayer& l, bool print) {
    Balance& B = l.balance;
    const auto& m = l.grid.mesh;
    const auto& w = l.water.w;
    const Clock& c = l.clock;
    if (c.tlevel == 1) {
        *B.runInf
            << "\n\n TLevel   Time         dt      Iter  ItCum  Peclet   Courant   PeCrMax\n\n";
        *B.vMean << " All fluxes (v) are positive out of the region\n\n"
                 << "     Time       rAtm       rRoot      vAtm       vRoot      vKode3     vKode1"
                    "     vSeep      vKode5     vKode6 ...\n"
                 << "      [T]      [L/T]       [L/T]     [L/T]       [L/T]      [L3/T]     "
                    "[L3/T]    [L3/T]      [L3/T]     [L3/T]\n\n";
        *B.hMean << "\n\n     Time         hAtm       hRoot     hKode3     hKode1      hSeep     "
                    "hKode5     hKode6 ... \n"
                 << "      [T]          [L]        [L]        [L]        [L]        [L]        "
                    "[L]        [L]\n\n";
        *B.cumQ << " All cumulative fluxes (CumQ) are positive out of the region\n\n"
                << "     Time     CumQAP      CumQRP     CumQA      CumQR     CumQ3       CumQ1"
                   "      CumQS      CumQ5       CumQ6 ....\n"
                << "      [T]      [L3]        [L3]       [L3]       [L3]      [L3]        [L3]"
                   "       [L3]       [L3]        [L3]\n\n";
    }
    // Slot j - 1 belongs to code magnitude j. The rows below print code 3, then 1, then 2, to suit
    // their column headings, so the indices there run 2, 0, 1.
    std::array<double, kinds> v{};
    B.hmean = {};
    for (std::size_t b = 0; b < m.boundaryNodes.size(); ++b) {
        const std::size_t n = m.boundaryNodes[b];
        const auto j = static_cast<std::size_t>(std::abs(w.kode[n]));
        // Code 0 has no slot, and a magnitude above 4 would index past the arrays.
        if (j == 0 || j > kinds) continue;
        // Mean head weighted by boundary width: widths 2 and 1 (total 3) with heads -10 and -40
        // give -20/3 - 40/3 = -20.
        B.hmean[j - 1] += w.hNew[n] * m.width[b] / l.grid.swidth[j - 1];
        // Code 4 alone is divided by its width total, which makes it a flux per unit of surface;
        // the other codes stay volume rates.
        if (j == 4) v[3] -= l.water.solvedQ[n] / l.grid.swidth[3];
    }
    // Kept for alinf, which prints these two means at print times.
    B.hmeant = B.hmean[3];
    B.hmeang = B.hmean[2];
    for (std::size_t i = 0; i < m.numNodes; ++i) {
        const auto j = static_cast<std::size_t>(std::abs(w.kode[i]));
        // Code 4 is left out because the boundary loop has already summed it.
        if (j != 0 && j != 4 && j <= kinds) v[j - 1] -= l.water.solvedQ[i];
        // Gross exchange over all nodes, signs dropped, so opposite flows do not cancel. subreg
        // uses it as a scale for the relative error.
        B.wcuma += std::abs(l.water.solvedQ[i]) * c.dt;
    }
    const double R = l.water.vmeanr * c.dt * m.area;
    B.wcuma += std::abs(R);
    // Multiplying by the width total turns the code 4 flux back into a volume, in the same unit as
    // the other three sums.
    B.cumq[3] += c.dt * v[3] * l.grid.swidth[3];
    for (std::size_t j = 0; j < 3; ++j) B.cumq[j] += c.dt * v[j];
    // The total leaves out the root uptake of this step (it is added below), on purpose.
    B.wcumt = B.cumqvr + B.cumq[0] + B.cumq[1] + B.cumq[2] + B.cumq[3];
    B.cumqrt += l.grid.swidth[3] * l.boundary.rtop * c.dt;
    B.cumqvr += R;
    *B.vMean << fixedField(c.t, 12, 4) << exponentField(l.boundary.rtop, 11, 3)
             << exponentField(0, 11, 3) << exponentField(v[3], 11, 3)
             << exponentField(l.water.vmeanr, 11, 3) << exponentField(v[2], 11, 3)
             << exponentField(v[0], 11, 3) << exponentField(v[1], 11, 3) << '\n';
    *B.hMean << fixedField(c.t, 12, 4) << fixedField(B.hmean[3], 11, 1)
             << fixedField(l.water.hmeanr, 11, 1) << fixedField(B.hmean[2], 11, 1)
             << fixedField(B.hmean[0], 11, 1) << fixedField(B.hmean[1], 11, 1) << '\n';
    if (print)
        *B.cumQ << fixedField(c.t, 12, 4) << exponentField(B.cumqrt, 11, 3)
                << exponentField(B.cumqrr, 11, 3) << exponentField(B.cumq[3], 11, 3)
                << exponentField(B.cumqvr, 11, 3) << exponentField(B.cumq[2], 11, 3)
                << exponentField(B.cumq[0], 11, 3) << exponentField(B.cumq[1], 11, 3) << '\n';
    *B.runInf << integerField(static_cast<std::int64_t>(c.tlevel), 5) << exponentField(c.t, 12, 3)
              << exponentField(c.dt, 12, 3)
              << integerField(static_cast<std::int64_t>(l.water.iter), 5)
              << integerField(static_cast<std::int64_t>(l.water.itcum), 6)
              << fixedField(l.solute.peclet, 10, 3) << fixedField(l.solute.courant, 10, 3)
              << fixedField(l.solute.pecrmx, 10, 3) << '\n';
}

// The means and cumulative fluxes come from the latest tlinf call, so run that first for the same
// time.
void alinf(RoutineLayer& l) {
    Balance& B = l.balance;
    if (l.clock.plevel == 1)
        *B.aLevel << " All cumulative fluxes (CumQ) are positive out of the region\n\n"
                  << "      Time      CumQAP     CumQRP     CumQA      CumQR      CumQ3        hAtm"
                     "       hRoot     hKode3    A-level\n"
                  << "      [T]        [L3]       [L3]       [L3]       [L3]        [L3]          "
                     "[L]        [L]        [L] \n\n";
    *B.aLevel << fixedField(l.clock.t, 12, 4) << exponentField(B.cumqrt, 11, 3)
              << exponentField(B.cumqrr, 11, 3) << exponentField(B.cumq[3], 11, 3)
              << exponentField(B.cumqvr, 11, 3) << exponentField(B.cumq[2], 11, 3)
              << fixedField(B.hmeant, 11, 1) << fixedField(l.water.hmeanr, 11, 1)
              << fixedField(B.hmeang, 11, 1)
              << integerField(static_cast<std::int64_t>(l.clock.plevel), 8) << '\n';
}

void subreg(RoutineLayer& l, double t, std::uint64_t printLevel, const std::vector<double>& theta) {
    Balance& B = l.balance;
    const auto& m = l.grid.mesh;
    const auto& w = l.water.w;
    soil::SoilContents c;
    soil::soilContents(m,
                       {l.solute.conc, theta, w.thOld, w.hNew, l.solute.soil.rho, l.solute.soil.Kd,
                        l.sinks.casink, l.clock.dt},
                       c);
    double dWat = 0, dSol = 0;
    if (printLevel == 0) {
        B.watin = c.cellWater;
        B.solin = c.cellSolute;
    } else {
        // Sums the absolute change of each cell since print level 0, not since the previous print,
        // so water moving from one cell to another counts too. The mesh must keep its cell count
        // between the calls.
        for (std::size_t e = 0; e < m.numCells; ++e) {
            dWat += std::abs(B.watin[e] - c.cellWater[e]);
            dSol += std::abs(B.solin[e] - c.cellSolute[e]);
        }
    }
    // Each cell has five subelements. With 10 cells, a sinkFreeCount of 5 gives 5 / 50 = 0.1; a
    // mesh without cells gives 0 instead of dividing by zero.
    const double cells = 5.0 * static_cast<double>(m.numCells);
    l.roots.setBalanceTables(t, soil::depthOf90Percent(m, c),
                             cells > 0 ? c.sinkFreeCount / cells : 0, c.sinkFreeAmount, c.leaching);
    const double hMean = c.headSum / c.volume;
    // The total column divides all solute by the volume, the sub-region column only the dissolved
    // part, so the two printed means can differ.
    const double cMean = c.solute / c.volume;
    const double cMeanSub = c.dissolved / c.volume;
    OutputFile& os = *B.balance;
    if (printLevel == 0) os << "\n Time [T]             Total     Sub-region number ...\n";
    // The whole grid is the one sub-region, number 1, which is why most rows below print the same
    // value twice.
    os << '\n' << fixedField(t, 12, 4) << std::string(16, ' ') << integerField(1, 7) << '\n';
    os << " Volume  [L3]   " << exponentField(c.volume, 11, 3) << exponentField(c.volume, 11, 3)
       << '\n';
    os << " Water   [L3]   " << exponentField(c.water, 11, 3) << exponentField(c.water, 11, 3)
       << '\n';
    os << " InFlow  [L3/T] " << exponentField(c.inflow, 11, 3) << exponentField(c.inflow, 11, 3)
       << '\n';
    os << " hMean   [L]    " << exponentField(hMean, 11, 3) << fixedField(hMean, 11, 1) << '\n';
    os << " ConcVol [M]    " << exponentField(c.solute, 11, 3) << exponentField(c.solute, 11, 3)
       << '\n';
    os << " cMean   [M/L3] " << exponentField(cMean, 11, 3) << exponentField(cMeanSub, 11, 3)
       << '\n';
    // The reference state has nothing to be compared with, so the call stores the totals and
    // leaves before the error rows.
    if (printLevel == 0) {
        B.wvoli = c.water;
        B.cvoli = c.solute;
        return;
    }
    // Change in storage plus net outflow, zero when the balance closes: from 100 down to 90 with
    // 10 gone out gives 90 - 100 + 10 = 0.
    const double watBalT = c.water - B.wvoli + B.wcumt;
    os << " WatBalT [L3]   " << exponentField(watBalT, 11, 3) << '\n';
    // The error is scaled by the larger of internal change and gross exchange. std::max would
    // return a NaN given as its first argument, hence the separate test.
    const double ww = std::isnan(dWat) ? B.wcuma : std::max(dWat, B.wcuma);
    // With next to no water moved the percentage has no meaning and could divide by zero, so both
    // the row and the check are skipped. Otherwise an error of 0.02 against 4 gives 0.5 %.
    if (ww >= 1e-25) {
        os << " WatBalR [%]    " << fixedField(std::abs(watBalT) / ww * 100, 11, 3) << '\n';
        B.watch.check("Zududer", "water", std::abs(watBalT) / ww * 100, t);
    }
    // Same form as the water balance; ccumt and ccuma are those left by the latest solinf call.
    const double cncBalT = c.solute - B.cvoli + B.ccumt;
    os << "  CncBalT [M]    = " << freeNumber(cncBalT) << " = " << freeNumber(c.solute) << " - "
       << freeNumber(B.cvoli) << " + " << freeNumber(B.ccumt) << '\n';
    const double cw = std::isnan(dSol) ? B.ccuma : std::max(dSol, B.ccuma);
    if (cw >= 1e-25) {
        os << "  CncBalR [%]     " << freeNumber(std::abs(cncBalT) / cw * 100) << " = "
           << freeNumber(cncBalT) << " / " << freeNumber(cw) << "  *100.\n";
        B.watch.check("Zududer", "solute", std::abs(cncBalT) / cw * 100, t);
    }
}

// Mode 0 must come once before the first step: it writes the heading and clears chemS, to which
// the later calls add.
void solinf(RoutineLayer& l, int mode, bool print, double t, double dt) {
    Balance& B = l.balance;
    if (mode == 0) {
        *B.solute << " All solute fluxes (SMean) and cumulative solute fluxes (ChemS) are positive "
                     "out of the region\n\n"
                  << "     Time     CumCh0     CumCh1     CumChR   " << std::string(20, '-')
                  << "  ChemS(i             ),i=1,NumKD  " << std::string(22, '-') << "  "
                  << std::string(21, '-') << "  SMean(j),j=1,NumKD " << std::string(22, '-') << '\n'
                  << "      [T]      [M]        [M]        [M]" << std::string(35, ' ') << "[M]"
                  << std::string(63, ' ') << " [M/T]\n\n";
        B.chemS = {};
        return;
    }
    const auto& w = l.water.w;
    const Solute& s = l.solute;
    std::array<double, kinds> sMean{};
    for (std::size_t i = 0; i < l.grid.mesh.numNodes; ++i) {
        const auto j = static_cast<std::size_t>(std::abs(w.kode[i]));
        if (j != 0 && j <= kinds) sMean[j - 1] -= s.qc[i];
    }
    // The three cumch values are already cumulative, so both sums are rebuilt here on each call;
    // adding to the old ones would count earlier steps again.
    B.ccumt = s.cumch0 + s.cumch1 + s.cumchr;
    B.ccuma = std::abs(s.cumch0) + std::abs(s.cumch1) + std::abs(s.cumchr);
    for (std::size_t j = 0; j < kinds; ++j) {
        B.chemS[j] += sMean[j] * dt;
        B.ccumt += B.chemS[j];
        // ccumt keeps signs and ccuma drops them: chemS values of 3 and -2 add 1 to the first and
        // 5 to the second.
        B.ccuma += std::abs(B.chemS[j]);
    }
    // Leaves only after the sums are updated, so steps that are not printed still count.
    if (!print) return;
    *B.solute << fixedField(t, 10, 2) << exponentField(s.cumch0, 11, 3)
              << exponentField(s.cumch1, 11, 3) << exponentField(s.cumchr, 11, 3);
    for (double v : B.chemS) *B.solute << exponentField(v, 11, 3);
    *B.solute << exponentField(l.sinks.cummineralisation, 11, 3);
    for (double v : sMean) *B.solute << exponentField(v, 11, 3);
    *B.solute << exponentField(l.sinks.ratemineralisation, 11, 3) << '\n';
}

// Nodes are grouped in index order by falling z, so they must be numbered from the top down, with
// values holding one entry per node.
void cout(RoutineLayer& l, const std::vector<double>& values, double t, const std::string& label) {
    const auto& z = l.grid.mesh.z;
    const std::size_t n = l.grid.mesh.numNodes;
    std::vector<double> depths, means;
    if (n > 0) {
        double a = z[0], sum = 0;
        std::size_t count = 0;
        for (std::size_t i = 0; i < n; ++i) {
            // A layer ends at the first node 5 or more below the layer's own first node. For z =
            // 0, -2, -4, -5, -7 the first layer takes 0 to -4 and the next starts at -5. The first
            // node can never pass this test, so count is at least 1 and z[i - 1] exists.
            if (z[i] <= a - 5) {
                means.push_back(sum / static_cast<double>(count));
                // The depth listed is that of the last node in the layer, not its middle.
                depths.push_back(z[i - 1]);
                a = z[i];
                sum = 0;
                count = 0;
            }
            ++count;
            sum += values[i];
        }
        // The loop closes a layer only when the next begins, so the last one is closed here.
        means.push_back(sum / static_cast<double>(count));
        depths.push_back(z[n - 1]);
    }
    OutputFile& os = *l.balance.aConc;
    os << ' ' << freeNumber(t) << ' ' << label.substr(0, 5) << '\n';
    auto list = [&](const std::vector<double>& v, int decimals) {
        for (std::size_t i = 0; i < v.size(); ++i) {
            os << ' ' << scientificField(v[i], 10, decimals);
            // Breaks the line after 30 values and after the last one; an empty list writes
            // nothing.
            if ((i + 1) % 30 == 0 || i + 1 == v.size()) os << '\n';
        }
    };
    list(depths, 2);
    list(means, 3);
}

}  // namespace ostrel::zududer
