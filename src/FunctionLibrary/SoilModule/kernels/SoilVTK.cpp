/*
 * Writes the soil state as one VTK file per output time and a collection that lists those files.
 * open writes the mesh and leaves the point data section open, addArray appends one array at a
 * time, and close ends the file. The open files, the last file name and the node count are shared
 * through files, so only one field file is open at a time. The collection stays open across field
 * files until closePVD is called.
 */
#include "FunctionLibrary/SoilModule/kernels/SoilVTK.h"

#include <cmath>
#include <memory>
#include <type_traits>

#include "tools/Messages.h"
#include "tools/ProcessState.h"
#include "tools/Text.h"
#include "tools/VtkXmlFile.h"

namespace ostrel {
namespace {

// The soil files' own layout, byte for byte: viewers and scripts read it as it stands.
constexpr CollectionLayout pvdLayout{
    "<?xml version=\"1.0\"?>\n\t <VTKFile type=\"Collection\" version=\"0.1\">\n\t  <Collection>\n",
    "", "1"};
// Handed to each field file when it is opened. It closes the tags that open leaves unclosed, so
// the two have to change together.
constexpr std::string_view fieldFooter =
    "   </PointData>\n  </Piece>\n </UnstructuredGrid>\n</VTKFile>";

struct SoilFiles {
    std::unique_ptr<VtkCollection> pvd;
    std::unique_ptr<VtkXmlFile> field;
    std::string filename;
    int numnp = 0;
};
ProcessState<SoilFiles> files;

template <class Value>
void writeArray(std::string_view name, std::string_view type, const Value* values, std::size_t n) {
    if (!files->field) {
        msg::warning("SoilVTU: Failed to write array, file is not open.", 0);
        return;
    }
    // All values are tested before the first is written, so the check comes ahead of any output of
    // this array. Integers need no test and skip it at compile time.
    for (std::size_t i = 0; i < n; ++i)
        if constexpr (std::is_floating_point_v<Value>) {
            if (!std::isfinite(values[i]))
                msg::error("SoilVTU: array '" + std::string(name) +
                           "' holds a value that is not a number");
        }
    TextWriter& os = files->field->out();
    os << "   <DataArray type=\"" << type << "\" Name=\"" << name
       << "\" NumberOfComponents=\"1\" format=\"ascii\">\n";
    for (std::size_t i = 0; i < n; ++i) os << values[i] << ' ';
    os << "</DataArray>\n";
}

}  // namespace

// Pads to at least three decimals and seven characters, so that names sort by time while there are
// at most three digits before the point: 1.5 becomes 001.500 and 12 becomes 012.000. Further
// decimals are kept.
std::string SoilVTK::timeText(double t) {
    std::string text = convertToString(t);
    const auto point = text.find('.');
    if (point == std::string::npos)
        text += ".000";
    else
        while (text.size() - point - 1 < 3) text += '0';
    while (text.size() < 7) text.insert(text.begin(), '0');
    return text;
}

// The name outlasts close, so it gives the latest file opened even after that file has been
// finished.
const std::string& SoilVTK::filename() { return files->filename; }

void SoilVTK::openPVD() {
    // Does nothing when the collection exists, so open can call it for every file.
    if (!files->pvd) files->pvd = std::make_unique<VtkCollection>("fem.pvd", "", pvdLayout);
}

void SoilVTK::closePVD() {
    if (!files->pvd) return;
    files->pvd->close();
    files->pvd.reset();
}

void SoilVTK::open(double t, int nx, int ny, int nz, const double* a, const double* b,
                   const double* c) {
    // Ends a file still open from the previous output time before its name and node count are
    // replaced.
    close();
    files->filename = "fem" + timeText(t) + ".vtu";
    files->field = std::make_unique<VtkXmlFile>(
        files->filename, "SoilVTU: Failed to open " + files->filename, std::string(fieldFooter));
    // The pointer overloads of addArray read this many values, so their arrays have to hold one
    // per node of the mesh opened last.
    files->numnp = nx * ny * nz;
    const int cells = nx > 1 && ny > 1 && nz > 1 ? (nx - 1) * (ny - 1) * (nz - 1) : 0;
    TextWriter& os = files->field->out();
    os << "<?xml version=\"1.0\"?>\n"
       << "<VTKFile type=\"UnstructuredGrid\" version=\"0.1\" byte_order=\"LittleEndian\">\n"
       << " <UnstructuredGrid>\n"
       << "   <Piece NumberOfPoints=\"" << files->numnp << "\" NumberOfCells=\"" << cells << "\">\n"
       << "   <Points>\n"
       << "    <DataArray type=\"Float64\" Name=\"Position\" NumberOfComponents=\"3\" "
          "format=\"ascii\">\n";
    // c is written as the second coordinate and b as the third.
    for (int i = 0; i < files->numnp; ++i) os << a[i] << ' ' << c[i] << ' ' << b[i] << '\n';
    os << "    </DataArray>\n   </Points>\n   <Cells>\n"
       << "    <DataArray type=\"Int64\" Name=\"connectivity\" NumberOfComponents=\"1\" "
          "format=\"ascii\">\n";
    for (int i = 0; cells > 0 && i < nz - 1; ++i)
        for (int j = 0; j < ny - 1; ++j)
            for (int k = 0; k < nx - 1; ++k) {
                // H is the cell's first node in layer i and G the node below it. The lower layer
                // comes first, each layer with x fastest and then y, as the VTK voxel (type 11)
                // orders its corners.
                const int H = k + nx * (j + ny * i);
                const int G = H + nx * ny;
                os << G << ' ' << G + 1 << ' ' << G + nx << ' ' << G + nx + 1 << ' ' << H << ' '
                   << H + 1 << ' ' << H + nx << ' ' << H + nx + 1 << '\n';
            }
    os << "    </DataArray>\n    <DataArray type=\"Int64\" Name=\"offsets\" format=\"ascii\">\n";
    // An offset is the end of a cell's entries in the connectivity list: 8, 16, 24 and so on.
    for (int i = 1; i <= cells; ++i) os << 8 * i << ' ';
    os << "    </DataArray>\n    <DataArray type=\"Int64\" Name=\"types\" format=\"ascii\">\n";
    for (int i = 0; i < cells; ++i) os << "11 ";
    os << "    </DataArray>\n   </Cells>\n   <PointData>\n";
    openPVD();
    // The file is listed as soon as its mesh is written, before any array has been added.
    files->pvd->add(t, files->filename);
}

void SoilVTK::addArray(std::string_view name, const double* values) {
    writeArray(name, "Float64", values, static_cast<std::size_t>(files->numnp));
}
void SoilVTK::addArray(std::string_view name, const std::int64_t* values) {
    writeArray(name, "Int64", values, static_cast<std::size_t>(files->numnp));
}
// Takes its length from the array and not from the node count, so the caller has to pass one value
// per node.
void SoilVTK::addArray(std::string_view name, const std::valarray<double>& values) {
    writeArray(name, "Float64", &values[0], values.size());
}
void SoilVTK::addArray(std::string_view name, const std::valarray<int>& values) {
    writeArray(name, "Float64", &values[0], values.size());
}

void SoilVTK::close() {
    // Makes a repeated call harmless, which open relies on for the first file.
    if (!files->field) return;
    files->field->close();
    files->field.reset();
}

}  // namespace ostrel
