/*
 * Registers the test functions and a generator that does nothing under their reader names, through
 * two static objects built before the tests run; Twice is reachable by two names.
 */
#include "import/TestFunctions.h"

#include "engine/ObjectGenerator.h"

namespace ostrel::testfunctions {
namespace {

/// Makes nothing.
class Idle final : public ObjectGenerator {
public:
    using ObjectGenerator::ObjectGenerator;
    void generate(Time) override {}
};

const AutoRegister functions{{"reader.two", newInstantiation<Two>},
                             {"reader.twice", newInstantiation<Twice>},
                             {"reader.double", newInstantiation<Twice>}};
const AutoRegister generators{{"reader.idle", newInstantiation<Idle>}};

}  // namespace
}  // namespace ostrel::testfunctions
