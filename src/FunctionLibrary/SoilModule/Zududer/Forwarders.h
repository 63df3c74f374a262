#pragma once

#include <cstdint>
#include <vector>

#include "FunctionLibrary/SoilModule/Zududer/RoutineLayer.h"

namespace ostrel::zududer {

// The second water-flow path as plain routines with arguments by reference: each works on the
// state of the one running coupling (ZududerSimulator) and calls the routine of the same name
// over its structs.

/// The running coupling's routine layer; an error when none has started.
RoutineLayer& runningLayer();

/// Sink terms of the step t0..t1 from the roots' uptake; for an empty or reversed interval a
/// warning instead, and both sinks stay as they are.
void betdis_c(RoutineLayer& l, double t0, double t1);
/// The soil's values at t handed to the root surface.
void setrootsurfacevalues_c(RoutineLayer& l, double t, const std::vector<double>& conc,
                            const std::vector<double>& head, const std::vector<double>& theta);

/// Entry (min(i, j), max(i, j)) of the running coupling's symmetric water matrix.
void set_ssm_entry(const std::int64_t& i, const std::int64_t& j, const double& value);
/// A water step of the running layer on the coupling's symmetric matrix (mode 1).
void new_watflow(const std::int32_t& mode);
/// The running layer's hydraulic parameters read afresh.
void mat_in();
/// The running layer's grid laid out as the class-based mesh is.
void node_in();
/// Solves the running layer's water matrix for b from the start value in x.
void create_and_solve_csr_matrix(std::vector<double>& x, const std::vector<double>& b);

/// betdis_c on the running layer's sinks, volumes and concentrations.
void betdis_c(const double& t0, const double& t1);
void setrootsurfacevalues_c(const double& t, const std::vector<double>& conc,
                            const std::vector<double>& head, const std::vector<double>& theta);
/// The soil nodes (numbered from 1) and weights around a position in the grid's axis order
/// (x, plant z, plant y); `outside` is 1 when none matches.
void matchnodes(const double& x, const double& y, const double& z, std::int32_t& count,
                std::vector<long>& indexes, std::vector<double>& weights, double& sum,
                std::int8_t& outside);
/// The coupling's start-up atmospheric boundary at t on the running layer.
void set_atmosphere(const double& t);
void getscaling(const double& theta, double& scaling);
void set_material_d(const std::int8_t& explicitMode);
void solute_transport(const std::int32_t& mode);
// The balance indicators at t, into the running coupling's tables where it found them.
void setd95solute(const double& t, const double& value);
void setnumberofnonrootedfemnodes(const double& t, const double& value);
void setsolinnonrootedfemnodes(const double& t, const double& value);
void setleachingrisk(const double& t, const double& value);
// The running coupling's walk over the root nodes (Zududer::getrootsegments and the rest).
void getrootsegments(const double& t, double& x, double& y, double& z, std::int8_t& done);
/// The second number is not read.
void getrootsegmentwateruptake(const double& t, const double& unused, double& uptake,
                               double& tension);
void getrootsegmentnutrientuptake(const double& t0, const double& t1, double& uptake, double& cmin);
void setrootsurfacehydraulichead(const double& t, const double& h);
void setrootsurfacevolumetricwatercontent(const double& t, const double& theta);
void setrootsurfaceconcentration(const double& t, const double& c);

}  // namespace ostrel::zududer
