#pragma once

#include <array>
#include <vector>

namespace ostrel::zududer {

/// The root segments as the routine layer's own sink routines see them: a walk over positions
/// in the grid's axis order (x, plant z, plant y), the uptake of the present segment and a place
/// for its root-surface values.
class RootSegments {
public:
    virtual ~RootSegments() = default;
    /// The first segment when `first`, else the next; false once the walk has ended.
    virtual bool getrootsegments(bool first, double& x, double& y, double& z) = 0;
    /// Water (cm3) and nutrient (umol) the present segment took between t0 and t1.
    virtual double getrootsegmentwateruptake(double t0, double t1) = 0;
    virtual double getrootsegmentnutrientuptake(double t0, double t1) = 0;
    virtual void setrootsurfacehydraulichead(double t, double h) = 0;
    virtual void setrootsurfacevolumetricwatercontent(double t, double theta) = 0;
    virtual void setrootsurfaceconcentration(double t, double c) = 0;
};

/// The regular grid of the routine layer: node 1 + column + row nx + layer nx ny, layers counted
/// downwards from the top, z vertical (cm).
struct RegularGrid {
    std::size_t nx, ny, nz;
    const std::vector<double>& x;
    const std::vector<double>& y;
    const std::vector<double>& z;
};

/// The soil nodes around one root position (0-based) with inverse-cube distance weights.
struct RootMatch {
    std::size_t nrneigh = 0;
    std::array<std::size_t, 27> neighbs{};
    std::array<double, 27> nodedis{};
    double sumdis = 0;
    bool nomatch = false;
};

/// Nodes of the 27 around the nearest node that lie within 1.01 cell diagonals of the position.
void matchingrootnodes(double xr, double yr, double zr, const RegularGrid& g, RootMatch& m);
/// Water sink (1/day) and solute sink (umol/cm3/day) of every node from the segments' uptake
/// between t0 and t1; mode 2 spreads the totals over the whole soil.
void betdis(const RegularGrid& g, double t0, double t1, std::vector<double>& sink,
            std::vector<double>& csink, const std::vector<double>& volume,
            const std::vector<double>& nutrientWeight, int mode, RootSegments& roots);
/// Head, water content and concentration at every segment at t: weighted means of its nodes, or
/// with mode 2 the soil's means.
void setrootsurfacevalues(const RegularGrid& g, double t, const std::vector<double>& conc,
                          const std::vector<double>& head, const std::vector<double>& theta,
                          int mode, RootSegments& roots);

}  // namespace ostrel::zududer
