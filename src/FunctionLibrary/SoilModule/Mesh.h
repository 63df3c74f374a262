#pragma once

#include <array>
#include <cstddef>
#include <vector>

#include "FunctionLibrary/SoilModule/kernels/SoilGrid.h"

namespace ostrel {
class OstrelBase;
class SparseMatrix;
class SparseSymmetricMatrix;
struct Coordinate;

/// The grid of the class-based soil model: the box of "environment/dimensions", widened by 1 cm
/// on each horizontal side and 1 cm below (not above), cut into cells whose first split is code
/// 2, with corner weights 5/8 and 1/8. Mesh z is the model's vertical y; mesh y is model z.
class Mesh {
public:
    explicit Mesh(OstrelBase& anyObject);
    soil::SoilGrid grid;
    /// -1 everywhere without a round pot; else 1 outside the pot's circle and 0 inside.
    std::vector<int> potmask;
    std::vector<int> Kode;
    std::array<double, 4> SWidth{};

    /// Stops the run at the first cell whose split has not been set ("Mesh: elemCode not set!")
    /// or whose tetrahedron lists its corners in a negative turn (a determinant of 0 or less).
    /// A grid of positive spacings never fails; the constructor checks it all the same.
    static void checkCells(const soil::SoilGrid& grid);

    /// Corners (node numbers), corner weights and volume fraction of tetrahedron s (0 to 4; a
    /// larger s gives 4) of a cell.
    void calc_elem_corners(std::size_t s, std::size_t cell, std::size_t& i, std::size_t& j,
                           std::size_t& k, std::size_t& l, double& wi, double& wj, double& wk,
                           double& wl, double& fraction) const;
    /// Six times the volume times the gradient of each corner's shape function of tetrahedron s
    /// (a larger s gives 4) of a cell: B along x, C along y, D along the vertical (cm2).
    void calc_det(std::size_t s, std::size_t cell, std::array<double, 4>& B,
                  std::array<double, 4>& C, std::array<double, 4>& D) const;
    /// Enters every pair of nodes that share a tetrahedron as a zero entry: both triangles, or
    /// the upper one with the diagonal.
    void easy_init_matrix(SparseMatrix& matrix) const;
    void easy_init_matrix(SparseSymmetricMatrix& matrix) const;
    /// The same pattern found from index offsets instead of the tetrahedra: every node is joined
    /// to its six axis neighbours, and a node whose layer + row + column is odd (the flag that
    /// alternates from column to column) also to its twelve face diagonals.
    void init_matrix(SparseMatrix& matrix) const;
    void init_matrix(SparseSymmetricMatrix& matrix) const;
    /// The nodes within searchRadiusSquared of a model position, weighted by 1 / d^3 (1e8 when a
    /// node coincides with it). Outside the grid, or with no node near, the list is [-1] and a
    /// warning is given.
    void matchNodes(const Coordinate& position, std::vector<long>& nodes,
                    std::vector<double>& weights, double& sum) const;
    /// 0.51 (dx² + dy² + dz²), cm2.
    double searchRadiusSquared() const;
};

}  // namespace ostrel
