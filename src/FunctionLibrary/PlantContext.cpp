#include "FunctionLibrary/PlantContext.h"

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

/// The text of an object without a copy when it is a text constant; otherwise it is read into
/// `buffer`.
const std::string& textIn(OstrelBase& object, std::string& buffer) {
    if (typeid(object) == typeid(OstrelConstant<std::string>)) {
        return static_cast<const OstrelConstant<std::string>&>(object).value();
    }
    object.get(buffer);
    return buffer;
}

/// The parameter sections found so far, by plant type and section name. Every model function of
/// a new root asks for its class's section, and finding it from the two texts costs two name
/// hashes and three lookups. Sections are parts of the model file and stay for the run; the
/// tree's root is kept with them, so that a new tree starts afresh.
struct FoundSections {
    struct Entry {
        std::string plantType;
        std::string section;
        OstrelBase* parameters;
    };
    OstrelBase* origin = nullptr;
    std::vector<Entry> entries;
    std::size_t last = 0;  // the entry found last: the functions of one root ask one after another
};
ProcessState<FoundSections> foundSections;
// More than a few classes and plant types are rare; beyond this, sections are searched anew.
constexpr std::size_t maximumFoundSections = 64;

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
    OstrelBase& top = origin();
    FoundSections& found = *foundSections;
    if (found.origin != &top) {
        found.origin = &top;
        found.entries.clear();
        found.last = 0;
    }
    const auto matches = [&](const FoundSections::Entry& entry) {
        return entry.section == section && entry.plantType == type;
    };
    if (found.last < found.entries.size() && matches(found.entries[found.last])) {
        return *found.entries[found.last].parameters;
    }
    for (std::size_t i = 0; i < found.entries.size(); ++i) {
        if (matches(found.entries[i])) {
            found.last = i;
            return *found.entries[i].parameters;
        }
    }
    OstrelBase& all = top.getChildren().get(rootTypeParametersName, anyTime);
    OstrelBase& ofPlant = all.getChildren().get(Name(type), anyTime);
    OstrelBase& parameters = ofPlant.getChildren().get(Name(section), anyTime);
    if (found.entries.size() < maximumFoundSections) {
        found.last = found.entries.size();
        found.entries.push_back({std::string(type), std::string(section), &parameters});
    }
    return parameters;
}

OstrelBase& rootParameters(OstrelBase& root) {
    OstrelBase* const plantObject = findPlant(root);
    std::string typeBuffer;
    const std::string& type =
        plantObject ? textIn(plantObject->getChildren().get(plantTypeName, anyTime), typeBuffer)
                    : typeBuffer;
    std::string classBuffer;
    const std::string& cls = textIn(root.getChildren().get(rootTypeName, anyTime), classBuffer);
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
