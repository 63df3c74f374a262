/*
 * Turns a model text into a measured run inside this process. benchModel and shippedModel read a
 * model file and put a marker where its includes need the models folder; runModel swaps the marker
 * for a real path, writes the text to a scratch folder, loads and runs it, and takes the figures
 * before it drops the tree. It changes the working directory and process-wide engine state, so
 * runs must follow one another, as in shortestInTurns.
 */
#include "ModelRun.h"

#include <unistd.h>

#include <cstdio>
#include <ctime>
#include <filesystem>
#include <fstream>
#include <sstream>

#include "Measure.h"
#include "engine/Database.h"
#include "engine/Framework.h"
#include "engine/ObjectGenerator.h"
#include "engine/OstrelConstant.h"
#include "export/ExportLibrary.h"
#include "import/ReadModel.h"
#include "tools/Messages.h"
#include "tools/ProcessState.h"

namespace ostrel {
namespace {

// Counts the object itself as well as its descendants: one with a "growthpoint" child and two such
// objects below it gives 3.
std::size_t rootsBelow(OstrelBase& object) {
    std::vector<OstrelBase*> children;
    object.getChildren().getAll(children);
    std::size_t roots = object.getChildren().existing(Name("growthpoint")) ? 1 : 0;
    for (OstrelBase* c : children) roots += rootsBelow(*c);
    return roots;
}

/// Stands for the shipped models' folder in a model text; includes are relative to the main file.
constexpr const char* modelsMarker = "@MODELS@/";

// The search resumes behind the inserted text, so a `to` that contains `from` is not replaced
// again. `from` must not be empty, as an empty string matches everywhere.
void replaceAll(std::string& text, const std::string& from, const std::string& to) {
    for (std::size_t at = text.find(from); at != std::string::npos;
         at = text.find(from, at + to.size()))
        text.replace(at, from.size(), to);
}

}  // namespace

std::string benchModel(const std::string& name,
                       const std::vector<std::pair<std::string, std::string>>& replacements) {
    const std::filesystem::path source(OSTREL_SOURCE);
    std::ifstream in(source / "bench/models" / name);
    std::stringstream text;
    text << in.rdbuf();
    std::string model = text.str();
    std::string marker = "\"";
    marker += modelsMarker;
    replaceAll(model, "\"../../models/", marker);
    // Replacements apply in order, each to the text the earlier ones left, and see the marker in
    // place of the original include path.
    for (const auto& [from, to] : replacements) replaceAll(model, from, to);
    return model;
}

std::string shippedModel(const std::string& name) {
    std::ifstream in(std::filesystem::path(OSTREL_SOURCE) / "models" / name);
    std::stringstream text;
    text << in.rdbuf();
    // Its includes are relative to its own folder; the run's file lies elsewhere.
    std::string model = text.str();
    const std::string include = "fileName=\"";
    // The insertion goes behind the match, so one character further on is enough to avoid finding
    // it again: fileName="a.xml" becomes fileName="@MODELS@/a.xml".
    for (std::size_t at = model.find(include); at != std::string::npos;
         at = model.find(include, at + 1))
        model.insert(at + include.size(), modelsMarker);
    return model;
}

ModelRun runModel(const std::string& text, const std::function<void(OstrelBase&)>& drive) {
    const std::filesystem::path folder =
        std::filesystem::temp_directory_path() / ("ostrel-bench-" + std::to_string(getpid()));
    std::filesystem::create_directories(folder);
    const std::filesystem::path before = std::filesystem::current_path();
    std::filesystem::current_path(folder);
    std::string model = text;
    const std::filesystem::path models = std::filesystem::path(OSTREL_SOURCE) / "models";
    // For example, from /tmp/run to /src/models the marker becomes "../../src/models/".
    replaceAll(model, modelsMarker, std::filesystem::relative(models, folder).string() + "/");
    // The temporary stream closes at the end of this statement, so the file is complete before
    // readFile opens it.
    std::ofstream(folder / "model.xml") << model;
    resetProcessState();
    leaveFreedBlocksUnused();  // each run as in a fresh process: the best of several compares alike
    ModelRun run;
    // Taken before the origin is made, so the origin counts towards the run's bytes.
    const std::size_t bytesBefore = heapBytes();
    originObject() = new OstrelConstant<Coordinate>("origin", nullptr, Coordinate(0, 0, 0), 0);
    const std::clock_t cpuBefore = std::clock();
    run.seconds = seconds([&] {
        // Catching inside the timed work lets a failed run still reach the counting and cleanup
        // below, with exitCode 1.
        try {
            readFile((folder / "model.xml").string());
            ObjectGenerator::startUpdating();
            if (drive)
                drive(*originObject());
            else
                runExportModules(run.exitCode);
        } catch (const MyException& e) {
            std::fprintf(stderr, "FAIL: %s\n", e.what());
            run.exitCode = 1;
        }
    });
    run.cpuSeconds = double(std::clock() - cpuBefore) / CLOCKS_PER_SEC;
    // The figures must be read while the tree and the engine state still exist; the lines after
    // them discard both.
    run.bytes = double(heapBytes() - bytesBefore);
    run.nodes = framework().positions.size();
    run.roots = rootsBelow(*originObject());
    delete originObject();
    originObject() = nullptr;
    resetProcessState();
    std::filesystem::current_path(before);
    std::filesystem::remove_all(folder);
    return run;
}

// Keeps whole runs, so the other figures of a result belong to the same run as its `measure`. The
// two may come from different rounds: times of 3.0, 2.5, 2.8 and 30, 31, 29 give the second run of
// one and the third of the other.
std::pair<ModelRun, ModelRun> shortestInTurns(const std::string& first, const std::string& second,
                                              int runs, double ModelRun::*measure) {
    std::pair<ModelRun, ModelRun> shortest;
    for (int run = 0; run < runs; ++run) {
        const ModelRun a = runModel(first);
        // The failed run fills both places, so the caller finds its exitCode in whichever it
        // checks.
        if (a.exitCode != 0) return {a, a};
        const ModelRun b = runModel(second);
        if (b.exitCode != 0) return {b, b};
        if (run == 0 || a.*measure < shortest.first.*measure) shortest.first = a;
        if (run == 0 || b.*measure < shortest.second.*measure) shortest.second = b;
    }
    return shortest;
}

}  // namespace ostrel
