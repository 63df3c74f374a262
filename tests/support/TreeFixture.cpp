/*
 * Builds a small object tree for each test and offers shorthand for adding plain objects and
 * constants to it. The fixture owns only the root; the helpers return bare pointers to objects
 * attached to the parent they are given. Process state is reset around the whole life of the tree.
 */
#include "support/TreeFixture.h"

#include "tools/ProcessState.h"

namespace ostrel {

TreeTest::TreeTest() {
    resetProcessState();
    origin_ =
        std::make_unique<OstrelConstant<Coordinate>>("origin", nullptr, Coordinate(0, 0, 0), 0);
    // The root is registered before the first child is made, so children are constructed with an
    // origin in place.
    originObject() = origin_.get();
    // The inner call returns "simulationControls", which becomes the parent of
    // "integrationParameters".
    plain(plain(origin(), "simulationControls"), "integrationParameters");
}

TreeTest::~TreeTest() {
    // Explicit, since the member's own destruction would come only after the reset below.
    origin_.reset();
    resetProcessState();
}

OstrelBase* TreeTest::plain(OstrelBase* parent, const char* name, Time start, Time end) {
    // Unlike a lookup with a default, the parent is passed on as given; a null one is not replaced
    // by the root.
    return new OstrelBase(Name(name), parent, UnitRegistry::noUnit(), start, end);
}

OstrelConstant<double>* TreeTest::number(OstrelBase* parent, std::string_view name, double value,
                                         const char* unit) {
    return new OstrelConstant<double>(Name(name), parent, value, unit, 0);
}

OstrelConstant<std::string>* TreeTest::text(OstrelBase* parent, std::string_view name,
                                            std::string value) {
    return new OstrelConstant<std::string>(Name(name), parent, value, UnitRegistry::noUnit(), 0);
}

OstrelConstant<bool>* TreeTest::flag(OstrelBase* parent, const char* name, bool value) {
    return new OstrelConstant<bool>(Name(name), parent, value, UnitRegistry::noUnit(), 0);
}

OstrelConstant<int>* TreeTest::integer(OstrelBase* parent, const char* name, int value) {
    return new OstrelConstant<int>(Name(name), parent, value, UnitRegistry::noUnit(), 0);
}

}  // namespace ostrel
