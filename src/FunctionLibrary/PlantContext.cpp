#include "FunctionLibrary/PlantContext.h"

#include <cstdint>
#include <string>
#include <typeinfo>
#include <vector>

#include "engine/Database.h"
#include "engine/OstrelConstant.h"
#include "tools/Messages.h"
#include "tools/ProcessState.h"

namespace ostrel {

namespace {

// Made once: making a Name from text costs a hash lookup, and roots ask for their parameters
// in every model function they make.
const Name anyUnitName("na");
const Name plantTypeName("plantType");
const Name plantPositionName("plantPosition");
const Name shootName("shoot");
const Name rootTypeName("rootType");
const Name rootTypeParametersName("rootTypeParameters");

OstrelBase& origin() {
    OstrelBase* const root = originObject();
    if (!root) msg::error("PlantContext: the model tree has no root object 'origin'");
    return *root;
}

/// An optional child; "na" accepts any unit.
OstrelBase* optionalChild(OstrelBase& parent, Name name, const Unit& unit) {
    if (unit.name == anyUnitName) return parent.getChildren().existing(name);
    return parent.getChildren().existing(name, unit);
}

std::string textOf(OstrelBase& object) {
    std::string text;
    object.get(text);
    return text;
}

bool isTextConstant(const OstrelBase& object) {
    return typeid(object) == typeid(OstrelConstant<std::string>);
}

/// The text of an object without a copy when it is a text constant; otherwise it is read into
/// `buffer`.
const std::string& textIn(OstrelBase& object, std::string& buffer) {
    if (isTextConstant(object)) {
        return static_cast<const OstrelConstant<std::string>&>(object).value();
    }
    object.get(buffer);
    return buffer;
}

/// The parameter sections asked for so far, by the texts of plant type and section. Every model
/// function of a new root asks for its class's section; its texts are then compared, not hashed
/// and looked up anew. A section may be replaced (a test rebuilds them), so a kept one is used
/// only while no object has left its place in the tree since it was found, and only in the tree
/// it was found in; otherwise it is looked up again. Names stay valid for the whole process.
struct KnownSections {
    struct Entry {
        Name plantType;
        Name section;
        // The section and the two objects above it, with the tree and the count of tree
        // changes they were found at.
        OstrelBase* found = nullptr;
        OstrelBase* all = nullptr;
        OstrelBase* ofPlant = nullptr;
        OstrelBase* origin = nullptr;
        std::uint64_t treeChanges = 0;

        /// Whether the three lookups would find `found` and do nothing else: no object has left
        /// its place since, and none of the three lists has a generator that a lookup would run.
        bool stillValid(OstrelBase* tree, std::uint64_t changes) const {
            return found && treeChanges == changes && origin == tree &&
                   !tree->getChildren().hasGenerator() && !all->getChildren().hasGenerator() &&
                   !ofPlant->getChildren().hasGenerator();
        }
    };
    std::vector<Entry> entries;
    std::size_t last = 0;  // the entry found last: the functions of one root ask one after another

