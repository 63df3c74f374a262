#include "engine/ObjectGenerator.h"

#include <limits>

#include "engine/Database.h"
#include "engine/Framework.h"
#include "engine/OstrelBase.h"
#include "tools/Messages.h"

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
        generate(start);
        lastUpdated_ = start;
        OstrelBase::clearPredictions(predictions);
    }
    if (t > lastUpdated_ + timeTolerance) {
        state.generatorWallTime = t;
        generate(t);
        lastUpdated_ = t;
    }
    busy_ = false;
    state.generatorWallTime = outerWallTime;
    OstrelBase::clearPredictions(predictions);
}

}  // namespace ostrel
