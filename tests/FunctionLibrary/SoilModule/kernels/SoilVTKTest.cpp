/*
 * Writes two small soil grids through SoilVTK and compares the resulting text, in full for the
 * first field file and the collection, in part for the second. The calls pass no writer object, so
 * SoilVTK itself carries the open collection and current field file from one call to the next. The
 * order is therefore openPVD, then open, addArray and close for each time, then closePVD. The
 * collection is read both before and after closePVD.
 */
#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <valarray>

#include "FunctionLibrary/SoilModule/kernels/SoilVTK.h"
#include "support/ScratchDirectory.h"

namespace ostrel {
namespace {

// The soil field files go through the same VTK writer as the root files but keep the layout
// their readers know; the texts below are written out by hand from that layout.
TEST(SoilVTK, OneVoxelFileAndItsCollectionKeepTheSoilLayout) {
    ScratchDirectory scratch;
    // Nodes run fastest in x, then y, then down the layers: node 5 is (1, 0, -1), written as "1 -1
    // 0".
    const double x[] = {0, 1, 0, 1, 0, 1, 0, 1};
    const double y[] = {0, 0, 1, 1, 0, 0, 1, 1};
    const double z[] = {0, 0, 0, 0, -1, -1, -1, -1};
    // Every node has a different head, so a reordered array cannot pass.
    const double head[] = {-1.5, -2, -2.5, -3, -3.5, -4, -4.5, -5};
    SoilVTK::openPVD();
    SoilVTK::open(2, 2, 2, 2, x, y, z);
    SoilVTK::addArray("hydraulic_head", head);
    // valarray takes the value first and the count second: eight ones, not one eight. The integers
    // are still expected under a Float64 header.
    SoilVTK::addArray("potmask", std::valarray<int>(1, 8));
    SoilVTK::close();
    SoilVTK::open(0.001, 2, 2, 1, x, y, z);  // a single layer has no cells
    SoilVTK::close();

    // Positions are x, z, y: the vertical second, as in the root files.
    const std::string expected =
        "<?xml version=\"1.0\"?>\n"
        "<VTKFile type=\"UnstructuredGrid\" version=\"0.1\" byte_order=\"LittleEndian\">\n"
        " <UnstructuredGrid>\n"
        "   <Piece NumberOfPoints=\"8\" NumberOfCells=\"1\">\n"
        "   <Points>\n"
        "    <DataArray type=\"Float64\" Name=\"Position\" NumberOfComponents=\"3\" "
        "format=\"ascii\">\n"
        "0 0 0\n1 0 0\n0 0 1\n1 0 1\n0 -1 0\n1 -1 0\n0 -1 1\n1 -1 1\n"
        "    </DataArray>\n   </Points>\n   <Cells>\n"
        "    <DataArray type=\"Int64\" Name=\"connectivity\" NumberOfComponents=\"1\" "
        "format=\"ascii\">\n"
        "4 5 6 7 0 1 2 3\n"
        "    </DataArray>\n"
        "    <DataArray type=\"Int64\" Name=\"offsets\" format=\"ascii\">\n"
        "8     </DataArray>\n"
        "    <DataArray type=\"Int64\" Name=\"types\" format=\"ascii\">\n"
        "11     </DataArray>\n   </Cells>\n   <PointData>\n"
        "   <DataArray type=\"Float64\" Name=\"hydraulic_head\" NumberOfComponents=\"1\" "
        "format=\"ascii\">\n"
        "-1.5 -2 -2.5 -3 -3.5 -4 -4.5 -5 </DataArray>\n"
        "   <DataArray type=\"Float64\" Name=\"potmask\" NumberOfComponents=\"1\" "
        "format=\"ascii\">\n"
        "1 1 1 1 1 1 1 1 </DataArray>\n"
        "   </PointData>\n  </Piece>\n </UnstructuredGrid>\n</VTKFile>";
    // Time 2 gives 002.000: three digits on each side of the point.
    EXPECT_EQ(readTextFile("fem002.000.vtu"), expected);
    const std::string flat = readTextFile("fem000.001.vtu");
    EXPECT_NE(flat.find("NumberOfCells=\"0\""), std::string::npos);
    // With no cells the offsets list is empty, leaving just the line break and the closing tag's
    // indent.
    EXPECT_NE(flat.find("\"offsets\" format=\"ascii\">\n    </DataArray>\n"), std::string::npos);

    // Entries follow the order of opening, not of time, so 2 stands before 0.001.
    const std::string listing =
        "<?xml version=\"1.0\"?>\n\t <VTKFile type=\"Collection\" "
        "version=\"0.1\">\n\t  <Collection>\n"
        "<DataSet timestep=\"2\" group=\"1\" part=\"0\" "
        "file=\"fem002.000.vtu\"/>\n"
        "<DataSet timestep=\"0.001\" group=\"1\" part=\"0\" "
        "file=\"fem000.001.vtu\"/>\n";
    const std::string footer = "   </Collection>\n  </VTKFile>\n";
    EXPECT_EQ(readTextFile("fem.pvd"), listing + footer);  // well-formed while still open
    SoilVTK::closePVD();
    // An exact match also shows that closing adds no second footer.
    EXPECT_EQ(readTextFile("fem.pvd"), listing + footer);
}

}  // namespace
}  // namespace ostrel
