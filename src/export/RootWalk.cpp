/*
 * Walks the object tree depth first and hands the plant positions and roots it meets to a visitor;
 * a second function lists a root's nodes and tip for building its geometry.
 */
#include "export/RootWalk.h"

#include <array>

#include "engine/Database.h"
#include "engine/OstrelBase.h"
#include "tools/Text.h"

namespace ostrel {
namespace {

constexpr std::array<std::string_view, 6> passedOver{"Template",    "parameters", "Parameters",
                                                     "growthpoint", "soil",       "atmosphere"};

bool isPassedOver(std::string_view name) {
    for (const std::string_view word : passedOver) {
        if (findWord(name, word)) return true;
    }
    return false;
}

}  // namespace

void walkRoots(Time t, OstrelBase& object, RootVisitor& visitor) {
    const std::string& name = object.getName();
    if (isPassedOver(name)) return;
    if (name == "dataPoints") {
        visitor.root(object);
        return;
    }
    if (name == "plantPosition") visitor.plant(object);
    if (!object.hasChildren()) return;
    std::vector<OstrelBase*> children;
    object.getChildren().getAll(children, t);
    for (OstrelBase* child : children) walkRoots(t, *child, visitor);
}

void rootEntries(Time t, OstrelBase& dataPoints, std::vector<OstrelBase*>& out) {
    dataPoints.getChildren().getAll(out, t);
    OstrelBase* const root = dataPoints.getParent();
    // The tip hangs beside "dataPoints" under the root, so it is fetched through the parent. It
    // must be pushed after the nodes: VTU::addRingsOfRoot takes the last entry for the tip.
    out.push_back(&root->getChildren().get(Name("growthpoint"), anyTime));
}

}  // namespace ostrel
