#pragma once

#include <cstdint>
#include <valarray>
#include <vector>

#include "FunctionLibrary/SoilModule/Mesh.h"
#include "FunctionLibrary/SoilModule/kernels/WaterFlow.h"
#include "engine/BaseClasses.h"
#include "math/SparseSymmetricMatrix.h"

namespace ostrel {

/// Water flow of the class-based soil model: the mixed form of Richards' equation on the mesh's
/// tetrahedra, lumped storage, fully implicit steps solved by Picard iteration with conjugate
/// gradients. The surface takes rain and evaporation (reduced as it dries) and switches to a
/// fixed head when it saturates or dries out; the bottom drains freely. No root sinks.
class Watflow final : public DerivativeBase {
public:
    Watflow(OstrelDynamic* owner, const Mesh& mesh);

    using DerivativeBase::calculate;
    /// One step from tOld to t = tOld + dt; dt, t and dtOpt shrink when the iteration fails.
    void calculate(std::uint64_t& iterCum, std::uint64_t maxIt, double& t, double& dt, double dtMin,
                   double& dtOpt, double dtOld, double tOld, std::uint64_t step);
    void set_atmosphere(double t);
    void shift_boundary_condition(bool explicitMode);

    const Mesh& mesh;
    soil::WaterState w;
    /// The boundary fluxes that the last solve balanced (cm3/day). `w.Q` is updated to the
    /// weather of the next step when a step ends; the solute and the balance of the step that
    /// has just been taken need the fluxes that moved its water: the assembled ones, and at fixed
    /// heads those of the solved rows.
    std::vector<double> solvedQ;
    std::vector<double> waterSink;  // 1/day; no roots are coupled, so it stays 0
    std::uint64_t iterationCount = 0;
    double rTop = 0, cPrec = 0, cht = 0, crt = 0, hCritA = -1e6, vRoot = 0;
    std::vector<double> Ks;  // for the field files

    static constexpr double gwl0l = -300, hCritS = 0, tolTh = 1e-4, tolH = 0.1;  // cm, -, cm

    /// The pieces of one Picard iteration.
    void assemble(double dt, std::uint64_t iter);
    void dirichlet();
    /// After the last solve of a step: the flux that each node held at a fixed head took in,
    /// from its own row of the system at the solved heads. A node can be switched to a fixed head
    /// after the system was assembled, and then no assembly has balanced its flux.
    void bookFixedHeadFluxes(double dt);
    /// Adds the lumped storage of the present capacities to the assembled system.
    void addStorage(double dt);
    void solve();
    double getscaling(double theta) const;
    /// Root water uptake between t0 and t1 as a sink per node (cm3 per cm3 of soil), from the
    /// root segments that the running routine-layer coupling walks: with "ignore root placement"
    /// their uptake spread evenly over the soil; otherwise each segment is warned about and the
    /// sink stays 0. No run calls it. Defined beside that walk, in Zududer/WatflowRootSink.cpp.
    void setSink(double t0, double t1, std::vector<double>& sink) const;

private:
    soil::SoilGrid const& grid_;
    SparseSymmetricMatrix A_;
    std::vector<std::uint32_t> pairSlots_;  // 10 per tetrahedron
    std::vector<std::uint32_t> diagonalSlots_;
    std::vector<double> storage_, product_, gravity_;
    std::valarray<double> rhsV_, xV_, hV_, rV_;
    // Inputs, found once.
    OstrelBase& residual_;
    OstrelBase& saturated_;
    OstrelBase* airDry_;
    OstrelBase* fieldCapacity_;
    OstrelBase* exponent_;
    OstrelBase* depth_;
    OstrelBase& precipitation_;
    OstrelBase* interception_;
    OstrelBase* concentration_;
    OstrelBase* potentialEvaporation_;
    OstrelBase* evaporation_;
    OstrelBase* environmentEvaporation_;
    // The ramp of the present atmosphere update.
    double airDryNow_ = 0, fieldCapacityNow_ = 1, exponentNow_ = 2;
    int rootMatchingMode_ = 1;
};

}  // namespace ostrel
