/*
 * Holds the plug-in registries and the fallback behaviour of DerivativeBase. The fallbacks report
 * an error, so a model function that is asked for a kind of value it does not override is noticed
 * at the call; the form with a position instead falls back on the plain value.
 */
#include "engine/BaseClasses.h"

#include <cmath>

#include "engine/OstrelDynamic.h"
#include "tools/Messages.h"

namespace ostrel {

BaseClassesMap::Registry<DerivativeFactory>& BaseClassesMap::getDerivativeBaseClasses() {
    static Registry<DerivativeFactory> registry;
    return registry;
}

BaseClassesMap::Registry<GeneratorFactory>& BaseClassesMap::getObjectGeneratorClasses() {
    static Registry<GeneratorFactory> registry;
    return registry;
}

BaseClassesMap::Registry<IntegrationFactory>& BaseClassesMap::getIntegrationClasses() {
    static Registry<IntegrationFactory> registry;
    return registry;
}

void DerivativeBase::calculate(Time, double&) {
    msg::error("DerivativeBase::calculate: basefunction called. Object name: " + owner_->getName());
}

// Goes through the virtual call, so a class that overrides only the value at t answers for every
// position.
void DerivativeBase::calculate(Time t, const Coordinate&, double& out) { calculate(t, out); }

void DerivativeBase::calculate(Time, int&) {
    msg::error("DerivativeBase::calculate: basefunction called");
}
void DerivativeBase::calculate(Time, std::string&) {
    msg::error("DerivativeBase::calculate: basefunction called");
}
void DerivativeBase::calculate(Time, Coordinate&) {
    msg::error("DerivativeBase::calculate: basefunction called");
}

OstrelBase* DerivativeBase::getNext(Time) {
    // Fetched first, so a class that lacks getName() as well reports that error instead of this
    // one.
    const std::string name = getName();
    msg::error("DerivativeBase: no getNext function implemented for this class with name " + name);
}

std::string DerivativeBase::getName() const {
    msg::error(
        "DerivativeBase::getName: programming error: forgot to include a getName() function in "
        "class used by " +
        owner_->getName());
}

void DerivativeBase::addObject(OstrelBase*) {
    const std::string name = getName();
    msg::error("DericatiBase::addObject called, but not implemented for class " + name);
}

/// A state rebuilt from the slope matches the slope's end to within rounding (relative): the
/// integration method rebuilds it with its own step length, which may differ in the last digit.
constexpr double rebuildRounding = 1e-12;

// Needs at least two entries in the history, because the newest step is read from the entry before
// the last.
bool DerivativeBase::stepEndsOnSlope(const History<StateRate>& history, double slope) {
    const std::size_t last = history.newestIndex();
    const StateRate start = history[last - 1];
    if (start.rate.value != slope) return false;
    // A start state of 2 with slope 3 over 0.5 time units rebuilds to 3.5.
    const double rebuilt =
        start.state.value + slope * (history.time(last) - history.time(last - 1));
    const double off = std::fabs(history[last].state.value - rebuilt);
    // The floor of 1 keeps the tolerance from vanishing near zero: a rebuilt state of 1000 allows
    // 1e-9, one of 0.001 still 1e-12.
    return off <= rebuildRounding * std::fmax(1, std::fabs(rebuilt));
}

}  // namespace ostrel
