#include "FunctionLibrary/SoilModule/Mesh.h"

#include <algorithm>
#include <cmath>

#include "FunctionLibrary/SoilModule/SoilTree.h"
#include "engine/OstrelBase.h"
#include "tools/Messages.h"
#include "tools/Text.h"

namespace ostrel {
namespace {

constexpr double margin = 1;  // cm beyond the box, horizontally and below

Coordinate position(OstrelBase& object) {
    Coordinate c;
    object.get(c);
    return c;
}

std::size_t count(double range, double spacing) {
    return static_cast<std::size_t>(std::floor(range / spacing)) + 1;
}

soil::GridLayout layoutOf(OstrelBase& any) {
    const Coordinate maxCorner = position(soil::required(any, "environment/dimensions/maxCorner"));
    const Coordinate minCorner = position(soil::required(any, "environment/dimensions/minCorner"));
    Coordinate resolution(1, 1, 1, false);
    if (OstrelBase* r = soil::optional(any, "environment/dimensions/resolution"))
        resolution = position(*r);
    soil::GridLayout g;
    g.dx = resolution.x;
    g.dy = resolution.z;
    g.dz = resolution.y;
    if (!(g.dx > 0 && g.dy > 0 && g.dz > 0 && std::isfinite(g.dx + g.dy + g.dz)))
        msg::error("Mesh: environment/dimensions/resolution must be positive in every direction");
    g.lowX = minCorner.x - margin;
    g.lowY = minCorner.z - margin;
    g.top = maxCorner.y;
    const double rangeX = 2 * margin + maxCorner.x - minCorner.x;
    const double rangeY = 2 * margin + maxCorner.z - minCorner.z;
    const double rangeZ = margin + maxCorner.y - minCorner.y;
    if (!(rangeX >= 0 && rangeY >= 0 && rangeZ >= 0))
        msg::error("Mesh: environment/dimensions/minCorner lies beyond maxCorner");
    g.nx = count(rangeX, g.dx);
    g.ny = count(rangeY, g.dy);
    g.nz = count(rangeZ, g.dz);
    if (static_cast<double>(g.nx) * static_cast<double>(g.ny) * static_cast<double>(g.nz) > 4e9)
        msg::error("Mesh: the soil grid has too many nodes");
    g.firstCellCode = 2;
    g.cutCornerWeight = 0.625;
    g.otherCornerWeight = 0.125;
    return g;
}

}  // namespace

Mesh::Mesh(OstrelBase& any) : grid(layoutOf(any)) {
    const auto& g = grid.layout;
    potmask.assign(grid.numNodes, -1);
    if (soil::optional(any, "environment/dimensions/roundPot")) {
        // Centred on model x = 0, z = 0, not on the box, as pots are placed.
        const double rangeX = grid.x[g.nx - 1] - grid.x[0];
        const double rangeY = grid.y[grid.nodesPerLayer - 1] - grid.y[0];
        const double R = std::min(rangeX / 2, rangeY / 2) + 0.5 * g.dx;
        for (std::size_t n = 0; n < grid.numNodes; ++n)
            potmask[n] = grid.x[n] * grid.x[n] + grid.y[n] * grid.y[n] > R * R ? 1 : 0;
    }
    Kode = grid.initialCodes();
    SWidth = grid.widthTotals(Kode);
}

}  // namespace ostrel
