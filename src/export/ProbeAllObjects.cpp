/*
 * Walks the object tree at each output time and asks the chosen objects for a value or position,
 * discarding the answer: the asking itself makes the model compute. The constructor chooses
 * between the model's own settings and a fixed request of two names, and initialize() keeps to
 * that choice.
 */
#include "export/ProbeAllObjects.h"

#include <vector>

#include "engine/Database.h"
#include "engine/OstrelBase.h"
#include "export/ExportLibrary.h"
#include "tools/Messages.h"
#include "tools/Text.h"

namespace ostrel {
namespace {

constexpr Time defaultInterval = 0.1;  // day

}  // namespace

ProbeAllObjects::ProbeAllObjects() : ExportBase("probeAllObjects") {
    if (enabled()) return;
    msg::warning(
        "Enabling Probe All Objects for current the model is faster and more accurate if "
        "\"carbonAllocation2Shoot\" and \"plantNutrientUptake\" is called first. Enable this in "
        "parameter section to get rid of this message.",
        1);
    enabled() = true;
    // An interval of about 0 would be refused by requireAdvancingTimes() when the end lies after
    // the start; a longer one is kept.
    if (getIntervalTime() < timeTolerance) setIntervalTime(defaultInterval);
    requested_ = {"carbonAllocation2Shoot", "plantNutrientUptake"};
}

void ProbeAllObjects::initialize() {
    OstrelBase* const block = setting(outputParameters(), "probeAllObjects");
    if (!block) return;
    if (OstrelBase* depth = setting(*block, "searchingDepth")) depth->get(searchingDepth_);
    // Names set by the constructor stay as they are; listed_ is then empty, and visit() records no
    // matches.
    if (requested_.empty()) {
        readNameList(*block, "requestedVariables", requested_);
        listed_ = requested_;
    }
    readNameList(*block, "skipTheseVariables", skipped_);
}

void ProbeAllObjects::run(Time t) { visit(*originObject(), t, 0); }

void ProbeAllObjects::finalize() { warnUnmatchedNames("ProbeAllObjects", listed_, matched_); }

void ProbeAllObjects::visit(OstrelBase& object, Time t, int depth) {
    const std::string& name = object.getName();
    if (findWord(name, "Template") || skipped_.contains(name)) return;
    if (requested_.empty() || requested_.contains(name)) {
        if (!listed_.empty()) matched_.insert(name);
        const std::string kind = object.getType();
        if (kind == "OstrelPoint" || kind == "OstrelDerivative<Coordinate>") {
            object.positionAt(t);
        } else if (kind == "OstrelVariable" || kind == "OstrelDerivative<State>" ||
                   kind == "OstrelDerivative<time>") {
            object.valueAt(t);
        }
    }
    // With a depth of 3, objects at depths 0 to 3 are asked, but those at 3 are not opened.
    if (depth < searchingDepth_ && object.hasChildren()) {
        // A copy is walked, since asking a child may change the original list.
        std::vector<OstrelBase*> children;
        object.getChildren().getAll(children, t);
        for (auto child = children.rbegin(); child != children.rend(); ++child) {
            visit(**child, t, depth + 1);
        }
    }
}

namespace {

const ExportModuleRegister registered{{"probeAllObjects", newExportModule<ProbeAllObjects>}};

}  // namespace

}  // namespace ostrel
