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

/// The names of the parameter sections asked for so far, by the texts of plant type and section.
/// Every model function of a new root asks for its class's section; its names are then compared
/// as text, not hashed anew. The sections themselves are looked up at every request, as they may
/// be replaced; names stay valid for the whole process.
struct SectionNames {
    struct Entry {
        Name plantType;
        Name section;
    };
    std::vector<Entry> entries;
    std::size_t last = 0;  // the entry found last: the functions of one root ask one after another
};
ProcessState<SectionNames> sectionNames;
// More than a few classes and plant types are rare; beyond this, names are made anew.
constexpr std::size_t maximumSectionNames = 64;

/// The names of the plant type and section of those texts.
SectionNames::Entry namesOf(std::string_view type, std::string_view section) {
    SectionNames& known = *sectionNames;
    const auto matches = [&](const SectionNames::Entry& entry) {
        return entry.section.text() == section && entry.plantType.text() == type;
    };
    if (known.last < known.entries.size() && matches(known.entries[known.last])) {
        return known.entries[known.last];
    }
    for (std::size_t i = 0; i < known.entries.size(); ++i) {
        if (matches(known.entries[i])) {
            known.last = i;
            return known.entries[i];
        }
    }
    const SectionNames::Entry entry{Name(type), Name(section)};
    if (known.entries.size() < maximumSectionNames) {
        known.last = known.entries.size();
        known.entries.push_back(entry);
    }
    return entry;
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
    const SectionNames::Entry names = namesOf(type, section);
    OstrelBase& all = origin().getChildren().get(rootTypeParametersName, anyTime);
    OstrelBase& ofPlant = all.getChildren().get(names.plantType, anyTime);
    return ofPlant.getChildren().get(names.section, anyTime);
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
