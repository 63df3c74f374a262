/*
 * Builds the node coordinates, the split of each cell into five tetrahedra and the boundary widths
 * of a regular box. makeShape turns a row of small integers into the geometry of one tetrahedron,
 * and the constructor makes the ten shapes before it visits the cells, because the cell loop reads
 * their corners, weights and volumes. Cells store only a shape number, so a change to a shape
 * reaches every cell that uses it. initialCodes and widthTotals work on the finished grid; the
 * codes themselves are kept by the caller.
 */
#include "FunctionLibrary/SoilModule/kernels/SoilGrid.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>

namespace ostrel::soil {
namespace {

// One tetrahedron of a split in units of the cell. The order of corner fixes the order of b, c and
// d: entry m of each belongs to corner m, so they can only be reordered together.
struct ShapeRow {
    std::array<int, 4> corner;
    int cut;  // position of the cut-off corner, -1 for the central tetrahedron
    std::array<int, 4> b, c, d;
};

// Code 1 cuts off the corners 1, 2, 4 and 7 and keeps the central tetrahedron 0, 3, 5, 6; code 2
// cuts off 0, 3, 5 and 6, so that the diagonals on faces shared by neighbouring cells match.
// Every corner order has a positive orientation.
constexpr ShapeRow shapeRows[2][5] = {
    {{{0, 3, 6, 2}, 3, {0, 1, 0, -1}, {-1, 0, 0, 1}, {0, 0, -1, 1}},
     {{0, 5, 3, 1}, 3, {-1, 0, 0, 1}, {0, 0, 1, -1}, {0, -1, 0, 1}},
     {{4, 5, 6, 0}, 0, {-1, 1, 0, 0}, {-1, 0, 1, 0}, {-1, 0, 0, 1}},
     {{6, 5, 7, 3}, 2, {-1, 0, 1, 0}, {0, -1, 1, 0}, {0, 0, -1, 1}},
     {{0, 5, 6, 3}, -1, {-1, 1, -1, 1}, {-1, -1, 1, 1}, {1, -1, -1, 1}}},
    {{{4, 1, 2, 0}, 3, {0, 1, 0, -1}, {0, 0, 1, -1}, {-1, 0, 0, 1}},
     {{4, 5, 7, 1}, 1, {-1, 1, 0, 0}, {0, -1, 1, 0}, {0, -1, 0, 1}},
     {{4, 7, 6, 2}, 2, {0, 1, -1, 0}, {-1, 0, 1, 0}, {0, 0, -1, 1}},
     {{4, 1, 7, 2}, -1, {-1, 1, 1, -1}, {-1, -1, 1, 1}, {-1, 1, -1, 1}},
     {{1, 7, 2, 3}, 3, {0, 0, -1, 1}, {-1, 0, 0, 1}, {0, -1, 0, 1}}}};

}  // namespace

TetraShape makeShape(int code, int s, const GridLayout& g) {
    // Any code other than 1 takes the second split; s has to be 0 to 4.
    const ShapeRow& row = shapeRows[code == 1 ? 0 : 1][s];
    TetraShape shape{};
    shape.corner = row.corner;
    // Four corner tetrahedra of a sixth and a central one of a third fill the cell: 4/6 + 1/3 = 1.
    shape.fraction = row.cut < 0 ? 1.0 / 3.0 : 1.0 / 6.0;
    shape.volume = g.dx * g.dy * g.dz * shape.fraction;
    for (int m = 0; m < 4; ++m) {
        // The weights of a tetrahedron have to sum to 1 for nodeVolume to add up to the box: 0.625
        // + 3 x 0.125 = 1.
        shape.weight[m] =
            row.cut < 0 ? 0.25 : (m == row.cut ? g.cutCornerWeight : g.otherCornerWeight);
        // The integers are signs; the areas of the cell faces give them their size.
        shape.b[m] = row.b[m] * g.dy * g.dz;
        shape.c[m] = row.c[m] * g.dz * g.dx;
        shape.d[m] = row.d[m] * g.dx * g.dy;
    }
    for (std::size_t p = 0; p < cornerPairs.size(); ++p) {
        const int i = cornerPairs[p][0];
        const int j = cornerPairs[p][1];
        // A gradient is its coefficient over 6 V. The product of two gradients times the volume V
        // leaves 36 V in the denominator.
        shape.conductance[p] =
            (shape.b[i] * shape.b[j] + shape.c[i] * shape.c[j] + shape.d[i] * shape.d[j]) /
            (36 * shape.volume);
    }
    auto& q = shape.solute;
    for (int i = 0; i < 4; ++i) {
        q.b30[i] = shape.b[i] / 30;
        q.c30[i] = shape.c[i] / 30;
        q.d30[i] = shape.d[i] / 30;
        q.b240[i] = shape.b[i] / 240;
        q.c240[i] = shape.c[i] / 240;
        q.d240[i] = shape.d[i] / 240;
        for (int j = 0; j < 4; ++j) {
            // Symmetric in i and j, yet stored for all 16 ordered pairs, so that it can be indexed
            // without sorting the corners.
            q.bc[4 * i + j] = shape.b[i] * shape.c[j] + shape.c[i] * shape.b[j];
            q.bd[4 * i + j] = shape.b[i] * shape.d[j] + shape.d[i] * shape.b[j];
            q.cd[4 * i + j] = shape.c[i] * shape.d[j] + shape.d[i] * shape.c[j];
        }
    }
    q.dispersion = -(1 / shape.volume) / 36;
    q.ownSink = 2 * shape.volume / 30;
    q.sharedSink = shape.volume / 30;
    return shape;
}

SoilGrid::SoilGrid(const GridLayout& g) : layout(g) {
    nodesPerLayer = g.nx * g.ny;
    numNodes = nodesPerLayer * g.nz;
    x.resize(numNodes);
    y.resize(numNodes);
    z.resize(numNodes);
    // x runs fastest, then y, then the layers downwards. The node formulas in the cell loop and
    // the boundary lists rely on this order.
    for (std::size_t i = 0, n = 0; i < g.nz; ++i)
        for (std::size_t j = 0; j < g.ny; ++j)
            for (std::size_t k = 0; k < g.nx; ++k, ++n) {
                x[n] = static_cast<double>(k) * g.dx + g.lowX;
                y[n] = g.dy * static_cast<double>(j) + g.lowY;
                z[n] = g.top - g.dz * static_cast<double>(i);
            }
    for (int code = 1; code <= 2; ++code)
        for (int s = 0; s < 5; ++s) shapes[5 * (code - 1) + s] = makeShape(code, s, g);

    // The counts are unsigned, so a direction without nodes would wrap around in the subtraction;
    // one node in any direction also means no cells.
    const bool hasCells = g.nx > 1 && g.ny > 1 && g.nz > 1;
    numCells = hasCells ? (g.nx - 1) * (g.ny - 1) * (g.nz - 1) : 0;
    tetraNodes.resize(5 * numCells);
    tetraShape.resize(5 * numCells);
    nodeVolume.assign(numNodes, 0);
    subelementsPerNode.assign(numNodes, 0);
    quarterVolume.assign(numNodes, 0);
    // The first cell's code is the layout's; the codes alternate like a chessboard.
    const int evenCode = g.firstCellCode;
    std::size_t largest = 0;
    for (std::size_t l = 0, e = 0; hasCells && l + 1 < g.nz; ++l)
        for (std::size_t r = 0; r + 1 < g.ny; ++r)
            for (std::size_t c = 0; c + 1 < g.nx; ++c, ++e) {
                // 3 - evenCode swaps 1 and 2. Cells that share a face differ by one in l + r + c
                // and so get opposite splits.
                const int code = (l + r + c) % 2 == 0 ? evenCode : 3 - evenCode;
                const std::size_t a = c + g.nx * (r + g.ny * l);
                for (int s = 0; s < 5; ++s) {
                    const std::size_t t = 5 * e + static_cast<std::size_t>(s);
                    const std::uint8_t id = static_cast<std::uint8_t>(5 * (code - 1) + s);
                    tetraShape[t] = id;
                    const TetraShape& shape = shapes[id];
                    for (int m = 0; m < 4; ++m) {
                        const int q = shape.corner[m];
                        // The bits of the corner number select the steps: corner 6 is binary 110,
                        // so no step in x, one row on and one layer down.
                        const std::size_t node = a + static_cast<std::size_t>(q & 1) +
                                                 static_cast<std::size_t>((q >> 1) & 1) * g.nx +
                                                 static_cast<std::size_t>(q >> 2) * nodesPerLayer;
                        tetraNodes[t][m] = static_cast<std::uint32_t>(node);
                        subelementsPerNode[node] += 1;
                        nodeVolume[node] += shape.weight[m] * shape.volume;
                        quarterVolume[node] += shape.volume / 4;
                    }
                    for (int m = 0; m < 4; ++m)
                        for (int o = m + 1; o < 4; ++o) {
                            const auto p = tetraNodes[t][m];
                            const auto q = tetraNodes[t][o];
                            // The smaller is taken from the larger because the node numbers are
                            // unsigned.
                            largest = std::max<std::size_t>(largest, p > q ? p - q : q - p);
                        }
                }
            }
    // A grid of 2 x 2 x 2 nodes gives 7: no tetrahedron joins nodes 0 and 7, and the largest
    // difference is 6, as between 0 and 6.
    bandwidth = numCells == 0 ? 2 : largest + 1;

    boundaryNodes.resize(2 * nodesPerLayer);
    width.resize(2 * nodesPerLayer);
    for (std::size_t m = 0; m < nodesPerLayer; ++m) {
        boundaryNodes[m] = static_cast<std::uint32_t>(m);
        boundaryNodes[nodesPerLayer + m] = static_cast<std::uint32_t>(numNodes - nodesPerLayer + m);
    }
    for (std::size_t j = 0; j < g.ny; ++j)
        for (std::size_t k = 0; k < g.nx; ++k) {
            const std::size_t kMinus = k == 0 ? 0 : k - 1, kPlus = std::min(k + 1, g.nx - 1);
            const std::size_t jMinus = j == 0 ? 0 : j - 1, jPlus = std::min(j + 1, g.ny - 1);
            // A quarter of the span between the neighbours in x times that in y. An inner node
            // gets dx dy, an edge node half of that and a corner node a quarter, so the widths of
            // one layer add up to the area of the grid.
            const double w = std::abs(x[kPlus] - x[kMinus]) *
                             std::abs(y[jPlus * g.nx] - y[jMinus * g.nx]) * 12 / 48;
            width[k + g.nx * j] = w;
            width[nodesPerLayer + k + g.nx * j] = w;
        }
    // Guarded because the subtraction and the indexing need at least one node.
    if (numNodes > 0) area = std::abs((x[g.nx - 1] - x[0]) * (y[nodesPerLayer - 1] - y[0]));
}

std::vector<int> SoilGrid::initialCodes() const {
    std::vector<int> codes(numNodes, 0);
    for (std::size_t n = 0; n < nodesPerLayer && n < numNodes; ++n) codes[n] = -4;
    // In a grid of one layer this overwrites the codes set above, so every node ends as -3.
    for (std::size_t n = numNodes - nodesPerLayer; n < numNodes; ++n) codes[n] = -3;
    return codes;
}

std::array<double, 4> SoilGrid::widthTotals(const std::vector<int>& codes) const {
    std::array<double, 4> totals{};
    for (std::size_t b = 0; b < boundaryNodes.size(); ++b) {
        const int k = std::abs(codes[boundaryNodes[b]]);
        // Nodes of code 0 lie outside this range and add to no total.
        if (k >= 1 && k <= 4) totals[static_cast<std::size_t>(k - 1)] += width[b];
    }
    return totals;
}

}  // namespace ostrel::soil
