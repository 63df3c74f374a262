#include "engine/ObjectGenerator.h"

#include <limits>
#include <new>

#include "engine/Database.h"
#include "engine/Framework.h"
#include "engine/OstrelBase.h"
#include "tools/Messages.h"
#include "tools/Text.h"

namespace ostrel {

void ObjectGenerator::generate(Time) {
    msg::error(
        "ObjectGenerator: base class called - did you forget to include a generator method in "
        "your module?");
}

Time ObjectGenerator::historyNeededFrom() const {
    if (!updating_) return std::numeric_limits<Time>::infinity();  // its work is done
    return lastUpdated_ < -0.5 ? owner_->getStartTime() : lastUpdated_;
}

void ObjectGenerator::startUpdating() { framework().generatorWallTime = -1; }

void ObjectGenerator::getWallTime(Time& w) {
    const Time wall = framework().generatorWallTime;
    if (wall > -1 && w > wall) w = wall;
}

void ObjectGenerator::generateNaming(Time t) {
    try {
        generate(t);
    } catch (const std::bad_alloc&) {
        // The innermost generator names itself; outer ones see its error, not this one.
        msg::error("ObjectGenerator: ran out of memory while generating objects below " +
                   owner_->getPath() + " at time " + convertToString(t));
    }
}

void ObjectGenerator::generateObjects(Time t) {
    FrameworkState& state = framework();
    if (state.generatorWallTime < -1.5 || busy_) return;
    if (!updating_) {
        owner_->getChildren().setFunctionPointer("");  // destroys this generator
        return;
    }
    busy_ = true;
    const Time outerWallTime = state.generatorWallTime;
    const std::size_t predictions = OstrelBase::getPredictorSize();
    if (lastUpdated_ < -0.5) {
        const Time start = owner_->getStartTime();
        initialize(start);
        state.generatorWallTime = start;
        OstrelBase::clearPredictions(predictions);
        generateNaming(start);
        lastUpdated_ = start;
        OstrelBase::clearPredictions(predictions);
    }
    // A generator that stopped itself in its first run has done its work: run again in the
    // same call, a one-off generator (a seedling) would make its objects twice.
    if (updating_ && t > lastUpdated_ + timeTolerance) {
        state.generatorWallTime = t;
        generateNaming(t);
        lastUpdated_ = t;
    }
    busy_ = false;
    state.generatorWallTime = outerWallTime;
    OstrelBase::clearPredictions(predictions);
}

}  // namespace ostrel
