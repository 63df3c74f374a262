#pragma once

#include <cstddef>
#include <vector>

#include "FunctionLibrary/SoilModule/Zududer/RoutineLayer.h"
#include "math/SparseSymmetricMatrix.h"

namespace ostrel::zududer {

// A second water-flow path of the coupling class that no run takes: the same step on a
// symmetric matrix (upper triangle) solved with preconditioned conjugate gradients, and a
// compressed-row solve of the layer's own matrix. Indices are 0-based.

/// Sets entry (min(i, j), max(i, j)), growing the matrix to max(i, j) + 1 rows when needed.
void set_ssm_entry(SparseSymmetricMatrix& SSM, std::size_t i, std::size_t j, double value);
/// Holds every node of positive code at its head: diagonal 1e31, right-hand side 1e31 h.
void dirichlet(SparseSymmetricMatrix& SSM, std::vector<double>& rhs, const std::vector<int>& kode,
               const std::vector<double>& hnew);
/// Solves the layer's row-pattern matrix a for b with BiCGSTAB from the start value in x.
void create_and_solve_csr_matrix(const RowPattern& p, const std::vector<double>& a,
                                 std::vector<double>& x, const std::vector<double>& b);
/// The atmospheric switch (when `atminf`) and free drainage (when `freed`, at the start-of-step
/// conductivity when `startConductivity`).
void shift_boundary_condition(const Grid& g, Water& w, const Boundary& b, bool explicitMode,
                              bool atminf, bool freed, bool startConductivity);
/// The hydraulic parameters of every node, as the layer reads them.
void mat_in(const Grid& g, Water& w);
/// The water system of a Picard iteration on SSM; `start` gets the heads the solve starts from.
void reset_system(const Grid& g, Water& w, SparseSymmetricMatrix& SSM, const SinkTerms& s,
                  double dt, std::uint64_t iter, std::vector<double>& start);
/// A water step on SSM (mode 1); modes 0 and 2 do nothing, any other is an error.
void new_watflow(int mode, Grid& g, Water& w, SparseSymmetricMatrix& SSM, Boundary& b, Clock& c,
                 const SinkTerms& s);

}  // namespace ostrel::zududer
