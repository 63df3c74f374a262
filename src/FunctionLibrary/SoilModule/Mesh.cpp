/*
 * Builds the soil grid from the box corners and resolution in the parameter tree, then serves the
 * solvers with its geometry, its matrix patterns and the nodes near a root. Construction runs in
 * one direction: the corners become a layout, the grid is made from that layout, its tetrahedra
 * are checked, and the pot mask, boundary codes and width totals follow. Model y is the vertical
 * while the grid keeps it in z, so y and z swap wherever a model position comes in. The methods
 * after the constructor are const and leave the grid as it was built.
 */
#include "FunctionLibrary/SoilModule/Mesh.h"

#include <algorithm>
#include <cmath>
#include <string>

#include "FunctionLibrary/SoilModule/SoilTree.h"
#include "engine/OstrelBase.h"
#include "math/SparseMatrix.h"
#include "math/SparseSymmetricMatrix.h"
#include "tools/Messages.h"

namespace ostrel {
namespace {

constexpr double margin = 1;  // cm beyond the box, horizontally and below

Coordinate position(OstrelBase& object) {
    Coordinate c;
    object.get(c);
    return c;
}

/// The horizontal range of the box widened by the margin on both sides (cm).
double extendedRange(double low, double high) { return (margin + high) - (low - margin); }

/// The horizontal ranges of the widened box: x and model z (cm).
struct Ranges {
    double x, y;
};
// Model z is returned as y here, the same swap that layoutOf makes, so the pot radius and the node
// counts rest on the same ranges.
Ranges horizontalRanges(OstrelBase& any) {
    const Coordinate maxCorner = position(soil::required(any, "environment/dimensions/maxCorner"));
    const Coordinate minCorner = position(soil::required(any, "environment/dimensions/minCorner"));
    return {extendedRange(minCorner.x, maxCorner.x), extendedRange(minCorner.z, maxCorner.z)};
}

// Number of nodes along one direction: the whole intervals that fit, plus one for the far end. A
// range of 22 cm with a spacing of 5 gives floor(4.4) = 4 intervals and 5 nodes, which reach 20
// cm; the last 2 cm stay without nodes.
std::size_t count(double range, double spacing) {
    const double intervals = std::floor(range / spacing);
    // Checked before the cast: a box of 1e30 cm would not fit the integer.
    if (!(intervals < 4e9)) msg::error("Mesh: the soil grid has too many nodes");
    return static_cast<std::size_t>(intervals) + 1;
}

soil::GridLayout layoutOf(OstrelBase& any) {
    const Coordinate maxCorner = position(soil::required(any, "environment/dimensions/maxCorner"));
    const Coordinate minCorner = position(soil::required(any, "environment/dimensions/minCorner"));
    // This spacing of 1 in each direction stays in force when the tree has no resolution.
    Coordinate resolution(1, 1, 1, false);
    if (OstrelBase* r = soil::optional(any, "environment/dimensions/resolution"))
        resolution = position(*r);
    soil::GridLayout g;
    g.dx = resolution.x;
    // The vertical spacing comes from resolution.y and the second horizontal one from
    // resolution.z; mixing them up would stretch the grid along the wrong axis.
    g.dy = resolution.z;
    g.dz = resolution.y;
    if (!g.spacingsUsable())
        msg::error(
            "Mesh: environment/dimensions/resolution must be positive and finite in every "
            "direction");
    g.lowX = minCorner.x - margin;
    g.lowY = minCorner.z - margin;
    g.top = maxCorner.y;
    // Each range as the difference of the widened box's ends, so that a spacing that divides it
    // gives the node count it names, rounded as the box's ends are.
    const double rangeX = extendedRange(minCorner.x, maxCorner.x);
    const double rangeY = extendedRange(minCorner.z, maxCorner.z);
    // The margin is added at the bottom alone: a box from -100 to 0 gives 101 cm, and so 102
    // layers at a spacing of 1.
    const double rangeZ = maxCorner.y - (minCorner.y - margin);
    // Written as a negated test so that a NaN corner, for which each comparison is false, is
    // stopped here too.
    if (!(rangeX >= 0 && rangeY >= 0 && rangeZ >= 0))
        msg::error("Mesh: environment/dimensions/minCorner lies beyond maxCorner");
    g.nx = count(rangeX, g.dx);
    g.ny = count(rangeY, g.dy);
    g.nz = count(rangeZ, g.dz);
    // Each count can pass alone while the product does not: 2000 nodes in each of three directions
    // make 8e9. The product is taken in double so that it cannot wrap around before the test.
    if (static_cast<double>(g.nx) * static_cast<double>(g.ny) * static_cast<double>(g.nz) > 4e9)
        msg::error("Mesh: the soil grid has too many nodes");
    g.firstCellCode = 2;
    // One corner at 0.625 and three at 0.125 add up to 1.
    g.cutCornerWeight = 0.625;
    g.otherCornerWeight = 0.125;
    return g;
}

/// The split of a cell, or a message when its tetrahedra carry no shape of either code.
void requireSplit(const soil::SoilGrid& grid, std::size_t cell) {
    // The first of a cell's five tetrahedra stands for the whole cell; an index past the shape
    // list marks a split that was not set.
    if (grid.tetraShape[5 * cell] >= grid.shapes.size()) msg::error("Mesh: elemCode not set!");
}

}  // namespace

void Mesh::checkCells(const soil::SoilGrid& grid) {
    for (std::size_t e = 0; e < grid.numCells; ++e) {
        requireSplit(grid, e);
        for (std::size_t s = 0; s < 5; ++s) {
            const auto& p = grid.tetraNodes[5 * e + s];
            // a, b, c: the edges from the first corner; det = c . (a x b).
            const auto edge = [&](int corner, const std::vector<double>& axis) {
                return axis[p[static_cast<std::size_t>(corner)]] - axis[p[0]];
            };
            const double ax = edge(1, grid.x), ay = edge(1, grid.y), az = edge(1, grid.z);
            const double bx = edge(2, grid.x), by = edge(2, grid.y), bz = edge(2, grid.z);
            const double cx = edge(3, grid.x), cy = edge(3, grid.y), cz = edge(3, grid.z);
            // This is six times the signed volume. Unit edges a = x, b = y, c = z give 1, and
            // swapping a and b gives -1, so the sign shows the turn of the corners. The negated
            // test below also catches a NaN.
            const double det =
                cx * (ay * bz - by * az) + cy * (az * bx - bz * ax) + (ax * by - bx * ay) * cz;
            if (!(det > 0))
                msg::error("Mesh: Wrong orientation of nodes of element: " + std::to_string(e) +
                           ", subelement: " + std::to_string(s) + "! Determinant <= 0 !!!");
        }
    }
}

Mesh::Mesh(OstrelBase& any) : grid(layoutOf(any)) {
    checkCells(grid);
    const auto& g = grid.layout;
    potmask.assign(grid.numNodes, -1);
    if (soil::optional(any, "environment/dimensions/roundPot")) {
        // Centred on model x = 0, z = 0, not on the box, as pots are placed. The radius comes
        // from the widened box, which the nodes fill only when the spacing divides it.
        const Ranges range = horizontalRanges(any);
        // The extra half spacing keeps nodes that lie on the rim inside despite rounding. Widened
        // ranges of 22 and 32 cm with dx = 1 give R = 11.5 and R * R = 132.25: a node at (11, 0)
        // has 121 and is inside, one at (11, 4) has 137 and is outside.
        const double R = std::min(range.x / 2, range.y / 2) + 0.5 * g.dx;
        for (std::size_t n = 0; n < grid.numNodes; ++n)
            potmask[n] = grid.x[n] * grid.x[n] + grid.y[n] * grid.y[n] > R * R ? 1 : 0;
    }
    // The codes come first because the width totals are computed from them.
    Kode = grid.initialCodes();
    SWidth = grid.widthTotals(Kode);
}

namespace {

/// Calls enter(p, q) for each neighbour q of node p in the pattern, p itself included.
template <class Enter>
void forEachNeighbour(const soil::SoilGrid& grid, Enter&& enter) {
    const auto& g = grid.layout;
    // Without cells there are no tetrahedra, so the pattern stays as empty as easy_init_matrix
    // leaves it.
    if (grid.numCells == 0) return;
    // n runs along x fastest, then y, then the layers, which is the numbering that the index
    // passed to enter must reproduce.
    for (std::size_t i = 0, n = 0; i < g.nz; ++i)
        for (std::size_t j = 0; j < g.ny; ++j)
            for (std::size_t k = 0; k < g.nx; ++k, ++n) {
                // A face diagonal changes two indices by one each and so keeps the parity of their
                // sum. Both ends of a diagonal therefore agree on having it, and the pattern comes
                // out symmetric.
                const bool diagonals = (i + j + k) % 2 == 1;
                for (int a = -1; a <= 1; ++a)
                    for (int b = -1; b <= 1; ++b)
                        for (int c = -1; c <= 1; ++c) {
                            // The number of axes along which q differs from p: 0 is the node
                            // itself, 1 an axis neighbour, 2 a face diagonal, and 3 a body
                            // diagonal, which is not joined. An odd node inside the grid gets 19
                            // entries, an even one 7.
                            const int away = std::abs(a) + std::abs(b) + std::abs(c);
                            if (away > 2 || (away == 2 && !diagonals)) continue;
                            // Signed, so that a step back from index 0 gives -1 and is skipped
                            // instead of wrapping to a huge number.
                            const long li = static_cast<long>(i) + a;
                            const long lj = static_cast<long>(j) + b;
                            const long lk = static_cast<long>(k) + c;
                            if (li < 0 || lj < 0 || lk < 0 || li >= static_cast<long>(g.nz) ||
                                lj >= static_cast<long>(g.ny) || lk >= static_cast<long>(g.nx))
                                continue;
                            enter(n, static_cast<std::size_t>(lk) +
                                         g.nx * (static_cast<std::size_t>(lj) +
                                                 g.ny * static_cast<std::size_t>(li)));
                        }
            }
}

}  // namespace

void Mesh::calc_elem_corners(std::size_t s, std::size_t cell, std::size_t& i, std::size_t& j,
                             std::size_t& k, std::size_t& l, double& wi, double& wj, double& wk,
                             double& wl, double& fraction) const {
    // Stops before the shape is looked up, since an unset split has no entry in the shape list.
    requireSplit(grid, cell);
    const std::size_t t = grid.tetraOf(cell, s);
    // Corners belong to the single tetrahedron, while weights and volume fraction come from a
    // shape that it refers to by index.
    const auto& nodes = grid.tetraNodes[t];
    const auto& shape = grid.shape(t);
    i = nodes[0];
    j = nodes[1];
    k = nodes[2];
    l = nodes[3];
    wi = shape.weight[0];
    wj = shape.weight[1];
    wk = shape.weight[2];
    wl = shape.weight[3];
    fraction = shape.fraction;
}

void Mesh::calc_det(std::size_t s, std::size_t cell, std::array<double, 4>& B,
                    std::array<double, 4>& C, std::array<double, 4>& D) const {
    const auto& shape = grid.shape(grid.tetraOf(cell, s));
    B = shape.b;
    C = shape.c;
    D = shape.d;
}

void Mesh::easy_init_matrix(SparseMatrix& matrix) const {
    // All 16 ordered corner pairs are entered, the diagonal included. Tetrahedra that share an
    // edge enter the same pair again, each time as 0.
    for (const auto& nodes : grid.tetraNodes)
        for (auto p : nodes)
            for (auto q : nodes) matrix.insert(p, q, 0);
}

void Mesh::easy_init_matrix(SparseSymmetricMatrix& matrix) const {
    for (const auto& nodes : grid.tetraNodes)
        for (const auto& pair : soil::cornerPairs) matrix.insert(nodes[pair[0]], nodes[pair[1]], 0);
}

void Mesh::init_matrix(SparseMatrix& matrix) const {
    forEachNeighbour(grid, [&](std::size_t p, std::size_t q) { matrix.insert(p, q, 0); });
}

void Mesh::init_matrix(SparseSymmetricMatrix& matrix) const {
    forEachNeighbour(grid, [&](std::size_t p, std::size_t q) {
        // The walk meets each pair from both ends; for nodes 3 and 7 the entry (3, 7) is kept and
        // (7, 3) dropped.
        if (q >= p) matrix.insert(p, q, 0);
    });
}

double Mesh::searchRadiusSquared() const {
    const auto& g = grid.layout;
    // With spacings of 1 cm this is 1.53 cm2, a radius of about 1.24 cm. A position exactly on an
    // inner node then matches that node and its six axis neighbours (squared distance 1), but not
    // the face diagonals (2).
    return (g.dz * g.dz + (g.dy * g.dy + g.dx * g.dx)) * 0.51;
}

void Mesh::matchNodes(const Coordinate& p, std::vector<long>& nodes, std::vector<double>& weights,
                      double& sum) const {
    nodes.clear();
    weights.clear();
    sum = 0;
    const auto& g = grid.layout;
    if (grid.numNodes == 0) {
        // The entry -1 means no match and comes without a weight, so nodes is then one longer than
        // weights; test for it before pairing the two lists.
        nodes.push_back(-1);
        return;
    }
    const double xMin = std::min(grid.x[0], grid.x[g.nx - 1]);
    const double xMax = std::max(grid.x[0], grid.x[g.nx - 1]);
    const double yMin = std::min(grid.y[0], grid.y[grid.nodesPerLayer - 1]);
    const double yMax = std::max(grid.y[0], grid.y[grid.nodesPerLayer - 1]);
    const double zMin = std::min(grid.z[0], grid.z[grid.numNodes - 1]);
    const double zMax = std::max(grid.z[0], grid.z[grid.numNodes - 1]);
    // Mesh coordinates of the model position: (x, z, y).
    const double mx = p.x, my = p.z, mz = p.y;
    // The limits are the outermost nodes, not the widened box, so a position in a strip that the
    // spacing left without nodes counts as outside. A NaN coordinate fails the test as well.
    if (!(mx >= xMin && mx <= xMax && my >= yMin && my <= yMax && mz >= zMin && mz <= zMax)) {
        msg::warning("Mesh::matchNodes: Ignoring root node outside FEM grid", 0);
        nodes.push_back(-1);
        return;
    }
    // Nearest layer, counted down from the top: with zMax = 0, dz = 1 and mz = -2.6, floor(2.6 +
    // 0.5) gives 3. Rows and columns are counted up from their lowest node.
    const long L = static_cast<long>(std::floor((zMax - mz) / g.dz + 0.5));
    const long R = static_cast<long>(std::floor((my - yMin) / g.dy + 0.5));
    const long K = static_cast<long>(std::floor((mx - xMin) / g.dx + 0.5));
    const double radius2 = searchRadiusSquared();
    for (long l = L - 1; l <= L + 1; ++l)
        for (long r = R - 1; r <= R + 1; ++r)
            for (long c = K - 1; c <= K + 1; ++c) {
                if (l < 0 || r < 0 || c < 0) continue;
                const auto n = static_cast<std::size_t>(c) + g.nx * static_cast<std::size_t>(r) +
                               grid.nodesPerLayer * static_cast<std::size_t>(l);
                // A layer below the bottom one gives a number past the last node.
                if (n >= grid.numNodes) continue;
                const double ddx = grid.x[n] - mx, ddy = grid.y[n] - my, ddz = grid.z[n] - mz;
                const double d2 = ddx * ddx + ddy * ddy + ddz * ddz;
                if (d2 >= radius2) continue;
                const double d3 = std::pow(d2, 1.5);
                // d2 to the power 1.5 is the cube of the distance: 0.5 cm weighs 8 and 1 cm weighs
                // 1. The cap avoids a division by zero on a node and meets 1 / d3 at the threshold
                // without a jump. Weights are not normalised; a node's share is its weight divided
                // by sum.
                const double weight = d3 < 1e-8 ? 1e8 : 1 / d3;
                nodes.push_back(static_cast<long>(n));
                weights.push_back(weight);
                sum += weight;
            }
    if (nodes.empty()) {
        nodes.push_back(-1);
        msg::warning(
            "Mesh::matchingRootNodes: no matchin FEM nodes found. This is probably a programming "
            "error. ignoring this root node.",
            0);
    } else if (sum <= 0 && weights.size() >= 2) {
        msg::error(
            "Mesh::matchingRootNodes: programming error: sumdis<=0 while number of nodes is "
            "larger than 1");
    }
}

}  // namespace ostrel
