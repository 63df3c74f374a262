#pragma once

#include <vector>

#include "tools/Coordinates.h"

namespace ostrel::zududer {

/// Matches root positions to the soil nodes around them. Nodes within sqrt(0.51) cell
/// diagonals weigh by the inverse cube of their distance (1e8 for a node at the position).
class Sink {
public:
    Sink(std::size_t nx, std::size_t ny, std::size_t nz, const std::vector<double>& x,
         const std::vector<double>& y, const std::vector<double>& z);

    /// Soil nodes (0-based) and weights near a plant-model position; {-1} outside the grid or
    /// when no node is near, with a warning.
    void matchNodes(const Coordinate& p, std::vector<long>& indexes, std::vector<double>& weights,
                    double& sum) const;
    std::size_t nodeCount() const { return count_; }
    /// Water and solute sinks (per cm3 of soil) of the step dt ending at t from the uptake of the
    /// root segments that the running coupling's walk visits at t: with "ignore root placement"
    /// spread over the whole soil, otherwise over the nodes matched to each segment. The first
    /// nodeCount() entries of both arrays are set. No run calls it.
    void setSink(double t, double dt, std::vector<double>& sink, std::vector<double>& csink,
                 const std::vector<double>& volume, const std::vector<double>& conc) const;
    /// The running coupling's matching, or none before it is made.
    static Sink* getSinkPointer();
    int matchingMode = 1;

private:
    /// Whether a plant-model position lies in the grid's box, bounds included.
    bool contains(const Coordinate& p) const;

    std::size_t nx_, ny_, nz_, stride_, count_;
    double xmin_ = 0, xmax_ = 0, ymin_ = 0, ymax_ = 0, zmin_ = 0, zmax_ = 0;
    double dx_ = 1, dy_ = 1, dz_ = 1, radius2_ = 0;
    const std::vector<double>& x_;
    const std::vector<double>& y_;
    const std::vector<double>& z_;
};

}  // namespace ostrel::zududer
