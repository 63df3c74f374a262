#include "tools/ProcessState.h"

#include <vector>

namespace ostrel {
namespace {

std::vector<std::function<void()>>& resetSteps() {
    static std::vector<std::function<void()>> steps;
    return steps;
}

}  // namespace

void onProcessReset(std::function<void()> reset) { resetSteps().push_back(std::move(reset)); }

void resetProcessState() {
    const auto steps = resetSteps();  // a copy, since a step may bring further state into being
    for (const auto& step : steps) step();
}

}  // namespace ostrel
