// Completing a parameter section from a section of defaults.

#include <string>
#include <vector>

#include "engine/BaseClasses.h"
#include "engine/Database.h"
#include "engine/ObjectGenerator.h"
#include "engine/OstrelBase.h"
#include "engine/OstrelDynamic.h"
#include "tools/Messages.h"

namespace ostrel {
namespace {

/// A copy keeps the garbage collection of the parameter it copies, with its subtree. Copying
/// turns it on for tables over days, which are mostly filled during the run; but a table of a
/// root's age read from the defaults is a parameter, and must keep the rows that were written.
void keepCollectionOff(const OstrelBase& entry, OstrelBase& copy) {
    const auto* original = dynamic_cast<const OstrelDynamic*>(&entry);
    auto* made = dynamic_cast<OstrelDynamic*>(&copy);
    if (original && made && !original->garbageCollectionIsOn()) made->garbageCollectionOff();
    const Database* from = entry.hasChildren();
    const Database* to = copy.hasChildren();
    if (!from || !to) return;
    std::vector<OstrelBase*> originals;
    std::vector<OstrelBase*> copies;
    from->getAll(originals);
    to->getAll(copies);
    for (const OstrelBase* child : originals) {
        for (OstrelBase* other : copies) {
            if (other->name() == child->name()) keepCollectionOff(*child, *other);
        }
    }
}

/// Copies into its owner every child of the defaults (the text "copyDefaultsFrom", else the
/// sibling "defaults") that the owner lacks, with its subtree. What the owner has stays. Runs
/// once, before any of the owner's children is looked up, whichever lookup comes first.
class CopyDefaultParameters final : public ObjectGenerator {
public:
    using ObjectGenerator::ObjectGenerator;

    bool completesOwner() const override { return true; }

    void generate(Time) override {
        const Time s = owner_->getStartTime();
        Database& own = owner_->getChildren();
        std::string path = "../defaults";
        if (OstrelBase* from = own.existing(Name("copyDefaultsFrom"))) from->get(path);
        OstrelBase* defaults = own.existingPath(path, anyTime);
        if (!defaults) {
            msg::error("CopyDefaultParameters: '" + path +
                       "' not found, parameters not copied for '" + owner_->getPath() + "'.");
        }
        std::vector<OstrelBase*> entries;
        defaults->getChildren().getAll(entries, s);
        for (OstrelBase* entry : entries) {
            if (!own.existing(entry->name()))
                keepCollectionOff(*entry, *entry->createAcopy(owner_, s));
        }
        own.stopUpdatefunction();
    }
};

const AutoRegister registered{{"copyDefaults", newInstantiation<CopyDefaultParameters>}};

}  // namespace
}  // namespace ostrel
