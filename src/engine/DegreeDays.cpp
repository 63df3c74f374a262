/*
 * Converts a time to accumulated degree-days through a model object that is looked up by path and
 * then remembered for the process, falling back on a constant temperature.
 */
#include "engine/DegreeDays.h"

#include "engine/Database.h"
#include "engine/OstrelBase.h"
#include "tools/Messages.h"
#include "tools/ProcessState.h"

namespace ostrel {
namespace {

constexpr double assumedTemperature = 25;  // degrees C, when the model gives no degree-days

struct DegreeDaysSource {
    OstrelBase* object = nullptr;  // looked for until found, then kept
};

ProcessState<DegreeDaysSource> source;

}  // namespace

double degreesDaysAt(Time t) {
    // A failed lookup is not remembered, so an object added to the tree later is still found.
    if (!source->object && originObject()) {
        source->object = originObject()->getChildren().existingPath(
            "/environment/atmosphere/degreesDays", anyTime);
    }
    if (source->object) return source->object->valueAt(t);
    msg::warning(
        "TimeConversion: Conversion between time and degreesDays requested, but degreesDays not "
        "found in /environment/atmosphere/degreesDays, assuming constant temperature of 25 "
        "degrees C");
    // Accumulates from time 0: t = 10 gives 250.
    return assumedTemperature * t;
}

}  // namespace ostrel
