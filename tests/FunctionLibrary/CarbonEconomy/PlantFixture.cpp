/*
 * Builds the small tree that the carbon tests share and creates the inputs, derivatives and
 * variables that tests hang into it. Each object registers below the parent it is given and starts
 * at time 0, so its age equals the simulation time.
 */
#include "FunctionLibrary/CarbonEconomy/PlantFixture.h"

#include "engine/Database.h"
#include "engine/OstrelConstant.h"

namespace ostrel::carbon {

void PlantTest::buildPlant() {
    // Removing these three sections takes along what tests added below them, so pointers and
    // references from an earlier build must not be used afterwards. "environment" is only removed
    // here; a test that needs it creates it again.
    for (const char* name : {"rootTypeParameters", "plants", "environment"}) {
        delete origin()->getChildren().existing(name);
    }
    beanParameters_ = plain(plain(origin(), "rootTypeParameters"), "bean");
    resources_ = plain(beanParameters_, "resources");
    shootParameters_ = plain(beanParameters_, "shoot");
    plants_ = plain(origin(), "plants");
    plant_ = plain(plants_, "bean_1");
    text(plant_, "plantType", "bean");
    number(plant_, "plantingTime", 0, "day");
    auto* position = new OstrelConstant<Coordinate>(Name("plantPosition"), plant_, 0, 0);
    shoot_ = plain(position, "shoot");
}

Given& PlantTest::given(OstrelBase* parent, std::string_view name, const char* unit, double value,
                        double rate) {
    return *new Given(Name(name), parent, Unit(unit), value, rate);
}

OstrelDerivative<double>& PlantTest::derivative(OstrelBase* parent, std::string_view name,
                                                const char* function, const char* unit) {
    return *new OstrelDerivative<double>(Name(name), parent, function, Unit(unit), 0);
}

OstrelVariable& PlantTest::variable(OstrelBase* parent, std::string_view name, const char* function,
                                    const char* unit, const char* method) {
    return *new OstrelVariable(Name(name), parent, function, method, Unit(unit), 0);
}

}  // namespace ostrel::carbon
