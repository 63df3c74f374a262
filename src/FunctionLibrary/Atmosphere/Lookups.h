#pragma once

#include <string_view>

#include "engine/Database.h"
#include "engine/OstrelBase.h"
#include "engine/OstrelDynamic.h"
#include "tools/Time.h"
#include "tools/Units.h"

namespace ostrel {

// Lookups of the weather and field objects, which sit at fixed paths from "origin". Lookups
// are made once, in constructors, without a time condition.

/// The object at that path; a missing step ends the run with the framework's error.
inline OstrelBase& atPath(std::string_view path) {
    return *originObject()->getChildren().getPath(path, anyTime);
}
/// As atPath, and its unit must have the given name.
inline OstrelBase& atPath(std::string_view path, const Unit& unit) {
    return *originObject()->getChildren().getPath(path, unit);
}
/// The object at that path, or null.
inline OstrelBase* optionalAtPath(std::string_view path) {
    return originObject()->getChildren().existingPath(path, anyTime);
}
/// As optionalAtPath; a found object in another unit ends the run.
inline OstrelBase* optionalAtPath(std::string_view path, const Unit& unit) {
    return originObject()->getChildren().existingPath(path, unit);
}

/// The owner, once its unit has been found to have the given name; for constructors.
inline OstrelDynamic* withUnit(OstrelDynamic* owner, const Unit& unit) {
    owner->checkUnit(unit);
    return owner;
}

}  // namespace ostrel
