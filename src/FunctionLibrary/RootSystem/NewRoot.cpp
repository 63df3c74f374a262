#include "FunctionLibrary/RootSystem/NewRoot.h"

#include <string>
#include <vector>

#include "FunctionLibrary/PlantContext.h"
#include "engine/Database.h"
#include "engine/OstrelConstant.h"

namespace ostrel {

namespace {

// Made once: every new root is made here.
const Name generatorClassName("objectGeneratorClassToUse");
const Name branchesName("branches");
const Name rootTypeName("rootType");
const Name branchListName("branchList");

/// The generator that an entry of a branch list asks for.
std::string generatorFor(OstrelBase& entry, GeneratorChoice choice) {
    if (choice == GeneratorChoice::entryMayChoose && entry.hasChildren()) {
        if (OstrelBase* chosen = entry.hasChildren()->existing(generatorClassName)) {
            std::string name;
            chosen->get(name);
            return name;
        }
    }
    return "rootBranches";
}

void addBranchContainers(OstrelBase& root, Time t, OstrelBase& branchList,
                         BranchContainers containers, GeneratorChoice choice, Time aliveAt) {
    if (containers == BranchContainers::whenAnyEntryAlive &&
        branchList.getChildren().empty(aliveAt, true)) {
        return;
    }
    std::vector<OstrelBase*> entries;
    branchList.getChildren().getAll(entries);
    if (entries.empty()) return;
    OstrelBase& branches = root.getChildren().get(branchesName, t);
    for (OstrelBase* entry : entries) {
        auto* container = new OstrelBase(entry->name(), &branches, UnitRegistry::noUnit(), t);
        container->getChildren().setFunctionPointer(generatorFor(*entry, choice));
    }
}

}  // namespace

OstrelBase& createRoot(Name name, OstrelBase& parent, const Coordinate& base, Time t,
                       std::string_view plantType, std::string_view rootType,
                       OstrelBase& rootTemplate, BranchContainers containers,
                       GeneratorChoice choice, std::optional<Time> entriesAliveAt) {
    auto* root = new OstrelConstant<Coordinate>(name, &parent, t, 0);
    root->value() = base;
    // Room for the template's children and the root type at once: a root is often all the
    // memory its few nodes take, and a list that grows by one past its copy doubles.
    const Database* const parts = rootTemplate.hasChildren();
    root->getChildren().reserve((parts ? parts->size() : 0) + 1);
    root->copyAttributes(t, rootTemplate);
    new OstrelConstant<std::string>(rootTypeName, root, std::string(rootType),
                                    UnitRegistry::noUnit(), t);
    OstrelBase& section = plantParameters(plantType, rootType);
    OstrelBase& branchList = section.getChildren().get(branchListName, anyTime);
    addBranchContainers(*root, t, branchList, containers, choice, entriesAliveAt.value_or(t));
    return *root;
}

}  // namespace ostrel
