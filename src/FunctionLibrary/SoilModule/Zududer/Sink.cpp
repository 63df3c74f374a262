#include "FunctionLibrary/SoilModule/Zududer/Sink.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <vector>

#include "FunctionLibrary/SoilModule/Zududer/Forwarders.h"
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

bool Sink::contains(const Coordinate& p) const {
    // Plant-model (x, vertical y, z) against the grid's x, y (plant z) and z (vertical).
    return count_ > 0 && p.x >= xmin_ && p.x <= xmax_ && p.z >= ymin_ && p.z <= ymax_ &&
           p.y >= zmin_ && p.y <= zmax_;
}

void Sink::matchNodes(const Coordinate& p, std::vector<long>& indexes, std::vector<double>& weights,
                      double& sum) const {
    indexes.clear();
    weights.clear();
    sum = 0;
    const double px = p.x, py = p.y, pz = p.z;
    if (!contains(p)) {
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

namespace {

/// One root segment of the walk: where it is (plant-model axes) and what it took up in the step.
struct Segment {
    Coordinate position;
    double water = 0;     // cm3
    double nutrient = 0;  // umol
};

/// The segments that the running coupling's walk visits at t. The walk gives the water uptake as
/// a rate at t and the nutrient uptake as the mean rate over an interval; the step's amounts are
/// taken as the water rate at t times dt and the mean nutrient rate over (t - dt, t) times dt.
std::vector<Segment> segmentsAt(double t, double dt) {
    std::vector<Segment> segments;
    double x = 0, y = 0, z = 0;
    std::int8_t done = 0;
    for (getrootsegments(t, x, y, z, done); !done; getrootsegments(t, x, y, z, done)) {
        Segment s;
        s.position = Coordinate(x, z, y, false);  // the walk gives the grid's axis order
        double rate = 0, tension = 0, cmin = 0;
        getrootsegmentwateruptake(t, t, rate, tension);
        s.water = rate * dt;
        getrootsegmentnutrientuptake(t - dt, t, rate, cmin);
        s.nutrient = rate * dt;
        segments.push_back(s);
    }
    return segments;
}

/// Warns when an extracted total is more than 5e-4 of the roots' total away from it.
void checkTotal(double roots, double extracted, const char* text) {
    if (std::abs(extracted - roots) > 5e-4 * std::abs(roots)) msg::warning(text, 0);
}

}  // namespace

void Sink::setSink(double t, double dt, std::vector<double>& sink, std::vector<double>& csink,
                   const std::vector<double>& volume, const std::vector<double>& conc) const {
    std::fill(sink.begin(), sink.begin() + static_cast<long>(count_), 0.0);
    std::fill(csink.begin(), csink.begin() + static_cast<long>(count_), 0.0);
    double soil = 0;  // cm3
    for (std::size_t n = 0; n < count_; ++n) soil += volume[n];
    const std::vector<Segment> segments = segmentsAt(t, dt);
    double water = 0, nutrient = 0;
    for (const Segment& s : segments) {
        water += s.water;
        nutrient += s.nutrient;
    }
    // Negative concentrations hold no solute to take; where no node holds any, the solute goes
    // by volume or by weight alone, as the run's solute sink does.
    const auto held = [&](std::size_t n) { return std::max(conc[n], 0.0); };
    if (matchingMode == 2) {
        // Ignoring where the roots are: water evenly from every cm3, solute where it is.
        double solute = 0;  // sum of c V
        for (std::size_t n = 0; n < count_; ++n) solute += held(n) * volume[n];
        for (std::size_t n = 0; n < count_; ++n) {
            if (soil > 0) sink[n] = water / soil;
            if (solute > 0)
                csink[n] = nutrient * held(n) / solute;
            else if (soil > 0)
                csink[n] = nutrient / soil;
        }
        return;
    }
    std::vector<long> indexes;
    std::vector<double> weights;
    double sum = 0;
    for (const Segment& s : segments) {
        if (!contains(s.position)) {
            msg::warning("Sink::betdis: Ignoring node outside grid", 0);
            continue;
        }
        matchNodes(s.position, indexes, weights, sum);
        if (indexes[0] == -1) continue;
        double weighted = 0;  // sum of c w
        for (std::size_t k = 0; k < indexes.size(); ++k)
            weighted += held(static_cast<std::size_t>(indexes[k])) * weights[k];
        for (std::size_t k = 0; k < indexes.size(); ++k) {
            const auto n = static_cast<std::size_t>(indexes[k]);
            sink[n] += weights[k] * s.water / sum;
            csink[n] += weighted > 0 ? held(n) * weights[k] * s.nutrient / weighted
                                     : weights[k] * s.nutrient / sum;
        }
    }
    double extractedWater = 0, extractedSolute = 0;
    for (std::size_t n = 0; n < count_; ++n) {
        extractedWater += sink[n];
        extractedSolute += csink[n];
    }
    checkTotal(nutrient, extractedSolute,
               "Zududer::betdis: total of solute uptake by roots does not equal extraction of "
               "solute uptake.");
    checkTotal(water, extractedWater,
               "Zududer::betdis: total water uptake by roots does not equal extraction of water "
               "from column.");
    for (std::size_t n = 0; n < count_; ++n) {
        sink[n] /= volume[n];
        csink[n] /= volume[n];
    }
}

}  // namespace ostrel::zududer
