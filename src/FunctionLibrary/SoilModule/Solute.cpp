/*
 * Carries the dissolved nutrient through time on the soil mesh and keeps its mass balance. The
 * constructor fixes the matrix pattern, reads the soil's parameters and sets up the output tables.
 * Each step then assembles a linear system from two time levels, applies the boundary terms,
 * solves for the new concentrations and adds the step's fluxes to running totals. Heads, water
 * contents, conductivities and boundary flows are read from the water model, so its step must be
 * done before this one. The balance report compares the present contents with those stored by the
 * call with count 0, which therefore has to come first.
 */
#include "FunctionLibrary/SoilModule/Solute.h"

#include <cmath>

#include "FunctionLibrary/SoilModule/SoilTree.h"
#include "engine/Database.h"
#include "engine/OstrelDynamic.h"
#include "engine/OstrelTable.h"
#include "math/BiCGSTAB.h"
#include "tools/Messages.h"

namespace ostrel {

using soil::optional;
using soil::readField;
using soil::required;

namespace {

// Looks the table up by name, and by unit where one is given. An object that is not a table of
// doubles counts as missing. The result may be null after the warning, so writers test it before
// each use.
OstrelBase* outputTable(Database* list, const char* name, const char* unit,
                        const std::string& nutrient) {
    OstrelBase* found = nullptr;
    if (list) found = unit ? list->existing(Name(name), Unit(unit)) : list->existing(Name(name));
    if (found && !dynamic_cast<OstrelTable<double>*>(found)) found = nullptr;
    if (!found)
        msg::warning(std::string("Zududer: No table for ") + name + " for " + nutrient +
                         " found: not writing the output",
                     0);
    return found;
}

}  // namespace

Solute::Solute(OstrelDynamic* owner, const Mesh& m, Watflow& water)
    : DerivativeBase(owner),
      mesh(m),
      conc(m.grid.numNodes),
      sink(m.grid.numNodes),
      water_(water),
      grid_(m.grid),
      soil_(m.grid.numNodes),
      coeffs_(m.grid.numNodes),
      A_(m.grid.numNodes),
      DS_(m.grid.numNodes),
      F_(m.grid.numNodes),
      Qc_(m.grid.numNodes),
      hLevel_(m.grid.numNodes),
      KLevel_(m.grid.numNodes),
      thetaLevel_(m.grid.numNodes),
      rhs_(m.grid.numNodes),
      rhsV_(m.grid.numNodes),
      xV_(m.grid.numNodes) {
    balance_ = std::make_unique<OutputFile>("Balance.out");
    const std::size_t n = grid_.numNodes;
    mesh.easy_init_matrix(A_);
    for (std::size_t i = 0; i < n; ++i) A_.insert(i, i, 0);  // also nodes outside every cell
    // Remembers where each corner pair of each tetrahedron sits in the matrix, so that assembly
    // adds values without searching. Corners a = 1 and b = 3 of tetrahedron 2 are at 16 * 2 + 4 *
    // 1 + 3 = 39. The slots are looked up after the last insert, when the pattern is complete.
    slots_.resize(16 * grid_.numTetra());
    for (std::size_t t = 0; t < grid_.numTetra(); ++t)
        for (int a = 0; a < 4; ++a)
            for (int b = 0; b < 4; ++b)
                slots_[16 * t + 4 * a + b] = static_cast<std::uint32_t>(
                    A_.slot(grid_.tetraNodes[t][a], grid_.tetraNodes[t][b]));
    diagonalSlots_.resize(n);
    for (std::size_t i = 0; i < n; ++i)
        diagonalSlots_[i] = static_cast<std::uint32_t>(A_.slot(i, i));

    std::string nutrient;
    required(*owner, "simulationControls/VUZI3Z/nutrientToSimulate").get(nutrient);
    OstrelBase& soilObject = required(*owner, "soil");
    OstrelBase* nutrientTables = soilObject.getChildren().existing(Name(nutrient));
    // When the soil has no child named after the nutrient, list is null and each of the four
    // outputs below warns and stays off.
    Database* list = nutrientTables ? &nutrientTables->getChildren() : nullptr;
    d90_ = outputTable(list, "D90", nullptr, nutrient);
    nonRooted_ = outputTable(list, "numberOfNonRootedFEMNodes", "100%", nutrient);
    nonRootedSolute_ = outputTable(list, "soluteInNonRootedFEMNodes", "umol", nutrient);
    leachingRisk_ = outputTable(list, "leachingRisk", nullptr, nutrient);

    const std::string base = "environment/soil/" + nutrient + "/";
    // conc starts from this field and is then overwritten by each step; the fields read below it
    // are soil properties.
    readField(required(*owner, base + "concentration"), grid_.x, grid_.y, grid_.z, conc);
    readField(required(*owner, "environment/soil/bulkDensity"), grid_.x, grid_.y, grid_.z,
              soil_.rho);
    readField(required(*owner, base + "saturatedDiffusionCoefficient"), grid_.x, grid_.y, grid_.z,
              soil_.Dw);
    readField(required(*owner, base + "longitudinalDispersivity"), grid_.x, grid_.y, grid_.z,
              soil_.DL);
    readField(required(*owner, base + "transverseDispersivity"), grid_.x, grid_.y, grid_.z,
              soil_.DT);
    readField(required(*owner, base + "adsorptionCoefficient"), grid_.x, grid_.y, grid_.z,
              soil_.Kd);

    const auto& w = water_.w;
    // The same sequence as in calculate, run once on the starting water state so that coeffs_ is
    // filled before the first step. The order matters, because the later calls work on the
    // coefficients left by the earlier ones.
    soil::velocities(grid_, w.hNew, w.con, coeffs_);
    soil::dispersion(w.thOld, w.thSat, soil_, dt, settings_, coeffs_);
    soil::stability(grid_, w.thOld, soil_, dt, settings_, coeffs_);
    soil::upstreamFactors(grid_, coeffs_);

    // Only validates the setting; nothing is stored. A missing entry passes silently.
    if (OstrelBase* mode = optional(*owner, "environment/dimensions/rootMatchingMode")) {
        std::string text;
        mode->get(text);
        if (text == "ignore root placement")
            msg::warning(
                "Solute: using rootMatchingMode: 'ignore root placement' as set in "
                "environment/dimensions/rootMatchingMode",
                0);
        else if (text != "tavrek and quilmo, 2011")
            msg::error("Solute: unknown string for environment/dimensions/rootMatchingMode ");
    }
}

Solute::~Solute() = default;

void Solute::calculate(double step) {
    dt = step;
    const auto& w = water_.w;
    const std::size_t n = grid_.numNodes;
    const double nLevel = 2;
    // The old concentrations serve as the solver's first guess.
    for (std::size_t i = 0; i < n; ++i) xV_[i] = conc[i];
    std::fill(rhs_.begin(), rhs_.end(), 0.0);
    std::fill(Qc_.begin(), Qc_.end(), 0.0);
    // Clears the numbers but keeps the pattern, on which the remembered slots depend.
    A_.zeroValues();
    for (int L = 1; L <= 2; ++L) {
        const bool last = L == 2;
        // The first pass has alpha = 0.5, halfway between the old and new water states; the second
        // has alpha = 1 and uses the new state directly. Water contents of 0.2 and 0.3 give 0.25
        // in the first pass.
        const double alpha = L / nLevel;
        if (last) {
            hLevel_ = w.hNew;
            KLevel_ = w.con;
            thetaLevel_ = w.thNew;
        } else {
            for (std::size_t i = 0; i < n; ++i) {
                thetaLevel_[i] = alpha * w.thOld[i] + (1 - alpha) * w.thNew[i];
                hLevel_[i] = alpha * w.hOld[i] + (1 - alpha) * w.hNew[i];
                KLevel_[i] = alpha * w.conO[i] + (1 - alpha) * w.con[i];
            }
        }
        // Cleared in each pass, so after the loop DS_ holds the last level alone; F_ is treated
        // likewise below. rhs_ and the matrix keep adding up over both.
        std::fill(DS_.begin(), DS_.end(), 0.0);
        const soil::SoluteLevel level{&hLevel_, &KLevel_,          &thetaLevel_,
                                      &sink,    &water_.waterSink, last};
        // conc still holds the values from the start of the step in both passes, since the solve
        // comes after the loop.
        soil::addReactions(grid_, level, conc, dt, nLevel, reactions_);
        soil::velocities(grid_, hLevel_, KLevel_, coeffs_);
        soil::dispersion(thetaLevel_, w.thSat, soil_, dt, settings_, coeffs_);
        soil::stability(grid_, thetaLevel_, soil_, dt, settings_, coeffs_);
        soil::upstreamFactors(grid_, coeffs_);
        std::fill(F_.begin(), F_.end(), 0.0);
        soil::assembleSoluteLevel(grid_, level, soil_, coeffs_, settings_, nLevel, conc, rhs_, F_,
                                  DS_, [this](std::size_t t, int a, int b, double v) {
                                      A_.addToSlot(slots_[16 * t + 4 * a + b], v);
                                  });
        // The first level's F_ must enter rhs_ here, before the next pass clears it. The last
        // level's share is added after the loop with the weight epsi.
        if (!last)
            for (std::size_t i = 0; i < n; ++i) rhs_[i] -= F_[i] / nLevel;
    }
    // The storage term goes on both sides, on the left for the new concentration and on the right
    // for the old one. With no transport, reaction or boundary flow a row reads DS / dt * new = DS
    // / dt * old, and the concentration stays as it was.
    for (std::size_t i = 0; i < n; ++i) {
        A_.addToSlot(diagonalSlots_[i], DS_[i] / dt);
        rhs_[i] += DS_[i] * conc[i] / dt - settings_.epsi * F_[i];
    }
    // Has to follow the assembly, whose rows it changes, and precede the copy of rhs_ that the
    // solver gets.
    cbound_condition(dt);
    for (std::size_t i = 0; i < n; ++i) rhsV_[i] = rhs_[i];
    if (n > 0) BiCGSTAB::solve(A_, rhsV_, xV_, 1e-6, n, Solvertype::Unpreconditioned);
    for (std::size_t i = 0; i < n; ++i) conc[i] = xV_[i];
    // Checked before the fluxes are added, so that a failed solve does not enter the balance.
    soil::requireFinite(conc, "the solute concentration");
    // The balance follows every step, not only the steps that end on an output time.
    soil::accumulateFluxes(grid_, mesh.Kode, mesh.SWidth, water_.solvedQ, Qc_, water_.vRoot, dt,
                           fluxes_);
}

void Solute::cbound_condition(double step) {
    (void)step;
    // Qc_ was zeroed at the start of the step and is set here at boundary nodes alone, so inner
    // nodes bring no boundary solute flux into the balance. conc is still the old concentration.
    const auto& Q = water_.solvedQ;
    for (std::size_t b = 0; b < grid_.boundaryNodes.size(); ++b) {
        const std::size_t n = grid_.boundaryNodes[b];
        // The mesh's codes: a ponded surface node is still treated as a surface node.
        const auto r = soil::soluteBoundary(mesh.Kode[n], Q[n], conc[n], water_.cPrec, water_.crt,
                                            settings_.epsi);
        rhs_[n] += r.rhs;
        if (r.diagonal != 0) A_.addToSlot(diagonalSlots_[n], r.diagonal);
        Qc_[n] = r.qc;
    }
}

void Solute::write_balance_out(std::uint64_t count) {
    const auto& w = water_.w;
    soil::soilContents(grid_, {conc, w.thNew, w.thOld, w.hNew, soil_.rho, soil_.Kd, sink, dt},
                       contents_);
    const auto& c = contents_;
    // cCumA adds magnitudes and cCumT signed amounts. Terms of 3 and -3 give 6 and 0: the first
    // measures how much was turned over and serves as the scale of the error, the second is the
    // net amount.
    double cCumA = std::abs(reactions_.zeroOrder) + std::abs(reactions_.firstOrder) +
                   std::abs(reactions_.sink);
    double cCumT = reactions_.zeroOrder + reactions_.firstOrder + reactions_.sink;
    double wCumT = fluxes_.rootWater;
    for (std::size_t k = 0; k < 4; ++k) {
        cCumT += fluxes_.solute[k];
        cCumA += std::abs(fluxes_.solute[k]);
        wCumT += fluxes_.water[k];
    }
    const double wCumA = fluxes_.absoluteWater;
    double dW = 0, dC = 0;
    // The first call stores the contents of each cell. Later calls sum the absolute changes cell
    // by cell, so water that merely moved from one cell to another still counts in the scale.
    if (count == 0) {
        firstCellWater_ = c.cellWater;
        firstCellSolute_ = c.cellSolute;
    } else {
        for (std::size_t e = 0; e < grid_.numCells; ++e) {
            dW += std::abs(firstCellWater_[e] - c.cellWater[e]);
            dC += std::abs(firstCellSolute_[e] - c.cellSolute[e]);
        }
    }
    const double hMean = c.headSum / c.volume;
    const double cMean = c.dissolved / c.volume;
    if (nonRooted_)
        nonRooted_->set(time, c.sinkFreeCount / (5.0 * static_cast<double>(grid_.numCells)));
    if (nonRootedSolute_) nonRootedSolute_->set(time, c.sinkFreeAmount);
    if (leachingRisk_) leachingRisk_->set(time, c.leaching);
    if (d90_) d90_->set(time, soil::depthOf90Percent(grid_, c));

    OutputFile& os = *balance_;
    if (count == 0) os << "Time [T]             Total     Sub-region number ...\n";
    os << time << '\n';
    os << "Volume  [L3]   " << c.volume << '\n';
    os << "Water   [L3]   " << c.water << '\n';
    os << "InFlow  [L3/T] " << c.inflow << '\n';
    os << "hMean   [L]    " << hMean << '\n';
    os << "ConcVol [M]    " << c.solute << '\n';
    os << "cMean   [M/L3] " << cMean << '\n';
    if (count > 0) {
        // Change in storage plus the net cumulative loss, which is zero when the balance closes: a
        // store that falls from 100 to 90 with a loss of 10 gives 90 - 100 + 10 = 0.
        const double watBalT = c.water - firstWater_ + wCumT;
        os << "WatBalT [L3]  " << watBalT << '\n';
        // The larger of turnover and redistribution is the reference, so an error of 0.5 against
        // 50 is 1 %. When almost nothing has moved, the percentage is left out rather than divided
        // by nearly zero.
        const double rW = std::max(wCumA, dW);
        if (rW >= 1e-25) {
            os << "WatBalR [%]  " << std::abs(watBalT) / rW * 100 << '\n';
            watch_.check("Vuzi3z", "water", std::abs(watBalT) / rW * 100, time);
        }
        // The same sum for the solute, in which reactions and root uptake count beside the
        // boundary fluxes.
        const double cncBalT = c.solute - firstSolute_ + cCumT;
        os << "CncBalT [M]  =" << cncBalT << "=" << c.solute << "-" << firstSolute_ << "+" << cCumT
           << '\n';
        const double rC = std::max(cCumA, dC);
        if (rC >= 1e-25) {
            os << "CncBalR [%]  " << std::abs(cncBalT) / rC * 100 << "=" << cncBalT << "/" << rC
               << " *100.\n";
            watch_.check("Vuzi3z", "solute", std::abs(cncBalT) / rC * 100, time);
        }
    }
    // Each record is pushed out at once, so the file is complete up to the last report if the run
    // stops early.
    os.flush();
    // Reference totals for later calls; the branches above that read them are skipped when count
    // is 0.
    if (count == 0) {
        firstWater_ = c.water;
        firstSolute_ = c.solute;
    }
}

void Solute::closeBalance() {
    if (balance_) balance_->close();
}

}  // namespace ostrel
