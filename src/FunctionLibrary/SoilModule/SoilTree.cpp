/*
 * Finds soil parameters by their path from the tree's root, starting at whichever object is at
 * hand, and turns them into checked values per node. Each lookup climbs to the root, makes the
 * path absolute and hands it to the root's children. The required forms return a reference and the
 * optional ones a pointer that must be tested.
 */
#include "FunctionLibrary/SoilModule/SoilTree.h"

#include <cmath>

#include "engine/Database.h"
#include "tools/Messages.h"
#include "tools/Units.h"

namespace ostrel::soil {

OstrelBase& treeRoot(OstrelBase& object) {
    OstrelBase* o = &object;
    while (o->getParent()) o = o->getParent();
    return *o;
}

// Accepts both spellings: "environment/soil" becomes "/environment/soil", and a path that starts
// with a slash is kept as it is.
static std::string rooted(std::string_view path) {
    std::string text;
    text.reserve(path.size() + 1);
    if (!path.starts_with('/')) text.push_back('/');
    text.append(path);
    return text;
}

OstrelBase& required(OstrelBase& anyObject, std::string_view path) {
    return *treeRoot(anyObject).getChildren().getPath(rooted(path), -1);
}
OstrelBase& required(OstrelBase& anyObject, std::string_view path, const char* unit) {
    return *treeRoot(anyObject).getChildren().getPath(rooted(path), Unit(unit));
}
OstrelBase* optional(OstrelBase& anyObject, std::string_view path) {
    return treeRoot(anyObject).getChildren().existingPath(rooted(path), -1);
}
OstrelBase* optional(OstrelBase& anyObject, std::string_view path, const char* unit) {
    return treeRoot(anyObject).getChildren().existingPath(rooted(path), Unit(unit));
}

void readField(OstrelBase& object, const std::vector<double>& x, const std::vector<double>& y,
               const std::vector<double>& z, std::vector<double>& out) {
    // The length of x sets the number of nodes; y and z must be at least as long.
    out.resize(x.size());
    for (std::size_t n = 0; n < x.size(); ++n) {
        double v = 0;
        // The vertical moves back to second place: mesh node (3, 5, -20) is read at model position
        // (3, -20, 5).
        object.get(0, Coordinate(x[n], z[n], y[n], false), v);
        if (!std::isfinite(v))
            msg::error("Soil: '" + object.getPath() + "' is not a finite number at a soil node");
        out[n] = v;
    }
}

void requireFinite(const std::vector<double>& values, const char* what) {
    for (double v : values)
        if (!std::isfinite(v))
            msg::error(std::string("Soil: ") + what + " became a value that is not a number");
}

}  // namespace ostrel::soil
