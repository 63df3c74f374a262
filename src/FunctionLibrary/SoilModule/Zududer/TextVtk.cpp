// The routine layer's old field writer: a text unstructured grid with one value a line, in the
// layer's fixed-width number form. No run calls it; the run writes its fields through SoilVTK.
#include <string>
#include <vector>

#include "FunctionLibrary/SoilModule/Zududer/FixedFields.h"
#include "FunctionLibrary/SoilModule/Zududer/Outputs.h"
#include "FunctionLibrary/SoilModule/Zududer/TreeAccess.h"
#include "FunctionLibrary/SoilModule/kernels/Hydraulics.h"
#include "tools/Messages.h"
#include "tools/VtkXmlFile.h"

namespace ostrel::zududer {

namespace {

// Filled into the temperature vector before the tree is asked, so it stays at every node when the
// soil has no temperature path.
constexpr double missingTemperature = -55;  // degrees C, marks a soil without temperature
constexpr int voxel = 11;                   // VTK cell type

// Writes as many lines as the container has entries and never looks at the node count. Each
// container passed in therefore needs exactly one entry per mesh node, or the array no longer
// matches NumberOfPoints in the header.
template <class Values>
void pointArray(VtkXmlFile& file, const char* type, const char* name, const Values& values) {
    auto& out = file.out();
    out << "    <DataArray type=\"" << type << "\" Name=\"" << name << "\" format=\"ascii\">\n";
    for (const auto v : values)
        out << ' ' << scientificField(static_cast<double>(v), 10, 3) << '\n';
    out << "    </DataArray>\n";
}

}  // namespace

// Writes the file strictly from top to bottom: header, point data, points, cells. The counts in
// the header are fixed before any array is written, so a change to the node or cell loops has to
// be matched there.
void outvtk(const RoutineLayer& l, double t, VtkCollection& collection) {
    const auto& m = l.grid.mesh;
    const auto& w = l.water.w;
    const std::size_t n = m.numNodes;
    const auto& L = m.layout;
    // One cell fewer than nodes in each direction: 3 by 2 by 4 nodes give 2 * 1 * 3 = 6 cells. The
    // test comes first because the counts are unsigned, and 0 - 1 would wrap to a huge number; a
    // grid one node thick is written with points and no cells.
    const std::size_t cells =
        L.nx > 1 && L.ny > 1 && L.nz > 1 ? (L.nx - 1) * (L.ny - 1) * (L.nz - 1) : 0;
    const std::string name = "hydro" + outputTimeText(t, '.') + ".vtu";
    // The closing tags are handed over on opening, which is why the code below stops after the
    // last cell array.
    VtkXmlFile file(name, {}, "   </Cells>\n  </Piece>\n </UnstructuredGrid>\n</VTKFile>\n");
    auto& out = file.out();
    out << "<?xml version=\"1.0\"?>\n<VTKFile type=\"UnstructuredGrid\" version=\"0.1\">\n"
        << " <UnstructuredGrid>\n  <Piece NumberOfPoints=\"" << n << "\" NumberOfCells=\"" << cells
        << "\">\n   <PointData>\n";
    // Warns once for each negative entry; the value is still written unchanged.
    for (double c : l.solute.conc)
        if (c < 0) msg::warning("Zududer::OutVTK: negative values for concentration", 0);
    // Conductivities are worked out here from the present heads and each node's own soil
    // parameters, not taken from the arrays of the water step.
    std::vector<double> fk(n), ks(n), temperature(n, missingTemperature);
    for (std::size_t i = 0; i < n; ++i) {
        fk[i] = zududer::fk(w.hNew[i], w.soil(i));
        ks[i] = w.soil(i).Ks;
    }
    std::int64_t exists = 0;
    existingdatapath(exists, "soil/soilTemperature", 0);
    // The mesh's z goes in as the tree's second coordinate and its y as the third, whereas the
    // points below are written in mesh order. Swapping the two here would read temperatures at the
    // wrong places. A value that is not finite ends the run.
    if (exists != 0)
        getspatialdatabypath(t, m.x.data(), m.z.data(), m.y.data(), temperature.data(),
                             static_cast<std::int32_t>(n), "soil/soilTemperature", 0);
    pointArray(file, "Float64", "hydraulic_head", w.hNew);
    pointArray(file, "Float64", "concentration", l.solute.conc);
    pointArray(file, "Float64", "theta", w.thOld);
    pointArray(file, "Float64", "caSink", l.sinks.casink);
    pointArray(file, "Float64", "wSink", l.sinks.sink);
    pointArray(file, "Float64", "Q", w.Q);
    pointArray(file, "Float64", "FK", fk);
    pointArray(file, "Float64", "Ks", ks);
    pointArray(file, "Float64", "SoilTemperature", temperature);
    pointArray(file, "Float64", "potMask", l.grid.potmask);
    out << "   </PointData>\n   <Points>\n"
        << "    <DataArray type=\"Float64\" NumberOfComponents=\"3\" format=\"ascii\">\n";
    for (std::size_t i = 0; i < n; ++i)
        out << ' ' << scientificField(m.x[i], 9, 2) << ' ' << scientificField(m.y[i], 9, 2) << ' '
            << scientificField(m.z[i], 9, 2) << '\n';
    out << "    </DataArray>\n   </Points>\n   <Cells>\n"
        << "    <DataArray type=\"Int64\" Name=\"connectivity\" format=\"ascii\">\n";
    // Voxel corners in the order bx + 2 by + 4 bz, as the grid numbers a cell's corners.
    for (std::size_t i = 0; cells != 0 && i + 1 < L.nz; ++i)
        for (std::size_t j = 0; j + 1 < L.ny; ++j)
            for (std::size_t k = 0; k + 1 < L.nx; ++k) {
                // The three bits of c pick the near or far node in x, y and z. With nx = 3 and ny
                // = 2 the first cell lists 0 1 3 4 6 7 9 10: c = 6 has the y and z bits set, so 3
                // * (1 + 2 * 1) = 9.
                for (std::size_t c = 0; c < 8; ++c)
                    out << ' '
                        << (k + (c & 1)) + L.nx * ((j + ((c >> 1) & 1)) + L.ny * (i + (c >> 2)));
                out << '\n';
            }
    out << "    </DataArray>\n    <DataArray type=\"Int64\" Name=\"offsets\" format=\"ascii\">\n";
    // An offset is the end of a cell's corner list, not its start, so the sequence is 8, 16, 24
    // and the loop runs from 1.
    for (std::size_t c = 1; c <= cells; ++c) out << ' ' << 8 * c << '\n';
    out << "    </DataArray>\n    <DataArray type=\"UInt8\" Name=\"types\" format=\"ascii\">\n";
    for (std::size_t c = 0; c < cells; ++c) out << ' ' << voxel << '\n';
    out << "    </DataArray>\n";
    // The file is finished before the collection gets its name and time.
    file.close();
    collection.add(t, name);
}

}  // namespace ostrel::zududer
