#include "FunctionLibrary/SoilModule/Zududer/Sink.h"

#include <algorithm>
#include <cmath>

#include "tools/Messages.h"

namespace ostrel::zududer {

Sink::Sink(std::size_t nx, std::size_t ny, std::size_t nz, const std::vector<double>& x,
           const std::vector<double>& y, const std::vector<double>& z)
    : nx_(nx), ny_(ny), nz_(nz), stride_(nx * ny), count_(nx * ny * nz), x_(x), y_(y), z_(z) {
    if (count_ == 0) return;
    xmin_ = std::min(x[0], x[nx - 1]);
    xmax_ = std::max(x[0], x[nx - 1]);
    ymin_ = std::min(y[0], y[stride_ - 1]);
    ymax_ = std::max(y[0], y[stride_ - 1]);
    zmin_ = std::min(z[0], z[count_ - 1]);
    zmax_ = std::max(z[0], z[count_ - 1]);
    if (nx > 1) dx_ = (xmax_ - xmin_) / static_cast<double>(nx - 1);
    if (ny > 1) dy_ = (ymax_ - ymin_) / static_cast<double>(ny - 1);
    if (nz > 1) dz_ = (zmax_ - zmin_) / static_cast<double>(nz - 1);
    radius2_ = 0.51 * (dx_ * dx_ + dy_ * dy_ + dz_ * dz_);
}

void Sink::matchNodes(const Coordinate& p, std::vector<long>& indexes, std::vector<double>& weights,
                      double& sum) const {
    indexes.clear();
    weights.clear();
    sum = 0;
    // Plant-model (x, vertical y, z) against the grid's x, y (plant z) and z (vertical).
    const double px = p.x, py = p.y, pz = p.z;
    if (count_ == 0 ||
        !(px >= xmin_ && px <= xmax_ && pz >= ymin_ && pz <= ymax_ && py >= zmin_ && py <= zmax_)) {
        msg::warning("Sink::matchNodes: Ignoring root node outside FEM grid", 0);
        indexes.push_back(-1);
        return;
    }
    const long L = static_cast<long>(std::floor((zmax_ - py) / dz_ + 0.5));
    const long R = static_cast<long>(std::floor((pz - ymin_) / dy_ + 0.5));
    const long K = static_cast<long>(std::floor((px - xmin_) / dx_ + 0.5));
    // Each axis is bounded on its own: a column past the end of its row is no neighbour.
    for (long l = L - 1; l <= L + 1; ++l) {
        if (l < 0 || l >= static_cast<long>(nz_)) continue;
        for (long r = R - 1; r <= R + 1; ++r) {
            if (r < 0 || r >= static_cast<long>(ny_)) continue;
            for (long c = K - 1; c <= K + 1; ++c) {
                if (c < 0 || c >= static_cast<long>(nx_)) continue;
                const auto n = static_cast<std::size_t>(l) * stride_ +
                               static_cast<std::size_t>(r) * nx_ + static_cast<std::size_t>(c);
                const double d2 = (px - x_[n]) * (px - x_[n]) + (pz - y_[n]) * (pz - y_[n]) +
                                  (py - z_[n]) * (py - z_[n]);
                if (!(d2 < radius2_)) continue;
                const double d3 = std::pow(d2, 1.5);
                const double w = d3 < 1e-8 ? 1e8 : 1 / d3;
                indexes.push_back(static_cast<long>(n));
                weights.push_back(w);
                sum += w;
            }
        }
    }
    if (indexes.empty()) {
        indexes.push_back(-1);
        msg::warning(
            "Zududer::matchingRootNodes: no matchin FEM nodes found. This is probably a "
            "programming error. ignoring this root node.",
            0);
    } else if (sum <= 0 && weights.size() > 1) {
        msg::error(
            "Zududer::matchingRootNodes: programming error: sumdis<=0 while number of nodes is "
            "larger than 1");
    }
}

}  // namespace ostrel::zududer
