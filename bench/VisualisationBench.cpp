// Root visualisation: writing a tube file against formatting its numbers alone, and the cost
// of rasterising against the root length.

#include <charconv>
#include <cmath>
#include <cstdio>
#include <filesystem>
#include <vector>

#include "Measure.h"
#include "engine/Database.h"
#include "engine/OstrelConstant.h"
#include "export/ExportBaseClass.h"
#include "export/RawImage.h"
#include "export/VTU.h"
#include "tools/ProcessState.h"

namespace ostrel {
namespace {

// The constructor links the new object to its parent, where getChildren() finds it by name;
// callers keep the reference only to hang more objects below it.
OstrelBase& plain(const char* name, OstrelBase& parent) {
    return *new OstrelBase(Name(name), &parent, UnitRegistry::noUnit(), 0);
}
void number(const char* name, OstrelBase& parent, double value, const char* unit) {
    new OstrelConstant<double>(Name(name), &parent, value, Unit(unit), 0);
}

/// A tree with one winding root of `nodes` nodes 0.1 cm apart, and module settings.
struct Tree {
    // Puts its origin into the process-wide originObject(), so only one Tree may exist at a time,
    // and it must be built before a module that reads the model.
    explicit Tree(int nodes) {
        resetProcessState();
        originObject() = new OstrelConstant<Coordinate>(Name("origin"), nullptr, Coordinate(), 0);
        OstrelBase& origin = *originObject();
        OstrelBase& parameters = plain("outputParameters", plain("simulationControls", origin));
        for (const char* module : {"VTU", "rasterImage"}) {
            OstrelBase& block = plain(module, parameters);
            number("endTime", block, 1, "noUnit");
        }
        OstrelBase& raster = parameters.getChildren().get(Name("rasterImage"), anyTime);
        number("voxelsize", raster, 0.05, "cm");
        number("rootDiameterScalingFactor", raster, 1, "100%");
        number("edgeSmoothing", raster, 0.01, "cm");
        new OstrelConstant<int>(Name("substeps"), &raster, 2, Unit("#"), 0);
        // Both image files are switched off; the raster benchmark calls rasterRoot() directly and
        // times no output.
        new OstrelConstant<bool>(Name("includeBinaryRawImage"), &raster, false,
                                 UnitRegistry::noUnit(), 0);
        new OstrelConstant<bool>(Name("includeVTKImage"), &raster, false, UnitRegistry::noUnit(),
                                 0);
        new OstrelConstant<Coordinate>(Name("minCorner"), &raster, Coordinate(-60, -60, -60), 0);
        // The box is 60 cm deep. A segment descends about 0.0488 cm after scaling, so 1200 of them
        // end near 58.5 cm, just inside; a longer root needs a deeper box.
        new OstrelConstant<Coordinate>(Name("maxCorner"), &raster, Coordinate(60, 0, 60), 0);
        OstrelBase& nodeTemplate = plain("dataPointTemplate", origin);
        number("rootDiameter", nodeTemplate, 0.1, "cm");
        OstrelBase& plant = plain("plant", origin);
        new OstrelConstant<std::string>(Name("plantType"), &plant, std::string("bean"),
                                        UnitRegistry::noUnit(), 0);
        auto& position =
            *new OstrelConstant<Coordinate>(Name("plantPosition"), &plant, Coordinate(), 0);
        auto& root =
            *new OstrelConstant<Coordinate>(Name("primaryRoot"), &position, Coordinate(), 0);
        OstrelBase& dataPoints = plain("dataPoints", root);
        Coordinate p;
        // Runs once past `nodes`: with 400 nodes, k = 0 to 399 become data points and k = 400 the
        // growth point, which hangs under the root itself. That makes 401 points and 400 segments.
        for (int k = 0; k <= nodes; ++k) {
            // A helix down into the soil: every segment 0.1 cm long.
            const double angle = 0.05 * k;
            const Coordinate step(0.08 * std::cos(angle), -0.0447, 0.08 * std::sin(angle));
            char name[40];
            // Five digits hold the largest index used here, 99999, so the names have equal length
            // and their text order is their numeric order.
            std::snprintf(name, sizeof name, "dataPoint%05d", k);
            OstrelBase& node =
                k < nodes ? *new OstrelConstant<Coordinate>(Name(name), &dataPoints, p, 0)
                          : *new OstrelConstant<Coordinate>(Name("growthpoint"), &root, p, 0);
            number("rootDiameter", node, 0.1, "cm");
            // A cylinder 0.1 cm wide and 0.1 cm long holds about 0.000785 cm3, rounded here.
            number("rootSegmentVolume", node, 0.0008, "cm3");
            // The raw step is about 0.0916 cm long; scaling it to 0.1 keeps its direction and
            // makes the root's length nodes * 0.1 cm.
            p = p + step * State(0.1 / step.length());
        }
    }
    ~Tree() {
        // The origin is deleted while the process state still stands, then the pointer is cleared
        // so that nothing reaches the dead tree, and the reset comes last, ready for the next
        // Tree.
        delete originObject();
        originObject() = nullptr;
        resetProcessState();
    }
};

void TubeFileAgainstFormatting(benchmark::State& state) {
    constexpr int nodes = 100000;
    Tree tree(nodes);
    const auto directory = std::filesystem::temp_directory_path() / "ostrel-bench-vtu";
    std::filesystem::create_directories(directory);
    // The module gets no path, so the working directory of the whole process is moved to a scratch
    // directory for its output.
    std::filesystem::current_path(directory);
    VTU module("VTU");
    module.initialize();
    // The same numbers: ten points a ring, the strips' indices, the cell values.
    const std::size_t rings = nodes + 1;
    // Asked of the module rather than fixed, so that the baseline grows with the number of values
    // written per segment.
    const std::size_t variables = module.variables().size();
    std::vector<char> buffer(1 << 16);
    std::size_t sink = 0;
    // The baseline converts the numbers one after another into the same buffer, with no separators
    // and no file. Adding up the lengths in sink, which is used after the timing, keeps the
    // compiler from dropping the work.
    const auto formatAll = [&] {
        char* const end = buffer.data() + buffer.size();
        // Ten points of three coordinates make 30 numbers a ring, and there is one ring more than
        // segments: 100,001 * 30 = 3,000,030 conversions.
        for (std::size_t i = 0; i < rings * 30; ++i) {
            sink += std::to_chars(buffer.data(), end, 0.001 * static_cast<double>(i % 7919),
                                  std::chars_format::fixed, 3)
                        .ptr -
                    buffer.data();
        }
        // A closed strip round ten points repeats its first pair, so it takes 11 pairs, or 22
        // indices, a segment.
        for (std::size_t i = 0; i < nodes * 22; ++i) {
            sink += std::to_chars(buffer.data(), end, i).ptr - buffer.data();
        }
        for (std::size_t i = 0; i < nodes * variables; ++i) {
            sink += std::to_chars(buffer.data(), end, 0.05 * static_cast<double>(i % 13),
                                  std::chars_format::scientific, 3)
                        .ptr -
                    buffer.data();
        }
    };
    // In turns, so that both see the same load of the machine.
    const PairOfTimes times = bestSecondsInTurns(
        3, [&] { module.run(0); }, formatAll);
    // Called after the timing, so its cost is not part of the ratio.
    module.finalize();
    const double writing = times.a;
    const double formatting = times.b;
    benchmark::DoNotOptimize(sink);
    // Leaves the scratch directory before deleting it, since some platforms refuse to remove a
    // process's current directory.
    std::filesystem::current_path(std::filesystem::temp_directory_path());
    std::filesystem::remove_all(directory);
    reportAtMost(state, "writing / to_chars", writing / formatting, 3);
}
OSTREL_BENCHMARK(TubeFileAgainstFormatting);

void RasterisingIsLinearInLength(benchmark::State& state) {
    auto timeFor = [](int nodes) {
        // Local to the call, so the short root's tree is gone before the long one claims the
        // shared origin. Building it and initialising the module stay outside the timing.
        Tree tree(nodes);
        RawImage module;
        module.initialize();
        return bestSeconds(3, [&] {
            // New images in every run, so that each starts empty and pays for its own storage.
            VoxelImage image;
            VoxelImage scratch;
            double outside = 0;
            module.rasterRoot(0, "rootDiameter", 2, *originObject(), image, scratch, outside);
        });
    };
    // Both roots stay inside the grid (0.045 cm deeper a node).
    const double shortRoot = timeFor(400);
    // Dividing by 3 brings the long root to the short one's length: 40 ms and 126 ms would give
    // 126 / 3 / 40 = 1.05, within the limit of 1.3.
    const double longRoot = timeFor(1200);
    // Three times the length: the cost per centimetre should stay the same.
    reportAtMost(state, "cost per cm, 120 cm / 40 cm", longRoot / 3 / shortRoot, 1.3);
}
OSTREL_BENCHMARK(RasterisingIsLinearInLength);

}  // namespace
}  // namespace ostrel
