// Writes every kind of visualisation file for the Python test VisualFilesTest.py, which opens
// them with VTK's own readers. Runs only when that test asks for it, in the directory it names.

#include <gtest/gtest.h>

#include <cmath>
#include <csignal>
#include <cstdlib>
#include <filesystem>

#include "engine/Database.h"
#include "export/ExitRoutines.h"
#include "export/ExportFixture.h"
#include "export/RawImage.h"
#include "export/RootSystemFixture.h"
#include "export/TabledOutput.h"
#include "export/VTU.h"
#include "tools/Signals.h"

namespace ostrel {
namespace {

// Both tests build the same plants and settings in the scratch directory; the results reach the
// directory named by the environment variable through the destructor or, for the stopped run,
// through the test itself.
class VisualSample : public RootSystemFixture {
protected:
    void SetUp() override {
        const char* directory = std::getenv("OSTREL_SAMPLE_DIR");
        // The skip returns from SetUp before output_ is set and keeps the test body from running;
        // the destructor then finds the path empty and copies nothing.
        if (!directory) GTEST_SKIP() << "written for VisualFilesTest.py";
        output_ = directory;
    }
    ~VisualSample() override {
        // The fixture's scratch directory goes; the files are kept where the script looks.
        if (output_.empty()) return;
        // This destructor runs before the fixture's own, so the scratch directory is still there
        // to read.
        for (const auto& entry : std::filesystem::directory_iterator(".")) {
            std::filesystem::copy(entry.path(), output_ / entry.path().filename(),
                                  std::filesystem::copy_options::overwrite_existing);
        }
    }

    /// Straight roots of known length and diameter, a second plant of another type, a
    /// depletion-zone radius at every node and a shoot with leaves.
    void build() {
        // The node template gets the entry before a root is built; everyNode later sets 0.3 at the
        // same path.
        number("radiusDepletionZone",
               plain("nitrate", origin().getChildren().get(Name("dataPointTemplate"), anyTime)), 0);
        struct Straight {
            Coordinate plant;
            Coordinate direction;
            int nodes;
            double spacing;   // cm
            double diameter;  // cm
        };
        // The directions have length 1 (0.36 + 0.64), so spacing is the true distance between
        // nodes. The lengths are 8 * 0.7 = 5.6, 5 * 0.5 = 2.5 and 6 * 0.4 = 2.4, together 10.5 cm.
        const Straight roots[] = {{{0, 0, 0}, {0, -1, 0}, 8, 0.7, 0.2},
                                  {{0, 0, 0}, {0.6, -0.8, 0}, 5, 0.5, 0.1},
                                  {{4, 0, 1}, {0, -0.6, 0.8}, 6, 0.4, 0.15}};
        int k = 0;
        for (const Straight& s : roots) {
            const std::string name = "plant" + std::to_string(k < 2 ? 0 : 1);
            OstrelBase* position =
                origin().getChildren().existingPath(name + "/plantPosition", anyTime);
            // Null for the first root of a plant. Roots 0 and 1 share plant0, so its shoot is made
            // once, with a leaf area of 20; plant1 gets 40 from k = 2.
            if (!position) {
                position = &plant(name, k < 2 ? "bean" : "maize", s.plant);
                number("leafArea", plain("shoot", *position), 20 + 10 * k, "cm2");
            }
            std::vector<Coordinate> points;
            // Runs to s.nodes inclusive: 8 segments need 9 points.
            for (int n = 0; n <= s.nodes; ++n) points.push_back(s.direction * State(n * s.spacing));
            OstrelBase& r = root(*position, "root" + std::to_string(k), Coordinate(0, -0.5, 0),
                                 points, s.diameter);
            everyNode(r, "nitrate/radiusDepletionZone", 0.3);
            const double length = s.nodes * s.spacing;
            const double radius = s.diameter / 2;
            length_ += length;
            // A cylinder plus one ball for the two rounded ends: for the first root 0.176 + 0.004
            // = 0.180 cm3. The roots are simply added up, with no allowance for where two of them
            // overlap.
            volume_ += M_PI * radius * radius * length + 4.0 / 3 * M_PI * radius * radius * radius;
            ++k;
        }
    }
    void settings() {
        // The names must match those given to the VTU constructors in the tests, as they tie a
        // module to its block.
        for (const char* name : {"VTU", "vtp", "wireframe.vtu"}) {
            OstrelBase& block = this->block(name, 1, 1);
            new OstrelConstant<bool>(Name("includeVTUForDepletionZones"), &block, true,
                                     UnitRegistry::noUnit(), 0);
        }
        OstrelBase& raster = block("rasterImage", 1, 1);
        number("voxelsize", raster, 0.05, "cm");
        number("rootDiameterScalingFactor", raster, 1, "100%");
        number("edgeSmoothing", raster, 0.01, "cm");
        new OstrelConstant<int>(Name("substeps"), &raster, 3, Unit("#"), 0);
        new OstrelConstant<bool>(Name("includeBinaryRawImage"), &raster, true,
                                 UnitRegistry::noUnit(), 0);
        new OstrelConstant<bool>(Name("includeVTKImage"), &raster, true, UnitRegistry::noUnit(), 0);
        // The box reaches down to -7, which leaves room for the 5.6 cm root and the 0.3 cm zone
        // around it.
        new OstrelConstant<Coordinate>(Name("minCorner"), &raster, Coordinate(-1, -7, -1), 0);
        new OstrelConstant<Coordinate>(Name("maxCorner"), &raster, Coordinate(5, 0, 5), 0);
        new OstrelConstant<std::string>(Name("radiusComesFrom"), &raster,
                                        std::string("rootDiameter,nitrate/radiusDepletionZone"),
                                        UnitRegistry::noUnit(), 0);
        // Table::initialize ends with an error if this entry is absent.
        new OstrelConstant<int>(Name("searchingDepth"), &block("table", 1, 1), 0,
                                UnitRegistry::noUnit(), 0);
    }