    /// The root asked for last, with its plant and the two texts that name its section, kept
    /// when both are text constants; valid under the same conditions as an entry.
    struct LastRoot {
        OstrelBase* root = nullptr;
        OstrelBase* plant = nullptr;
        const OstrelConstant<std::string>* plantType = nullptr;
        const OstrelConstant<std::string>* rootType = nullptr;
        std::uint64_t treeChanges = 0;
    } lastRoot;
};
ProcessState<KnownSections> knownSections;
// More than a few classes and plant types are rare; beyond this, sections are looked up anew.
constexpr std::size_t maximumKnownSections = 64;

/// The place of the entry of those texts, made when there is none yet and room for it; the
/// number of entries when there is no room.
std::size_t entryOf(std::string_view type, std::string_view section) {
    KnownSections& known = *knownSections;
    const auto matches = [&](const KnownSections::Entry& entry) {
        return entry.section.text() == section && entry.plantType.text() == type;
    };
    if (known.last < known.entries.size() && matches(known.entries[known.last])) {
        return known.last;
    }
    for (std::size_t i = 0; i < known.entries.size(); ++i) {
        if (matches(known.entries[i])) return known.last = i;
    }
    if (known.entries.size() == maximumKnownSections) return known.entries.size();
    known.entries.push_back({Name(type), Name(section), nullptr, nullptr, nullptr, nullptr, 0});
    return known.last = known.entries.size() - 1;
}

/// The three lookups of a section, noted in `entry` when there is one.
OstrelBase& lookUpSection(Name type, Name section, std::size_t entry) {
    OstrelBase* const tree = &origin();
    const std::uint64_t changes = OstrelBase::treeChanges();
    OstrelBase& all = tree->getChildren().get(rootTypeParametersName, anyTime);
    OstrelBase& ofPlant = all.getChildren().get(type, anyTime);
    OstrelBase& found = ofPlant.getChildren().get(section, anyTime);
    // A lookup may run a generator, and that may ask for sections: the entry is fetched anew.
    std::vector<KnownSections::Entry>& entries = knownSections->entries;
    if (entry < entries.size()) {
        entries[entry].found = &found;
        entries[entry].all = &all;
        entries[entry].ofPlant = &ofPlant;
        entries[entry].origin = tree;
        entries[entry].treeChanges = changes;
    }
    return found;
}

}  // namespace

const Unit& anyUnit() {
    static const Unit unit("na");
    return unit;
}

const Unit& centimetres() {
    static const Unit unit("cm");
    return unit;
}

const Unit& centimetresPerDay() {
    static const Unit unit("cm/day");
    return unit;
}

OstrelBase* findPlant(OstrelBase& object) {
    static const Name plantPosition("plantPosition");
    for (OstrelBase* p = &object; p; p = p->getParent()) {
        if (p->name() == plantPosition) return p->getParent();
    }
    return nullptr;
}

OstrelBase& plant(OstrelBase& object) {
    OstrelBase* const found = findPlant(object);
    if (!found) {
        msg::error("PlantContext: '" + object.getPath() +
                   "' belongs to no plant: no ancestor is named 'plantPosition'");
    }
    return *found;
}

std::string plantType(OstrelBase& object) {
    OstrelBase* const found = findPlant(object);
    if (!found) return "";
    return textOf(found->getChildren().get(plantTypeName, anyTime));
}

std::string typeOfPlant(OstrelBase& plantObject) {
    return textOf(plantObject.getChildren().get(plantTypeName, anyTime));
}

OstrelBase& resourceParameters(OstrelBase& plantObject) {
    const std::string type = typeOfPlant(plantObject);
    return plantParameters(type, "resources");
}

OstrelBase& shootOf(OstrelBase& plantObject) {
    OstrelBase& position = plantObject.getChildren().get(plantPositionName, anyTime);
    return position.getChildren().get(shootName, anyTime);
}

OstrelBase& ancestor(OstrelBase& object, unsigned n) {
    OstrelBase* const found = object.getParent(n);
    if (!found) {
        msg::error("PlantContext: '" + object.getPath() + "' has no ancestor " +
                   std::to_string(n < 1 ? 1 : n) + " levels up");
    }
    return *found;
}

OstrelBase& rootOf(OstrelBase& object, RootPlace place) {
    unsigned levels = 2;
    switch (place) {
        case RootPlace::tipChild:
        case RootPlace::branch:
            levels = 2;
            break;
        case RootPlace::nodeChild:
            levels = 3;
            break;
        case RootPlace::labelledNodeChild:
            levels = 4;
            break;
    }
    OstrelBase* const root = object.getParent(levels);
    if (!root) msg::error("PlantContext: '" + object.getPath() + "' sits below no root");
    return *root;
}

std::string rootType(OstrelBase& root) {
    return textOf(root.getChildren().get(rootTypeName, anyTime));
}

OstrelBase& plantParameters(std::string_view type, std::string_view section) {
    const std::size_t i = entryOf(type, section);
    const std::vector<KnownSections::Entry>& entries = knownSections->entries;
    if (i == entries.size()) return lookUpSection(Name(type), Name(section), i);
    if (entries[i].stillValid(originObject(), OstrelBase::treeChanges())) return *entries[i].found;
    return lookUpSection(entries[i].plantType, entries[i].section, i);
}

OstrelBase& rootParameters(OstrelBase& root) {
    // The two lookups of the texts are skipped for the root asked for last while they would
    // find the same objects and run no generator; the texts themselves are read anew.
    KnownSections::LastRoot& last = knownSections->lastRoot;
    if (&root == last.root && last.treeChanges == OstrelBase::treeChanges() &&
        !last.plant->getChildren().hasGenerator() && !root.getChildren().hasGenerator()) {
        return plantParameters(last.plantType->value(), last.rootType->value());
    }
    const std::uint64_t changes = OstrelBase::treeChanges();
    OstrelBase* const plantObject = findPlant(root);
    std::string typeBuffer;
    OstrelBase* const typeObject =
        plantObject ? &plantObject->getChildren().get(plantTypeName, anyTime) : nullptr;
    const std::string& type = typeObject ? textIn(*typeObject, typeBuffer) : typeBuffer;
    std::string classBuffer;
    OstrelBase& classObject = root.getChildren().get(rootTypeName, anyTime);
    const std::string& cls = textIn(classObject, classBuffer);
    if (typeObject && isTextConstant(*typeObject) && isTextConstant(classObject)) {
        knownSections->lastRoot = {
            &root, plantObject, &static_cast<const OstrelConstant<std::string>&>(*typeObject),
            &static_cast<const OstrelConstant<std::string>&>(classObject), changes};
    }
    return plantParameters(type, cls);
}

OstrelBase& shootParameters(OstrelBase& object) {
    const std::string type = plantType(object);
    return plantParameters(type, "shoot");
}

OstrelBase& rootParameter(OstrelBase& root, Name name, const Unit& unit) {
    return child(rootParameters(root), name, unit);
}

OstrelBase* optionalRootParameter(OstrelBase& root, Name name, const Unit& unit) {
    return optionalChild(rootParameters(root), name, unit);
}

OstrelBase& shootParameter(OstrelBase& object, Name name, const Unit& unit) {
    return child(shootParameters(object), name, unit);
}

OstrelBase* optionalShootParameter(OstrelBase& object, Name name, const Unit& unit) {
    return optionalChild(shootParameters(object), name, unit);
}

OstrelBase& sibling(OstrelBase& object, Name name, const Unit& unit) {
    OstrelBase* const parent = object.getParent();
    if (!parent) msg::error("PlantContext: '" + object.getPath() + "' has no parent");
    return child(*parent, name, unit);
}

OstrelBase* optionalSibling(OstrelBase& object, Name name, const Unit& unit) {
    OstrelBase* const parent = object.getParent();
    if (!parent) return nullptr;
    return optionalChild(*parent, name, unit);
}

OstrelBase* optionalPlantChild(OstrelBase& object, Name name) {
    OstrelBase* const found = findPlant(object);
    if (!found) return nullptr;
    return found->getChildren().existing(name);
}

OstrelBase& child(OstrelBase& parent, Name name, const Unit& unit) {
    return parent.getChildren().get(name, unit);
}

OstrelBase& topLevel(Name name) { return origin().getChildren().get(name, anyTime); }

OstrelBase* optionalTopLevel(Name name) { return origin().getChildren().existing(name); }

}  // namespace ostrel
