#pragma once

#include <string>
#include <string_view>

#include "engine/OstrelBase.h"
#include "tools/Units.h"

namespace ostrel {

/// The one way from any object of a plant to the plant, its root and their parameters.
///
/// A plant holds "plantType", "plantingTime" and "plantPosition"; its organs ("shoot",
/// "hypocotyl", "primaryRoot") sit below "plantPosition". A root holds "rootType", its tip
/// "growthpoint", its nodes below "dataPoints" and its laterals below "branches". Parameters lie
/// below "rootTypeParameters" / plant type / root type, or / plant type / "shoot" for the shoot.
///
/// Lookups here are made at time -1 (no generator runs, no time test) and fail with the
/// framework's lookup error when a required name is missing. Call them in constructors, once.

/// A root holds at most this many nodes: their names carry five digits, so that they sort in the
/// order they were made.
constexpr unsigned maximumRootNodes = 100000;

/// The unit "na", which accepts any unit: made once, as the default of the lookups below.
const Unit& anyUnit();
/// "cm" and "cm/day", made once: model functions made for every new root or node look up
/// lengths and growth rates in them.
const Unit& centimetres();
const Unit& centimetresPerDay();

/// The plant of an object: the parent of the first object named "plantPosition" met while
/// climbing from the object itself; null when there is none.
OstrelBase* findPlant(OstrelBase& object);
/// As findPlant, but an error naming the object when it belongs to no plant.
OstrelBase& plant(OstrelBase& object);
/// The text of the plant's "plantType"; "" when the object belongs to no plant, so that a
/// parameter lookup then fails with the framework's error naming what is there.
std::string plantType(OstrelBase& object);

/// The text of a plant's own "plantType" (for objects directly below the plant).
std::string typeOfPlant(OstrelBase& plant);
/// The plant's resources section: "rootTypeParameters" / its type / "resources".
OstrelBase& resourceParameters(OstrelBase& plant);
/// The shoot of a plant: plant / "plantPosition" / "shoot".
OstrelBase& shootOf(OstrelBase& plant);
/// The ancestor n levels up (0 and 1: the parent); an error naming the object when the climb
/// passes the root.
OstrelBase& ancestor(OstrelBase& object, unsigned n);

/// Where a model function's object sits relative to its root.
enum class RootPlace {
    tipChild,          // root / "growthpoint" / object
    branch,            // root / "branches" / branch object
    nodeChild,         // root / "dataPoints" / node / object
    labelledNodeChild  // root / "dataPoints" / node / label / object
};
/// The root of an object by its fixed place in the tree.
OstrelBase& rootOf(OstrelBase& object, RootPlace place);
/// The text of the root's "rootType".
std::string rootType(OstrelBase& root);

/// The parameter section of a root's class: "rootTypeParameters" / plant type / root type.
OstrelBase& rootParameters(OstrelBase& root);
/// The shoot's parameters of the object's plant: "rootTypeParameters" / plant type / "shoot".
OstrelBase& shootParameters(OstrelBase& object);
/// A section of the parameters: "rootTypeParameters" / plant type / section.
OstrelBase& plantParameters(std::string_view plantType, std::string_view section);

/// A required parameter of the root's class; its unit must have the given name ("na": any).
OstrelBase& rootParameter(OstrelBase& root, Name name, const Unit& unit = anyUnit());
/// An optional parameter of the root's class, or null; a unit of another name is an error.
OstrelBase* optionalRootParameter(OstrelBase& root, Name name, const Unit& unit = anyUnit());
/// A required shoot parameter of the object's plant.
OstrelBase& shootParameter(OstrelBase& object, Name name, const Unit& unit = anyUnit());
/// An optional shoot parameter of the object's plant, or null.
OstrelBase* optionalShootParameter(OstrelBase& object, Name name, const Unit& unit = anyUnit());

/// A required child of the object's parent, in the given unit ("na": any).
OstrelBase& sibling(OstrelBase& object, Name name, const Unit& unit = anyUnit());
/// An optional child of the object's parent, or null.
OstrelBase* optionalSibling(OstrelBase& object, Name name, const Unit& unit = anyUnit());
/// An optional child of the object's plant (such as a stress factor), or null; null as well
/// when the object belongs to no plant.
OstrelBase* optionalPlantChild(OstrelBase& object, Name name);
/// A required child, in the given unit ("na": any).
OstrelBase& child(OstrelBase& parent, Name name, const Unit& unit = anyUnit());

/// The top-level object of that name below "origin".
OstrelBase& topLevel(Name name);
OstrelBase* optionalTopLevel(Name name);

}  // namespace ostrel
