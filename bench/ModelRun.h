#pragma once

#include <cstddef>
#include <functional>
#include <string>
#include <utility>
#include <vector>

namespace ostrel {

class OstrelBase;

/// What one in-process run of a model file cost.
struct ModelRun {
    double seconds = 0;     // loading and running, wall time
    double cpuSeconds = 0;  // the same in processor time, less disturbed by a busy machine
    double bytes = 0;       // heap held at the end, less what was held before loading
    std::size_t nodes = 0;  // root nodes made
    std::size_t roots = 0;  // roots (objects with a "growthpoint")
    int exitCode = 0;
};

/// The text of a model file in bench/models/, its includes made absolute and each `from`
/// replaced by its `to`.
std::string benchModel(const std::string& name,
                       const std::vector<std::pair<std::string, std::string>>& replacements);

/// The text of a shipped model, models/`name`, its includes made absolute.
std::string shippedModel(const std::string& name);

/// Writes `text` as the main file of a fresh tree in a scratch folder, reads it and runs it as
/// `simulate` does (`readFile`, then `runExportModules`); or, with `drive`, hands the loaded
/// tree to `drive` in place of the output modules. Counts what the run made, then drops it.
ModelRun runModel(const std::string& text, const std::function<void(OstrelBase&)>& drive = {});

/// Runs two models in turns, `runs` times each, and keeps the shortest run of each by `measure`
/// (wall or processor seconds): one run of each, one after the other, would meet different loads
/// of the machine. Stops at the first run that fails and returns it in its place.
std::pair<ModelRun, ModelRun> shortestInTurns(const std::string& first, const std::string& second,
                                              int runs, double ModelRun::*measure);

}  // namespace ostrel
