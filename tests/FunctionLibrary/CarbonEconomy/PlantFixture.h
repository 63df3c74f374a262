#pragma once

#include <string_view>

#include "engine/Database.h"
#include "engine/OstrelDerivative.h"
#include "engine/OstrelVariable.h"
#include "support/TreeFixture.h"

namespace ostrel::carbon {

/// An input whose value and rate the test sets.
class Given final : public OstrelBase {
public:
    Given(Name name, OstrelBase* parent, const Unit& unit, double initialValue, double initialRate)
        : OstrelBase(name, parent, unit, 0), value(initialValue), rate(initialRate) {}

    std::string getType() const override { return "Given"; }
    using OstrelBase::get;
    using OstrelBase::getRate;
    void get(Time, double& out) override { out = value; }
    void getRate(Time, double& out) override { out = rate; }

    double value;
    double rate;
};

/// One bean plant, "/plants/bean_1", with its shoot and the parameter sections of its type:
/// "/rootTypeParameters/bean/resources" and ".../shoot".
class PlantTest : public TreeTest {
protected:
    PlantTest() { buildPlant(); }

    /// Builds the plant and its parameters afresh, after removing any built before.
    void buildPlant();

    /// An input below `parent`; with a value only, its rate is 0.
    static Given& given(OstrelBase* parent, std::string_view name, const char* unit, double value,
                        double rate = 0);
    static OstrelDerivative<double>& derivative(OstrelBase* parent, std::string_view name,
                                                const char* function, const char* unit);
    static OstrelVariable& variable(OstrelBase* parent, std::string_view name, const char* function,
                                    const char* unit, const char* method = "ForwardEuler");

    /// The model function of an object, made now.
    static DerivativeBase& functionOf(OstrelDynamic& object) { return object.rateCalculator(); }

    OstrelBase* plants_ = nullptr;
    OstrelBase* plant_ = nullptr;
    OstrelBase* shoot_ = nullptr;
    OstrelBase* resources_ = nullptr;
    OstrelBase* shootParameters_ = nullptr;
    OstrelBase* beanParameters_ = nullptr;
};

}  // namespace ostrel::carbon
