// The nodes of a root, laid along its tip's path about one spatial integration length apart,
// and the age of the segment each node stands for.

#include <algorithm>
#include <string>
#include <vector>

#include "FunctionLibrary/PlantContext.h"
#include "engine/BaseClasses.h"
#include "engine/Database.h"
#include "engine/IntegrationBase.h"
#include "engine/ObjectGenerator.h"
#include "engine/OstrelConstant.h"
#include "engine/OstrelDynamic.h"
#include "engine/OstrelPoint.h"
#include "tools/Messages.h"
#include "tools/Signals.h"
#include "tools/Text.h"

namespace ostrel {
namespace {

// Made once: every new root makes this generator.
const Name growthpointName("growthpoint");
const Name rootLongitudinalGrowthName("rootLongitudinalGrowth");
const Name dataPointTemplateName("dataPointTemplate");

constexpr unsigned maximumNodes = maximumRootNodes;
/// Time before which an estimated tip entry is unexpected (day).
constexpr Time estimateLag = 0.2;

/// Adds a node to a root's "dataPoints" each time the tip has grown by about one spacing l:
/// when the length grown since the newest node plus that of the step just ended exceeds 0.9 l.
/// Nodes fall on stored tip positions, so they come a little short of the spacing (kept: the
/// segment lengths of existing models rest on it).
class RootDataPoints final : public ObjectGenerator {
public:
    using ObjectGenerator::ObjectGenerator;

    void initialize(Time) override {
        OstrelBase* root = owner_->getParent();
        if (root && root->getName().find("Template") != std::string::npos) {
            lastExamined_ = 1e10;  // a template never grows nodes
            return;
        }
        lastNode_ = owner_->getStartTime();
        Database& nodes = owner_->getChildren();
        if (OstrelBase* latest = nodes.getLatest()) {
            lastExamined_ = latest->getStartTime();
            lastNode_ = latest->getStartTime();
            count_ = static_cast<unsigned>(nodes.size());
            // Nodes read from a model file were made by no generator: they enter the index of
            // node positions (and its listeners hear of them) as new ones do.
            std::vector<OstrelBase*> read;
            nodes.getAll(read);
            for (OstrelBase* node : read) Database::storePosition(node);
        }
        OstrelBase& tip = child(*root, growthpointName);
        tip_ = dynamic_cast<OstrelPoint*>(&tip);
        if (!tip_) msg::error("rootDataPoints: failed dynamic_cast");
        length_ = &child(*tip_, rootLongitudinalGrowthName, centimetres());
        spacing_ = IntegrationBase::defaultSpatialIntegrationLength();
    }

    // The walk goes on from the last examined entry of the tip's path, which may lie before
    // the last run. (The length is read back to the newest node: its history is kept whole.)
    Time historyNeededFrom() const override {
        const Time from = ObjectGenerator::historyNeededFrom();
        return tip_ ? std::min(from, lastExamined_) : from;
    }

    void generate(Time t) override {
        if (lastExamined_ >= t) return;
        const Time wall = OstrelTimeDriven::getWallTime(t);
        if (tip_->evaluateTime(wall)) {
            const Coordinate ignored = tip_->positionAt(t);
            (void)ignored;
        }
        // The history may grow while lengths are read: walk it by time, not by reference.
        for (;;) {
            const History<MovingCoordinate>& path = tip_->getTable();
            const std::size_t i = path.lowerBound(lastExamined_ + timeTolerance);
            if (i >= path.size()) return;
            if (!examine(t, i)) return;
            pollSignals();  // catching up a long root makes many nodes
        }
    }

private:
    /// Looks at entry i of the tip's path; false when the walk must stop there.
    bool examine(Time t, std::size_t i) {
        const History<MovingCoordinate>& path = tip_->getTable();
        const Time te = path.time(i);
        const Coordinate position = path[i].state;
        if (position.estimate) {
            if (te < t - estimateLag + timeTolerance) {
                msg::warning(
                    "RootDataPoints: refusing to create points based on estimated data, but the "
                    "data is before t.");
            }
            return false;
        }
        const bool first = i == 0;
        const Time tp = first ? te : path.time(i - 1);
        const double le = length_->valueAt(te);
        const double ln = length_->valueAt(lastNode_);
        const double lp = length_->valueAt(tp);
        if (first || (le - ln) + (le - lp) > 0.9 * spacing_) {
            if (le - ln > 2 * spacing_) {
                msg::warning(
                    "GenerateRootNodes::generate: creating nodes further than "
                    "2.0*defaultSpatialIntegrationLength.value=" +
                    convertToString(2 * spacing_) + " cm apart");
            }
            createNode(te, position);
        }
        lastExamined_ = te;
        return true;
    }

    void createNode(Time te, const Coordinate& position) {
        if (count_ >= maximumNodes) {
            msg::error("rootDataPoints: " + owner_->getPath() + " would need more than " +
                       convertToString(maximumNodes) +
                       " nodes; use a longer spatial integration "
                       "length");
        }
        const std::string name = "dataPoint" + padLeft(convertToString(count_), 5, '0');
        auto* node = new OstrelConstant<Coordinate>(Name(name), owner_, te, 0);
        node->value() = position;
        if (!template_) template_ = &topLevel(dataPointTemplateName);
        node->copyAttributes(te, *template_);
        Database::storePosition(node);
        lastNode_ = te;
        ++count_;
    }

    OstrelPoint* tip_ = nullptr;
    OstrelBase* length_ = nullptr;  // cm
    Time lastExamined_ = -1;
    Time lastNode_ = 0;
    unsigned count_ = 0;
    double spacing_ = 1;  // cm
    OstrelBase* template_ = nullptr;
};

/// The age of a root segment: the time since its node was made (day).
class RootSegmentAge final : public DerivativeBase {
public:
    using DerivativeBase::DerivativeBase;

    void calculate(Time t, double& age) override { age = t - owner_->getStartTime(); }
    std::string getName() const override { return "rootSegmentAge"; }
};

const AutoRegister generators{{"rootDataPoints", newInstantiation<RootDataPoints>}};
const AutoRegister functions{{"rootSegmentAge", newInstantiation<RootSegmentAge>}};

}  // namespace
}  // namespace ostrel
