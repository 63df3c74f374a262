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

}  // namespace ostrel::zududer
