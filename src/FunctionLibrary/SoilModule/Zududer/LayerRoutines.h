#pragma once

#include <array>
#include <cstdint>
#include <vector>

#include "FunctionLibrary/SoilModule/Zududer/RoutineLayer.h"

namespace ostrel::zududer {

// Routines of the layer by their own names, each over the kernel or the coupling's routine that
// gives its results. Elements and subelements are numbered from 1 here, as the layer numbers
// them; node numbers from 1.

/// The per-step atmospheric boundary at t: as set_atmosphere, from the newest water contents and
/// the inputs the layer reads each step.
void setatmquorvel(double t, const Grid& g, Water& w, Boundary& b);
/// Corners, corner weights and volume fraction of subelement s of element e; an s outside 1 to 4
/// gives subelement 5.
void elem(std::int64_t e, std::int64_t s, const Grid& g, std::int32_t& i, std::int32_t& j,
          std::int32_t& k, std::int32_t& l, double& wi, double& wj, double& wk, double& wl,
          double& fraction);
/// The coefficient vectors of subelement s (1 to 5) of element e; any other s leaves the vectors
/// as they were, still scaled by dy dz, dx dz and dx dy.
void determinant(std::int64_t e, std::int64_t s, const Grid& g, std::array<double, 4>& b,
                 std::array<double, 4>& c, std::array<double, 4>& d);
/// Boundary widths summed by code magnitude into g.swidth; returns the surface area (cm2).
double geomin(Grid& g, const std::vector<int>& kode);
// The hydraulic functions of one node: capacity (1/cm), water content, and head (cm) at a
// relative saturation; the groundwater flux -aqh exp(bqh |gwl|) (cm/day).
double fc(double h, const soil::VanGenuchtenParameters& p);
double fq(double h, const soil::VanGenuchtenParameters& p);
double fh(double relativeSaturation, const soil::VanGenuchtenParameters& p);
double fqh(double gwl, double aqh, double bqh);
/// Holds every node of positive code at its head: diagonal 1e31, right-hand side 1e31 h.
void dirich(Water& w);
/// Open and close the collection of soil field files.
void outvtk_construct();
void outvtk_destruct();
/// The moisture factor of mineralisation at each head (cm), into `factor` (as many as heads).
void soilmoistureeffectsonmineralisation(const std::vector<double>& h, std::vector<double>& factor);

}  // namespace ostrel::zududer
