// The soil's state at the surface of each root segment: time tables below each root node (and
// below a root's tip) of the pressure head ("hydraulicHeadAtRootSurface", cm), the water
// content ("volumetricWaterContentAtTheRootSurface") and, below a child named after the
// nutrient, the concentration ("nutrientConcentrationAtTheRootSurface"). The soil model writes
// them as it steps; their rate function brings the soil model up to the requested time and
// gives a new table its first entry, the state its predecessor along the root holds then.

#include <string>
#include <vector>

#include "engine/BaseClasses.h"
#include "engine/Database.h"
#include "engine/OstrelDynamic.h"
#include "engine/OstrelTable.h"
#include "tools/Messages.h"

namespace ostrel {
namespace {

const Name headName("hydraulicHeadAtRootSurface");
const Name waterContentName("volumetricWaterContentAtTheRootSurface");
const Name concentrationName("nutrientConcentrationAtTheRootSurface");
const Name growthpoint("growthpoint");
const Name firstNode("dataPoint00000");

/// The soil model that writes the tables: the class-based one where there is one.
OstrelBase& soilModel() {
    OstrelBase& soil = originObject()->getChildren().get(Name("soil"), anyTime);
    if (OstrelBase* vuzi = soil.getChildren().existing(Name("Vuzi3z"))) return *vuzi;
    return soil.getChildren().get(Name("Zududer"), anyTime);
}

/// A table lacks its first entry when it is empty, or when it starts later than the table and
/// has never been collected.
bool needsFirstEntry(const OstrelTable<double>& table) {
    const auto& rows = table.getTable();
    if (rows.empty()) return true;
    return rows.begin()->first > table.getStartTime() && table.lastCollection() < 0;
}

/// The node whose predecessor along the root gives the first entry: the table's parent, or for
/// a concentration its grandparent.
OstrelBase* nodeOf(OstrelBase& table) {
    return table.name() == concentrationName ? table.getParent(2) : table.getParent();
}

/// The same table below the previous node of the root; null at a tip or a root's first node.
OstrelBase* predecessorTable(OstrelBase& table) {
    if (table.name() != headName && table.name() != waterContentName &&
        table.name() != concentrationName) {
        return nullptr;
    }
    OstrelBase* node = nodeOf(table);
    if (!node || node->name() == growthpoint || !node->getParent()) return nullptr;
    OstrelBase* previous = node->getParent()->getChildren().getPrevious(node->name());
    if (!previous) return nullptr;
    if (table.name() == concentrationName) {
        previous = &previous->getChildren().get(table.getParent()->name(), anyTime);
    }
    return &previous->getChildren().get(table.name(), anyTime);
}

class GetValuesFromSoilModel final : public DerivativeBase {
public:
    explicit GetValuesFromSoilModel(OstrelDynamic* owner)
        : DerivativeBase(owner), soil_(soilModel()) {}

    void calculate(Time t, double& value) override {
        soil_.get(t, value);
        auto* table = dynamic_cast<OstrelTable<double>*>(owner_);
        if (!table) {
            msg::error("GetValuesFromSoilModel: Failed dynamic cast to OstrelTable<Time> for " +
                       owner_->getPath());
        }
        if (needsFirstEntry(*table)) initialiseAlongRoot(*table);
    }
    std::string getName() const override { return "getValuesFromSoilModel"; }

private:
    /// Gives the table its first entry, after its predecessors that still need theirs, oldest
    /// first, so that each reads a predecessor that already has its entry. A loop, not a
    /// recursion: a root may have many thousand nodes.
    static void initialiseAlongRoot(OstrelTable<double>& table) {
        std::vector<OstrelTable<double>*> chain{&table};
        for (;;) {
            auto* previous = dynamic_cast<OstrelTable<double>*>(predecessorTable(*chain.back()));
            if (!previous || !needsFirstEntry(*previous)) break;
            if (!dynamic_cast<GetValuesFromSoilModel*>(previous->getRateCalculator())) break;
            chain.push_back(previous);
        }
        for (auto it = chain.rbegin(); it != chain.rend(); ++it) initialise(**it);
    }

    static void initialise(OstrelTable<double>& table) {
        const Time start = table.getStartTime();
        const Name name = table.name();
        if (name == headName || name == waterContentName) {
            double value = name == headName ? -10000 : 0.2;  // cm, cm3/cm3
            if (OstrelBase* previous = predecessorTable(table)) value = previous->valueAt(start);
            table.set(start, value);
        } else if (name == concentrationName) {
            double value = 0;  // umol/cm3
            if (OstrelBase* previous = predecessorTable(table)) value = previous->valueAt(start);
            table.set(start, value);
            // The first node starts with a flat day, as the nutrient models expect.
            if (nodeOf(table)->name() == firstNode) table.set(start + 1, value);
        } else {
            table.set(start, 0);
            msg::warning("GetValuesFromSoilModel: initializing with 0 for " + table.getName() +
                         " as no initialization method for this data type has been implemented "
                         "in the code.");
        }
    }

    OstrelBase& soil_;
};

const AutoRegister registered{{"getValuesFromSoilModel", newInstantiation<GetValuesFromSoilModel>}};

}  // namespace
}  // namespace ostrel
