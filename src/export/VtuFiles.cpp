// The files that the root visualisation writes at each output time.
#include <algorithm>

#include "engine/OstrelBase.h"
#include "export/VTU.h"
#include "tools/Messages.h"
#include "tools/VtkXmlFile.h"

namespace ostrel {
namespace {

constexpr int coordinateDecimals = 3;
constexpr int zoneDecimals = 6;
// Ten pairs of points plus the first pair again, which closes the tube: 22 indices. It has to
// match what writeTubeConnectivity() writes per line, since the offsets are multiples of it.
constexpr int tubeIndices = 2 * (Ring::pointCount + 1);  // one triangle strip between two rings
// Has to equal the length of the strip in writeShootPiece(), because the offsets are multiples of
// it.
constexpr int discIndices = 16;                          // one triangle strip around a centre
// Keeps the scale factor in writeDepletionZones() from dividing by zero.
constexpr double thinnestZoneHalfDiameter = 0.001;       // cm, in place of 0

// A root's chain ends in one such ring, so this is the number of roots in the list. A chain of n
// rings has n - 1 gaps, which is why the tube writers subtract this count from the number of rings
// to get their cells.
int lastRings(const Rings& rings) {
    return static_cast<int>(std::count_if(
        rings.begin(), rings.end(), [](const Ring& r) { return r.next == Ring::lastOfRoot; }));
}

/// Value v of ring i; 0 for a ring without values.
double valueOf(const Rings& rings, std::size_t i, std::size_t v) {
    // The test has to come first: in a list made without point data the span of values is empty
    // and must not be indexed.
    return v < rings.valuesPerRing() ? rings.values(i)[v] : 0;
}

// Each call needs a closeArray() once the values are written. The number of components is how many
// numbers make up one entry: 1 for scientific(), 3 for tuple().
void openArray(VtkXmlFile& file, std::string_view name, int components) {
    file.out() << "           <DataArray type=\"Float32\" Name=\"" << name
               << "\" NumberOfComponents=\"" << components << "\" format=\"ascii\">\n";
}

void closeArray(VtkXmlFile& file) { file.out() << "\n           </DataArray>\n"; }

/// The ring strips, a line each: ring i joined to ring i + 1, for every ring that does not end
/// its root.
void writeTubeConnectivity(TextWriter& out, const Rings& rings) {
    for (std::size_t i = 0; i < rings.size(); ++i) {
        if (rings[i].next == Ring::lastOfRoot) continue;
        const std::size_t a = Ring::pointCount * i;
        const std::size_t b = a + Ring::pointCount;
        for (int j = 0; j < Ring::pointCount; ++j) out << ' ' << a + j << ' ' << b + j;
        out << ' ' << a << ' ' << b << '\n';
    }
}

// Writes each disc as eleven points, the centre followed by the ten on its rim, and one triangle
// strip as its cell. A null list of variables leaves out the cell data; otherwise each disc gets
// one value per variable, in the order of the list.
void writeShootPiece(VtkXmlFile& file, const Rings& discs,
                     const std::vector<std::string>* variables) {
    TextWriter& out = file.out();
    const std::size_t n = discs.size();
    out << "\t      <Piece NumberOfPoints=\"" << (Ring::pointCount + 1) * n << "\" NumberOfCells=\""
        << n << "\">\n\t         <Points>\n\t            <DataArray type=\"Float32\" "
        << "Name=\"Position\" NumberOfComponents=\"3\" format=\"ascii\">\n";
    for (const Ring& disc : discs) {
        file.tuple(disc.center, coordinateDecimals);
        for (int k = 0; k < Ring::pointCount; ++k)
            file.tuple(disc.point(k, discs.turns()), coordinateDecimals);
    }
    if (discs.empty()) out << "0";
    out << "\t\t\t    </DataArray>\n\t         </Points>\n\t         <Cells>\n\t            "
        << "<DataArray type=\"Int32\" Name=\"connectivity\" NumberOfComponents=\"1\" "
        << "format=\"ascii\">\n";
    // Indices within one disc: 0 is the centre, 1 to 10 the rim. Every three neighbours in the
    // strip form a triangle, so returning to 0 after each rim pair covers all ten sectors: 1 2 0,
    // then 2 0 3, then 0 3 4. The next one, 3 4 0, repeats a triangle already covered, and the
    // closing 0 1 adds the sector between points 10 and 1.
    static constexpr std::array<int, discIndices> strip{1, 2, 0, 3, 4, 0,  5, 6,
                                                        0, 7, 8, 0, 9, 10, 0, 1};
    // A line per disc; without discs the array is empty.
    for (std::size_t k = 0; k < n; ++k) {
        // The first index of disc k is 11 * k, so disc 1 starts its strip with 12 13 11.
        for (const int index : strip) out << ' ' << (Ring::pointCount + 1) * k + index;
        out << '\n';
    }
    out << "\t            </DataArray>\n\t            <DataArray type=\"Int32\" Name=\"offsets\" "
        << "NumberOfComponents=\"1\" format=\"ascii\">\n";
    // An offset is the position just behind a cell's last index, so counting starts at 1: two
    // discs give 16 32.
    for (std::size_t k = 1; k <= n; ++k) out << ' ' << discIndices * k;
    out << "\n\t            </DataArray>\n\t            <DataArray type=\"UInt8\"  Name=\"types\" "
        << "NumberOfComponents=\"1\" format=\"ascii\">\n";
    for (std::size_t k = 0; k < n; ++k) out << " 6";
    out << "\n\t            </DataArray>\n\t         </Cells>\n";
    if (variables) {
        out << "         <CellData>\n";
        for (std::size_t v = 0; v < variables->size(); ++v) {
            openArray(file, (*variables)[v], 1);
            for (std::size_t i = 0; i < n; ++i) file.scientific(valueOf(discs, i, v));
            if (discs.empty()) out << "0";
            closeArray(file);
        }
        out << "         </CellData>\n";
    }
    out << "\t      </Piece>\n";
}

// Writes all rings as points and one triangle strip per pair of neighbouring rings of a root. The
// count of cells, the lines of connectivity, the offsets, the types and the cell data must agree,
// and all of them follow from which rings are marked as last of their root.
void writeTubePiece(VtkXmlFile& file, const Rings& rings,
                    const std::vector<std::string>* variables) {
    TextWriter& out = file.out();
    // Two roots of four and three rings have seven rings, two of them last, and so five tubes:
    // three and two.
    const std::size_t cells = rings.size() - static_cast<std::size_t>(lastRings(rings));
    out << "      <Piece NumberOfPoints=\"" << Ring::pointCount * rings.size()
        << "\" NumberOfCells=\"" << cells << "\">\n         <Points>\n            <DataArray "
        << "type=\"Float32\" Name=\"Position\" NumberOfComponents=\"3\" format=\"ascii\">\n";
    for (const Ring& ring : rings) {
        for (int k = 0; k < Ring::pointCount; ++k)
            file.tuple(ring.point(k, rings.turns()), coordinateDecimals);
    }
    out << "\t\t    </DataArray>\n         </Points>\n         <Cells>\n            <DataArray "
        << "type=\"Int32\" Name=\"connectivity\" NumberOfComponents=\"1\" format=\"ascii\">\n";
    writeTubeConnectivity(out, rings);
    out << "\n            </DataArray>\n            <DataArray type=\"Int32\" Name=\"offsets\" "
        << "NumberOfComponents=\"1\" format=\"ascii\">\n";
    for (std::size_t k = 1; k <= cells; ++k) out << ' ' << tubeIndices * k;
    out << "\n            </DataArray>\n            <DataArray type=\"UInt8\"  Name=\"types\" "
        << "NumberOfComponents=\"1\" format=\"ascii\">\n";
    for (std::size_t k = 0; k < cells; ++k) out << (k == 0 ? "6" : " 6");
    out << "\n            </DataArray>\n         </Cells>\n";
    if (variables) {
        out << "         <CellData>\n";
        for (std::size_t v = 0; v < variables->size(); ++v) {
            openArray(file, (*variables)[v], 1);
            for (std::size_t i = 0; i < rings.size(); ++i) {
                // A tube takes the values of the ring it starts from. Skipping the last rings
                // gives one value per cell, in the same order as the strips.
                if (rings[i].next != Ring::lastOfRoot) file.scientific(valueOf(rings, i, v));
            }
            closeArray(file);
        }
        out << "         </CellData>\n";
    }
    out << "      </Piece>\n";
}

// Writes the centre of each ring as a point and each root as one line through its centres; the rim
// points are not used. The data belong to points here, not to cells as in the tube files, so the
// last ring of a root has values too. Beyond the variables, it derives arrays from the links
// between the rings.
void writeLinePiece(VtkXmlFile& file, const Rings& rings, bool polyData,
                    const std::vector<std::string>* variables) {
    TextWriter& out = file.out();
    const int lines = lastRings(rings);
    if (polyData) {
        out << " <Piece NumberOfPoints=\"" << rings.size() << "\" NumberOfLines=\"" << lines
            << "\" NumberOfVerts=\"0\" NumberOfStrips=\"0\" NumberOfPolys=\"0\">\n    <Points>\n"
            << "       <DataArray type=\"Float32\" Name=\"Position\" NumberOfComponents=\"3\" "
            << "format=\"ascii\">\n";
    } else {
        out << "      <Piece NumberOfPoints=\"" << rings.size() << "\" NumberOfCells=\"" << lines
            << "\">\n         <Points>\n            <DataArray type=\"Float32\" Name=\"Position\" "
            << "NumberOfComponents=\"3\" format=\"ascii\">\n";
    }
    for (const Ring& ring : rings) file.tuple(ring.center, coordinateDecimals);
    // Poly data keeps its lines in a section of their own, where an unstructured grid has cells;
    // the arrays inside have the same names.
    const std::string_view element = polyData ? "Lines" : "Cells";
    out << "\t\t    </DataArray>\n         </Points>\n         <" << element
        << ">\n            <DataArray type=\"Int32\" Name=\"connectivity\" "
        << "NumberOfComponents=\"1\" format=\"ascii\">\n";
    // The rings of a root follow one another in the list, so the connectivity is a plain count and
    // the offsets alone separate the roots.
    for (std::size_t i = 0; i < rings.size(); ++i) out << ' ' << i;
    out << "\n            </DataArray>\n            <DataArray type=\"Int32\" Name=\"offsets\" "
        << "NumberOfComponents=\"1\" format=\"ascii\">\n";
    for (std::size_t i = 0; i < rings.size(); ++i) {
        // The line ends behind its last ring: roots of four and three rings give the offsets 4 and
        // 7.
        if (rings[i].next == Ring::lastOfRoot) out << ' ' << i + 1;
    }
    out << "\n            </DataArray>\n            <DataArray type=\"UInt8\"  Name=\"types\" "
        << "NumberOfComponents=\"1\" format=\"ascii\">\n";
    const char* const type = polyData ? "6" : "4";
    for (int k = 0; k < lines; ++k) out << (k == 0 ? "" : " ") << type;
    out << "\n            </DataArray>\n         </" << element << ">\n";
    if (variables) {
        out << "         <PointData>\n";
        for (std::size_t v = 0; v < variables->size(); ++v) {
            // The diameter is written under another name and halved, so 0.1 appears as a
            // rootRadius of 5.000e-02. The other variables keep their name and value.
            const bool diameter = (*variables)[v] == "rootDiameter";
            openArray(file, diameter ? "rootRadius" : (*variables)[v], 1);
            for (std::size_t i = 0; i < rings.size(); ++i) {
                const double value = valueOf(rings, i, v);
                file.scientific(diameter ? value / 2 : value);
            }
            closeArray(file);
        }
        // The last ring of a root is its own successor here, which makes its growth vector zero
        // and spares the callers a special case. For the other rings, next must be an index into
        // this same list.
        auto nextCenter = [&](const Ring& ring) {
            return Coordinate(ring.next == Ring::lastOfRoot
                                  ? ring.center
                                  : rings[static_cast<std::size_t>(ring.next)].center);
        };
        openArray(file, "lineSegmentLength", 1);
        for (const Ring& ring : rings) {
            if (ring.next == Ring::lastOfRoot) {
                out << " 0";
            } else {
                file.scientific((nextCenter(ring) - Coordinate(ring.center)).length());
            }
        }
        closeArray(file);
        openArray(file, "nextxyz", 3);
        for (const Ring& ring : rings) file.tuple(nextCenter(ring), coordinateDecimals);
        closeArray(file);
        openArray(file, "growthvector", 3);
        for (const Ring& ring : rings)
            file.tuple(nextCenter(ring) - Coordinate(ring.center), coordinateDecimals);
        closeArray(file);
        openArray(file, "next", 1);
        for (const Ring& ring : rings) out << ' ' << ring.next;
        closeArray(file);
        // Ring 0 has no predecessor, hence the -1 in front. After that, step j writes the entry of
        // ring j + 1, which is j unless ring j ended its root: roots of four and three rings give
        // -1 0 1 2 -1 4 5. The condition is j + 1 < size because size - 1 would wrap around for an
        // empty list.
        openArray(file, "previous", 1);
        out << " -1";
        for (std::size_t j = 0; j + 1 < rings.size(); ++j) {
            if (rings[j].next == Ring::lastOfRoot) {
                out << " -1";
            } else {
                out << ' ' << j;
            }
        }
        closeArray(file);
        out << "         </PointData>\n";
    }
    out << "      </Piece>\n";
}

}  // namespace

// Writes the file of one output time: header, shoot piece, root piece, footer. Each piece is first
// collected from the model as rings and then written in one go, so no request to the model falls
// inside a half-written piece. Both pieces use the same list in turn, and the depletion zones
// reuse what the roots left in it.
void VTU::writeDataFile(Time t, const std::string& timeText) {
    const bool tubes = variant_ == Variant::tubes;
    std::string fileName = "roots" + timeText;
    fileName += '.';
    fileName += tubes ? std::string("vtu") : getName();
    // Serves as the file type and as the tag in both header and footer, so the opening and closing
    // tags match.
    const std::string type = variant_ == Variant::polyData ? "PolyData" : "UnstructuredGrid";
    VtkXmlFile file(fileName, "VTU: Failed to open " + fileName,
                    "   </" + type + ">\n</VTKFile>\n");
    file.out() << "<?xml version=\"1.0\"?>\n<VTKFile type=\"" << type
               << "\" version=\"0.1\" byte_order=\"LittleEndian\">\n   <" << type << ">\n";
    // Before every walk, which asks the model, the file on disk is complete: a run that stops
    // during the walk leaves a readable file.
    file.checkpoint();
    // Null tells the piece writers to leave out their data section altogether.
    const std::vector<std::string>* variables = includePointData_ ? &variableList_ : nullptr;
    Rings rings = newRings();
    if (includeShoots_) {
        storeCircleShoot(t, *originObject(), rings);
        writeShootPiece(file, rings, variables);
        // Puts the finished shoot piece on disk with its closing tags before the walk over the
        // roots begins.
        file.checkpoint();
    }
    if (includeRoots_) {
        // Drops the discs, which would otherwise be written again as root rings. The number of
        // values per ring stays, so the list can be filled again at once.
        rings.clear();
        storeCircleRoot(t, *originObject(), rings);
        completeRings(rings);
        if (tubes) {
            writeTubePiece(file, rings, variables);
        } else {
            writeLinePiece(file, rings, variant_ == Variant::polyData, variables);
        }
    }
    file.close();
    // Only after the file is closed, so that the collection never lists a data file that is still
    // unfinished.
    collection_->add(t, fileName);
    // Needs the rings of the roots; with the roots switched off, the list could hold only the
    // discs of the shoots.
    if (includeVTUForDepletionZones_ && includeRoots_) writeDepletionZones(rings, timeText);
}

// Writes one tube file per zone from the rings already collected, without asking the model again.
// The points move but their order stays, so the connectivity is that of the root tubes.
void VTU::writeDepletionZones(const Rings& rings, const std::string& timeText) const {
    // A name's position in the variable list is also the position of its value in each ring, so
    // the iterators found here and below serve as indices.
    const auto diameterAt = std::find(variableList_.begin(), variableList_.end(), "rootDiameter");
    for (const std::string& zone : depletionZones_) {
        const std::string fileName = zone + timeText + ".vtu";
        VtkXmlFile file(fileName, "writeWRL: Failed to open " + fileName,
                        "\t   </UnstructuredGrid>\n\t</VTKFile>\n");
        TextWriter& out = file.out();
        const std::size_t cells = rings.size() - static_cast<std::size_t>(lastRings(rings));
        out << "<?xml version=\"1.0\"?>\n<VTKFile type=\"UnstructuredGrid\" version=\"0.1\" "
            << "byte_order=\"LittleEndian\">\n   <UnstructuredGrid>\n"
            << "\t      <Piece NumberOfPoints=\"" << Ring::pointCount * rings.size()
            << "\" NumberOfCells=\"" << cells << "\">\n\t         <Points>\n\t            "
            << "<DataArray type=\"Float32\" Name=\"Position\" NumberOfComponents=\"3\" "
            << "format=\"ascii\">\n";
        const auto zoneAt =
            std::find(variableList_.begin(), variableList_.end(), zone + "/radiusDepletionZone");
        for (std::size_t i = 0; i < rings.size(); ++i) {
            // The name alone is not enough: a list made without point data has no values to look
            // up. Both checks sit inside the loop, so they apply only when there are rings to
            // widen.
            if (zoneAt == variableList_.end() || rings.valuesPerRing() == 0) {
                msg::error("VTU: No data found for " + zone +
                           "/radiusDepletionZone. Make sure it's included in the list");
            }
            if (diameterAt == variableList_.end()) {
                msg::error(
                    "VTU: No data found for \"rootDiameter\". Make sure it's included in the list");
            }
            const std::span<const double> values = rings.values(i);
            const double zoneRadius = values[zoneAt - variableList_.begin()];
            double half = values[diameterAt - variableList_.begin()] / 2;
            if (half == 0) {
                msg::warning("VTU: root segments with 0 diameter replaced with small diameter");
                half = thinnestZoneHalfDiameter;
            }
            const Ring& ring = rings[i];
            const Coordinate center = ring.center;
            for (int k = 0; k < Ring::pointCount; ++k) {
                const Coordinate p = ring.point(k, rings.turns());
                // Moves the point along its line from the centre by the ratio of zone radius to
                // root radius. With a diameter of 0.1 cm and a zone radius of 0.2 cm the factor is
                // 0.2 / 0.05 = 4, so a point 0.05 cm from the centre ends up 0.2 cm from it.
                file.tuple(center + (p - center) * State(zoneRadius / half), zoneDecimals);
            }
        }
        if (rings.empty()) {
            for (int k = 0; k < 2 * Ring::pointCount; ++k) file.tuple(Coordinate(), zoneDecimals);
        }
        out << "\t\t\t    </DataArray>\n\t         </Points>\n\t         <Cells>\n\t            "
            << "<DataArray type=\"Int32\" Name=\"connectivity\" NumberOfComponents=\"1\" "
            << "format=\"ascii\">\n";
        if (rings.empty()) {
            out << "0 1\n";
        } else {
            writeTubeConnectivity(out, rings);
        }
        out << "\t            </DataArray>\n\t            <DataArray type=\"Int32\" "
            << "Name=\"offsets\" NumberOfComponents=\"1\" format=\"ascii\">\n";
        if (rings.empty()) out << " 2 ";
        // One offset per strip, as in the root file: 22, 44, 66 and so on, with as many entries as
        // there are lines of connectivity.
        for (std::size_t k = 1; k <= cells; ++k) out << ' ' << tubeIndices * k;
        out << "\n\t            </DataArray>\n\t            <DataArray type=\"UInt8\"  "
            << "Name=\"types\" NumberOfComponents=\"1\" format=\"ascii\">\n";
        if (rings.empty()) out << "6";
        for (std::size_t k = 0; k < cells; ++k) out << " 6";
        out << "\n\t            </DataArray>\n\t         </Cells>\n\t      </Piece>\n";
        file.close();
    }
}

}  // namespace ostrel
