// The mass fraction of carbon in a plant's dry matter: the one number that turns grams of dry
// weight into grams of carbon, shared by every carbon function of the plant.

#include <string>

#include "FunctionLibrary/PlantContext.h"
#include "engine/Database.h"
#include "engine/OstrelDynamic.h"
#include "tools/Messages.h"

namespace ostrel {
namespace {

/// Carbon per dry weight when the plant type does not say (g C / g dry weight).
constexpr double defaultCarbonRatio = 0.42;

/// "carbonToDryWeightRatio" below the plant: the resources' "CtoDryWeightRatio", fixed when the
/// object is first asked; 0.42 when the parameter is missing.
class CinDryWeight final : public DerivativeBase {
public:
    explicit CinDryWeight(OstrelDynamic* owner) : DerivativeBase(owner) {
        owner->checkUnit(Unit("100%"));
        OstrelBase& plantObject = ancestor(*owner, 1);
        const std::string type = typeOfPlant(plantObject);
        OstrelBase& resources = plantParameters(type, "resources");
        OstrelBase* const given = resources.getChildren().existing("CtoDryWeightRatio", "100%");
        if (given) {
            given->get(ratio_);
        } else {
            msg::warning(
                "CinDryWeight: CtoDryWeightRatio parameter not found in the resource "
                "section of plant " +
                    type + ". Using default of 0.42.",
                1);
        }
    }

    void calculate(Time, double& ratio) override { ratio = ratio_; }
    std::string getName() const override { return "carbonToDryWeightRatio"; }

private:
    double ratio_ = defaultCarbonRatio;  // g C / g dry weight
};

const AutoRegister registered{{"carbonToDryWeightRatio", newInstantiation<CinDryWeight>}};

}  // namespace
}  // namespace ostrel
