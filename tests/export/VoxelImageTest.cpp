// The voxel image module: volumes against closed forms, symmetric sampling, the grid's limits,
// the depletion-zone summary and a collection that survives an error.

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <cmath>

#include "engine/Database.h"
#include "export/ExportFixture.h"
#include "export/RawImage.h"
#include "export/RootSystemFixture.h"
#include "export/TabledOutput.h"
#include "support/Expect.h"

namespace ostrel {
namespace {

using testing::EndsWith;
using testing::HasSubstr;

// The tests differ in voxel size, substeps and root geometry; the box and the other settings are
// the same for all, so expected volumes and grid sizes can be worked out by hand.
class VoxelImageTest : public RootSystemFixture {
protected:
    OstrelBase& settings(double voxel, int substeps, double smoothing = 0) {
        // The local name hides the method block, hence the this-> here and in the test that adds a
        // table block.
        OstrelBase& block = this->block("rasterImage");
        number("voxelsize", block, voxel, "cm");
        number("rootDiameterScalingFactor", block, 1, "100%");
        number("edgeSmoothing", block, smoothing, "cm");
        new OstrelConstant<int>(Name("substeps"), &block, substeps, Unit("#"), 0);
        new OstrelConstant<bool>(Name("includeBinaryRawImage"), &block, false,
                                 UnitRegistry::noUnit(), 0);
        new OstrelConstant<bool>(Name("includeVTKImage"), &block, true, UnitRegistry::noUnit(), 0);
        new OstrelConstant<Coordinate>(Name("minCorner"), &block, Coordinate(-3, -8, -3), 0);
        new OstrelConstant<Coordinate>(Name("maxCorner"), &block, Coordinate(3, 0, 3), 0);
        return block;
    }
    // The image holds entries just for the voxels it has touched, each with its filled share.
    // Their sum times the volume of one voxel, 0.05^3 = 0.000125 cm3 in the first test, is the
    // volume of the root.
    double volume(const VoxelImage& image, const RawImage& module) const {
        double sum = 0;
        for (const auto& [key, value] : image) sum += value;
        return sum * module.voxelVolume();
    }
};

TEST_F(VoxelImageTest, RootVolumeMatchesTheCapsuleAroundEachSegment) {
    settings(0.05, 3);
    const double r = 0.25;  // cm
    root(plant("bean", "bean", Coordinate()), "primaryRoot", Coordinate(),
         {{0, -1, 0}, {0.5, -3, 0.3}, {0.5, -6, 0.3}}, 2 * r);
    RawImage module;
    module.initialize();
    VoxelImage image;
    VoxelImage scratch;
    double outside = 0;
    module.rasterRoot(0, "rootDiameter", 2, origin(), image, scratch, outside);
    // Within one root the segments take the larger share: a tube with a ball at each end.
    const double length = std::sqrt(0.25 + 4 + 0.09) + 3;
    // The length is 2.083 + 3 = 5.083 cm, so the tube has 0.998 cm3 and the ball 0.065, together
    // 1.064. Adding the shares of both segments at the bend, rather than taking the larger, would
    // count the joint twice. The tolerance of 5 % allows for the sampling.
    const double expected = M_PI * r * r * length + 4.0 / 3 * M_PI * r * r * r;
    EXPECT_NEAR(volume(image, module), expected, 0.05 * expected);
    // The whole root lies inside the box, so nothing may be counted as cut off.
    EXPECT_EQ(outside, 0);
}

TEST_F(VoxelImageTest, SamplingIsSymmetricAboutTheRootAxis) {
    // A tenth is not exact in binary: summing steps would lose the last voxel or sample.
    settings(0.1, 3, 0.02);
    root(plant("bean", "bean", Coordinate()), "primaryRoot", Coordinate(), {{0, -1, 0}, {0, -4, 0}},
         0.46);
    RawImage module;
    module.initialize();
    VoxelImage image;
    VoxelImage scratch;
    double outside = 0;
    module.rasterRoot(0, "rootDiameter", 2, origin(), image, scratch, outside);
    const std::int64_t nx = module.pointsX();
    const std::int64_t ny = module.pointsY();
    // The grid runs from -3.5 to 3.5 in x and z: index i mirrors nx - 1 - i.
    ASSERT_EQ(nx, 71);
    int compared = 0;
    // A key is ix + nx * (iy + ny * iz), which the next lines take apart. Both ix and iz are
    // turned round, a half turn about the vertical root: 30 and 40 become 40 and 30, and the
    // middle index 35 stays. Using nx for z as well is right because the box is equally wide in
    // both.
    for (const auto& [key, value] : image) {
        const std::int64_t ix = key % nx;
        const std::int64_t iy = key / nx % ny;
        const std::int64_t iz = key / (nx * ny);
        const std::int64_t mirror = (nx - 1 - ix) + nx * (iy + ny * (nx - 1 - iz));
        const auto found = image.find(mirror);
        // A voxel without an entry counts as 0, so a share present on one side alone shows up as a
        // difference.
        const float other = found == image.end() ? 0.0f : found->second;
        EXPECT_NEAR(value, other, 1e-6) << ix << ' ' << iy << ' ' << iz;
        ++compared;
    }
    // With an empty image the loop would compare nothing and the test would pass.
    EXPECT_GT(compared, 100);
}

TEST_F(VoxelImageTest, ARefusedGridIsNamedBeforeAnythingIsWritten) {
    // The box of 6 by 8 by 6 cm would need 60000 * 80000 * 60000 voxels, about 2.9e14. The error
    // has to come from initialize, before an image is begun.
    settings(1e-4, 1);
    RawImage module;
    EXPECT_ERROR(module.initialize(), "too large to write");
}

TEST_F(VoxelImageTest, SummaryOfAnEmptyZoneIsZero) {
    OstrelBase& block = settings(0.1, 1);
    new OstrelConstant<std::string>(Name("radiusComesFrom"), &block,
                                    std::string("rootDiameter,nitrate/radiusDepletionZone"),
                                    UnitRegistry::noUnit(), 0);
    number("radiusDepletionZone",
           plain("nitrate", origin().getChildren().get(Name("dataPointTemplate"), anyTime)), 0);
    // The box ends at y = -8 and the root starts at -20, so no voxel is filled. The overlap is a
    // share of the zone's volume, and 0 / 0 would give nan, which the table refuses with an error.
    OstrelBase& primary = root(plant("bean", "bean", Coordinate()), "primaryRoot", Coordinate(),
                               {{0, -20, 0}, {0, -21, 0}}, 0.2);  // below the grid box
    everyNode(primary, "nitrate/radiusDepletionZone", 0.5);
    new OstrelConstant<int>(Name("searchingDepth"), &this->block("table"), 0,
                            UnitRegistry::noUnit(), 0);
    Table table;
    RawImage module;
    modules() = {&table, &module};
    // The table is never run: the two rows checked come from the raster module's run. The table
    // must therefore be open before that run and finalised after the module.
    table.initialize();
    module.initialize();
    module.run(0);
    module.finalize();
    table.finalize();
    modules().clear();
    const std::string text = fileText("tabled_output.tab");
    EXPECT_THAT(text, HasSubstr("\"OverlapDepletionzones\"\t0.000\t0.00000000\t0.00000000\t\"100%\""
                                "\t\"//soil/nitrate\""));
    EXPECT_THAT(text, HasSubstr("\"VolumeDepletionzones\"\t0.000\t0.00000000"));
}

TEST_F(VoxelImageTest, CollectionAndImageOfARunEndedByAnErrorAreComplete) {
    settings(0.2, 1);
    OstrelBase& position = plant("bean", "bean", Coordinate());
    root(position, "primaryRoot", Coordinate(), {{0, -1, 0}, {0, -2, 0}}, 0.2);
    {
        // The inner scope ends without a call of finalize, so it is left to the destructor to
        // complete the files, as when an error unwinds a real run.
        RawImage module;
        module.initialize();
        module.run(0);
        // A root whose node lacks its segment volume ends the next output time.
        root(position, "secondRoot", Coordinate(), {{0, -1, 0}, {0, -2, 0}}, 0.2)
            .getChildren()
            .get(Name("dataPoints"), anyTime)
            .getChildren()
            .existing(Name("dataPoint00000"))
            ->getChildren()
            .clear();
        // The error strikes at the second output time, after the first image was finished and the
        // second begun.
        EXPECT_ERROR(module.run(1), "rootSegmentVolume");
    }
    // Both closing tags must be there although the run broke off; the image of the failed time,
    // 001, must be closed as well to stay readable.
    EXPECT_THAT(fileText("rasterImage.pvd"), EndsWith("   </Collection>\n  </VTKFile>\n"));
    EXPECT_THAT(fileText("rasterImage.pvd"), HasSubstr("roots_rasterImage_000-000.vti"));
    EXPECT_THAT(fileText("roots_rasterImage_001-000.vti"),
                EndsWith("\t\t\t</PointData>\n\t\t</Piece>\n\t</ImageData>\n</VTKFile>\n"));
}

}  // namespace
}  // namespace ostrel
