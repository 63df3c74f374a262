// Connects the conversion of simulated time to dates and degree-days with the model tree.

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

const bool connected = [] {
    TimeConversion::setLookups({
        [](std::string_view path) {
            int value = 0;
            root().getChildren().getPath(path, anyTime)->get(value);
            return value;
        },
        [](std::string_view path) -> std::function<double(Time)> {
            OstrelBase* const found = root().getChildren().existingPath(path, anyTime);
            if (!found) return {};
            return [found](Time t) { return found->valueAt(t); };
        },
    });
    return true;
}();

}  // namespace
}  // namespace ostrel
