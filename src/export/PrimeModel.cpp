#include "export/PrimeModel.h"

#include <vector>

#include "engine/Database.h"
#include "engine/OstrelBase.h"
#include "export/ExportBaseClass.h"
#include "export/ExportLibrary.h"
#include "tools/Messages.h"
#include "tools/Text.h"

namespace ostrel {
namespace {

/// Levels below the root that are still searched for children.
constexpr int deepestParent = 3;

}  // namespace

void PrimeModel::initialize() {
    msg::warning(
        "PrimeModel: This is an experimental module, which I think makes no real difference.");
}

void PrimeModel::run(Time t) { visit(*originObject(), t, 0); }

void PrimeModel::visit(OstrelBase& object, Time t, int level) {
    const std::string& name = object.getName();
    if (findWord(name, "Template")) return;
    // A plain group holds parameters, not a value: a section named for what it acts on
    // ("impactOn:rootPotentialLongitudinalGrowth") is walked into, not asked. Nor is a table
    // that has no row yet (the collar's water potential before the network's first solve):
    // asking it would end the run, and priming it computes nothing.
    if ((findWord(name, "otential") || findWord(name, "ptimal") || findWord(name, "inimal")) &&
        object.getType() != "OstrelBase" && !hasNoRowsYet(object)) {
        object.valueAt(t);
    }
    if (object.hasChildren() && level <= deepestParent) {
        std::vector<OstrelBase*> children;
        object.getChildren().getAll(children, t);
        for (OstrelBase* child : children) visit(*child, t, level + 1);
    }
}

namespace {

const ExportModuleRegister registered{{"primeModel", newExportModule<PrimeModel>}};

}  // namespace

}  // namespace ostrel
