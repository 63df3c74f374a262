#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <valarray>
#include <vector>

#include "FunctionLibrary/SoilModule/Mesh.h"
#include "FunctionLibrary/SoilModule/Watflow.h"
#include "FunctionLibrary/SoilModule/kernels/Balance.h"
#include "FunctionLibrary/SoilModule/kernels/BalanceWatch.h"
#include "FunctionLibrary/SoilModule/kernels/SoluteTransport.h"
#include "engine/BaseClasses.h"
#include "math/SparseMatrix.h"
#include "tools/OutputFile.h"

namespace ostrel {

/// Transport of one dissolved nutrient by the water of `Watflow`: advection-dispersion with
/// linear adsorption and a nodal sink, Galerkin elements with upstream weighting of the edges
/// and artificial dispersion, Crank-Nicolson in time, solved with BiCGSTAB. Keeps the water and
/// solute balance and writes it to "Balance.out".
class Solute final : public DerivativeBase {
public:
    Solute(OstrelDynamic* owner, const Mesh& mesh, Watflow& water);
    ~Solute() override;

    using DerivativeBase::calculate;
    /// One step of dt days on the water state that the water flow has just reached.
    void calculate(double dt);
    /// One record of "Balance.out" and the summary tables; count 0 is the reference at time 0.
    void write_balance_out(std::uint64_t count);
    /// Ends "Balance.out"; an error when it cannot be written.
    void closeBalance();

    const Mesh& mesh;
    std::vector<double> conc;  // umol per cm3 of soil water
    std::vector<double> sink;  // umol/cm3/day, positive removes solute
    double time = 0, dt = 0.001;

private:
    void cbound_condition(double dt);

    Watflow& water_;
    const soil::SoilGrid& grid_;
    soil::SoluteSoil soil_;
    soil::TransportSettings settings_;
    soil::TransportCoefficients coeffs_;
    SparseMatrix A_;
    std::vector<std::uint32_t> slots_;  // 16 per tetrahedron
    std::vector<std::uint32_t> diagonalSlots_;
    std::vector<double> DS_, F_, Qc_, hLevel_, KLevel_, thetaLevel_, rhs_;
    std::valarray<double> rhsV_, xV_;
    soil::ReactionSums reactions_;
    soil::FluxTotals fluxes_;
    soil::SoilContents contents_;
    std::vector<double> firstCellWater_, firstCellSolute_;
    double firstWater_ = 0, firstSolute_ = 0;
    std::unique_ptr<OutputFile> balance_;
    soil::BalanceWatch watch_;
    OstrelBase* d90_ = nullptr;
    OstrelBase* nonRooted_ = nullptr;
    OstrelBase* nonRootedSolute_ = nullptr;
    OstrelBase* leachingRisk_ = nullptr;
};

}  // namespace ostrel
