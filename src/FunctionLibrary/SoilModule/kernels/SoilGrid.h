#pragma once

#include <array>
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <vector>

namespace ostrel::soil {

/// How a regular box of soil nodes is laid out and cut. Both soil models share the numbering and
/// the five-tetrahedron split; they differ in where the first cell's split starts and in how a
/// tetrahedron's volume is shared out among its corners.
struct GridLayout {
    std::size_t nx = 2, ny = 2, nz = 2;  // nodes along x, y and the vertical z
    double dx = 1, dy = 1, dz = 1;       // spacings (cm)
    double lowX = 0, lowY = 0, top = 0;  // first node's x and y; z of the top layer (cm)
    int firstCellCode = 2;               // split of the cell whose corner is node 0: 1 or 2
    double cutCornerWeight = 0.625;      // share of a corner tetrahedron's cut-off corner
    double otherCornerWeight = 0.125;    // share of each of its three other corners

    /// Every spacing positive and finite. Tested one by one: the sum of three large but finite
    /// spacings overflows. A spacing coarser than the box passes; its grid is one node wide.
    bool spacingsUsable() const {
        for (const double d : {dx, dy, dz}) {
            if (!(d > 0 && std::isfinite(d))) return false;
        }
        return true;
    }
    /// A cell's volume within the range of numbers. Spacings far beyond any box (1e308 in each
    /// direction) pass the check above; where the grid still has cells, as the routine-based
    /// soil's always has, the volumes and weights made of them overflow, and the model would
    /// fail later with messages that name its solvers, not the grid.
    bool cellVolumeFinite() const { return std::isfinite(dx * dy * dz); }
};

/// One of the ten tetrahedron shapes of the grid: code 1 or 2, sub-element 0 to 4. Coordinates,
/// weights and shape coefficients are the same for every cell of a code, so they live here once.
struct TetraShape {
    std::array<int, 4> corner;  // local cell corners bx + 2 by + 4 bz (bz = 1 is the layer below)
    std::array<double, 4> weight;
    double fraction;  // of the cell volume
    double volume;    // cm3
    // Six times the volume times the gradient of each corner's linear shape function (cm2).
    std::array<double, 4> b, c, d;
    // (b_i b_j + c_i c_j + d_i d_j) / (36 V) for the ten pairs i <= j, in the order (0,0) (0,1)
    // (0,2) (0,3) (1,1) (1,2) (1,3) (2,2) (2,3) (3,3).
    std::array<double, 10> conductance;
    /// What the solute assembly takes from the shape alone, worked out here once for every
    /// tetrahedron of the shape: the coefficients over 30 and over 240, b_i c_j + c_i b_j and its
    /// likes for the 16 ordered corner pairs (i, j) at 4 i + j, and the factors of the volume.
    struct Solute {
        std::array<double, 4> b30, c30, d30, b240, c240, d240;
        std::array<double, 16> bc, bd, cd;
        double dispersion;  // -(1 / V) / 36
        double ownSink;     // 2 V / 30
        double sharedSink;  // V / 30
    } solute;
};

/// The ten pairs i <= j of a tetrahedron's corners, in the order of TetraShape::conductance.
inline constexpr std::array<std::array<int, 2>, 10> cornerPairs{
    {{0, 0}, {0, 1}, {0, 2}, {0, 3}, {1, 1}, {1, 2}, {1, 3}, {2, 2}, {2, 3}, {3, 3}}};

/// The nodes, cells and tetrahedra of a regular box, with boundary lists and widths. Node
/// n = k + nx (j + ny i) lies in layer i (0 at the top), row j, column k. Built once, then read.
struct SoilGrid {
    explicit SoilGrid(const GridLayout& layout);

    GridLayout layout;
    std::size_t numNodes = 0, numCells = 0, nodesPerLayer = 0;
    std::vector<double> x, y, z;

    /// Tetrahedron t = 5 cell + s: its four nodes and its shape (0-4 code 1, 5-9 code 2).
    std::vector<std::array<std::uint32_t, 4>> tetraNodes;
    std::vector<std::uint8_t> tetraShape;
    std::array<TetraShape, 10> shapes;
    std::size_t numTetra() const { return tetraNodes.size(); }
    const TetraShape& shape(std::size_t t) const { return shapes[tetraShape[t]]; }
    /// Tetrahedron s of a cell; an s past 4 is taken as 4.
    std::size_t tetraOf(std::size_t cell, std::size_t s) const {
        return 5 * cell + (s < 4 ? s : 4);
    }
    /// The split code of a cell, 1 or 2.
    int cellCode(std::size_t cell) const { return tetraShape[5 * cell] < 5 ? 1 : 2; }

    /// Per node: the sum of weight times volume over its tetrahedra, their count, and a quarter
    /// of their volumes (the lumped storage of the water flow).
    std::vector<double> nodeVolume, subelementsPerNode, quarterVolume;

    /// Boundary entries: the top layer's nodes, then the bottom layer's; the surface share of
    /// each (cm2), and the horizontal area of the grid (cm2).
    std::vector<std::uint32_t> boundaryNodes;
    std::vector<double> width;
    double area = 0;
    /// Initial codes: -4 on the top layer, -3 on the bottom layer (written last), 0 elsewhere.
    std::vector<int> initialCodes() const;
    /// Widths summed by code magnitude 1 to 4 (entry 0 for 1).
    std::array<double, 4> widthTotals(const std::vector<int>& codes) const;
    /// 1 + the largest node difference within a tetrahedron (2 without cells).
    std::size_t bandwidth = 2;
};

/// The split of both codes: 0.625/0.125 or 3/4 and 1/12 weights are chosen by the layout.
TetraShape makeShape(int code, int s, const GridLayout& layout);

}  // namespace ostrel::soil