    // Where the destructor copies the files; empty means that it copies none.
    std::filesystem::path output_;
    double length_ = 0;  // cm
    double volume_ = 0;  // cm3
};

TEST_F(VisualSample, WritesEveryKindOfFile) {
    build();
    settings();
    Table table;
    VTU tubes("VTU");
    VTU lines("vtp");
    VTU wireframe("wireframe.vtu");
    RawImage raster;
    // The list is shared between modules and exit routines and holds plain pointers to these local
    // objects, so it has to be cleared before the test returns.
    modules() = {&table, &tubes, &lines, &wireframe, &raster};
    for (ExportBase* module : modules()) module->initialize();
    // The closed forms are written at both times, while the table is still open; after finalize it
    // could take no more rows.
    for (const Time t : {0.0, 0.5}) {
        for (ExportBase* module : modules()) module->run(t);
        // The closed forms, for the script to compare with.
        table.writeLine("sampleRootLength", t, length_, 0, Unit("cm"), "//sample");
        table.writeLine("sampleRootVolume", t, volume_, 0, Unit("cm3"), "//sample");
    }
    for (ExportBase* module : modules()) module->finalize();
    modules().clear();
}

/// The same modules, stopped by SIGTERM after their first output time: the handler finalises
/// them and aborts the process.
TEST_F(VisualSample, StopsOnSigterm) {
    build();
    settings();
    Table table;
    VTU tubes("VTU");
    VTU lines("vtp");
    RawImage raster;
    modules() = {&table, &tubes, &lines, &raster};
    for (ExportBase* module : modules()) module->initialize();
    for (ExportBase* module : modules()) module->run(0);
    std::filesystem::path here = std::filesystem::current_path();
    // Keeps the destructor from copying this stopped run over the files of the complete one; the
    // loop below puts them in a directory of their own.
    output_.clear();
    // The block runs in a child process. Its modules are finalised and write into the scratch
    // directory named by the absolute path, while those of the parent stay as they were after
    // run(0).
    EXPECT_DEATH(
        {
            std::filesystem::current_path(here);
            defineSignals({writeWarnings, exitRoutine});
            std::raise(SIGTERM);
            pollSignals();
        },
        "");
    // Cannot be null here, since SetUp skips the test when the variable is not set.
    const char* directory = std::getenv("OSTREL_SAMPLE_DIR");
    const std::filesystem::path target = std::filesystem::path(directory) / "sigterm";
    std::filesystem::create_directories(target);
    // Copied while the parent's modules still exist, so that their destructors cannot touch the
    // files before the script gets them.
    for (const auto& entry : std::filesystem::directory_iterator(here)) {
        std::filesystem::copy(entry.path(), target / entry.path().filename(),
                              std::filesystem::copy_options::overwrite_existing);
    }
    modules().clear();
}

}  // namespace
}  // namespace ostrel
