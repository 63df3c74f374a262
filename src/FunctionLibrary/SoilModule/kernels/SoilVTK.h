#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <valarray>

namespace ostrel {

/// Writes soil node fields as ASCII VTK unstructured grids, one "fem" + time + ".vtu" per output
/// time, each cell a voxel, and lists them in the collection "fem.pvd". Used by both soil models
/// through class-wide operations. The collection stays well-formed after every file: its closing
/// tags are flushed with each entry and overwritten by the next. The files are written with the
/// same VTK writer as the root files, in the soil's own layout.
class SoilVTK {
public:
    static void openPVD();
    static void closePVD();
    /// Starts a field file for time t on a grid of nx * ny * nz nodes; each position is written
    /// as a[i], c[i], b[i].
    static void open(double t, int nx, int ny, int nz, const double* a, const double* b,
                     const double* c);
    static void addArray(std::string_view name, const double* values);
    static void addArray(std::string_view name, const std::int64_t* values);
    static void addArray(std::string_view name, const std::valarray<double>& values);
    /// Integers labelled "Float64", on purpose: the soil files' readers expect that label.
    static void addArray(std::string_view name, const std::valarray<int>& values);
    static void close();
    /// The padded time of a file name: 1.5 gives 001.500.
    static std::string timeText(double t);
    static const std::string& filename();
};

}  // namespace ostrel
