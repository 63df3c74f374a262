/*
 * Builds a root at (0, 0, 0) with the controls subtree below it, and registers that root as the
 * process-wide origin.
 */
#include "support/ModelTree.h"

#include "engine/Framework.h"
#include "tools/ProcessState.h"

namespace ostrel {

Anchor::Anchor(Name name, OstrelBase* parent, const Coordinate& position)
    : OstrelBase(name, parent, UnitRegistry::getUnit(Name("cm")), 0), position_(position) {}

ModelTree::ModelTree() : origin_(new Anchor(Name("origin"), nullptr, Coordinate(0, 0, 0))) {
    originObject() = origin_;
    auto* controls = new OstrelBase(Name("simulationControls"), origin_, UnitRegistry::noUnit(), 0);
    new OstrelBase(Name("integrationParameters"), controls, UnitRegistry::noUnit(), 0);
}

ModelTree::~ModelTree() {
    // The root is deleted before the process state is reset, the reverse of an object's usual
    // set-up order.
    delete origin_;
    resetProcessState();
}

}  // namespace ostrel
