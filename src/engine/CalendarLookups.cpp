// Connects the conversion of simulated time to dates and degree-days with the model tree.

#include <string>

#include "engine/Database.h"
#include "engine/OstrelBase.h"
#include "tools/Messages.h"
#include "tools/TimeConversion.h"

namespace ostrel {
namespace {

OstrelBase& root() {
    OstrelBase* const origin = originObject();
    if (!origin) msg::error("TimeConversion: there is no model tree");
    return *origin;
}

int integerAt(std::string_view path) {
    OstrelBase* const object = root().getChildren().getPath(path, anyTime);
    if (!object) msg::error("TimeConversion: no object " + std::string(path));
    int value = 0;
    object->get(value);
    return value;
}

std::function<double(Time)> valueOf(std::string_view path) {
    OstrelBase* const object = root().getChildren().existingPath(path, anyTime);
    if (!object) return {};
    return [object](Time t) { return object->valueAt(t); };
}

// Connected before main() starts, so that every tree, however it is built, has a calendar.
const bool connected = [] {
    TimeConversion::setLookups({integerAt, valueOf});
    return true;
}();

}  // namespace

}  // namespace ostrel
