#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "engine/OstrelBase.h"

namespace ostrel::soil {

/// The root of the tree that `object` belongs to.
OstrelBase& treeRoot(OstrelBase& object);

/// The object at a path from the root; an error when it is missing (no time test).
OstrelBase& required(OstrelBase& anyObject, std::string_view path);
/// The same, demanding a unit.
OstrelBase& required(OstrelBase& anyObject, std::string_view path, const char* unit);
/// Null when missing.
OstrelBase* optional(OstrelBase& anyObject, std::string_view path);
OstrelBase* optional(OstrelBase& anyObject, std::string_view path, const char* unit);

/// The value at time 0 at each node's model position (x, z, y) of the mesh frame: any per-node
/// parameter may be a field over space. Non-finite values are errors that name the object.
void readField(OstrelBase& object, const std::vector<double>& x, const std::vector<double>& y,
               const std::vector<double>& z, std::vector<double>& out);

/// An error naming `what` when a value is not finite.
void requireFinite(const std::vector<double>& values, const char* what);

}  // namespace ostrel::soil
