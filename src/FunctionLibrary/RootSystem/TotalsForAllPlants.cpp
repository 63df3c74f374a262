// The sum, or the mean, of one shoot quantity over all plants planted so far.

#include <cctype>
#include <string>
#include <vector>

#include "engine/BaseClasses.h"
#include "engine/Database.h"
#include "engine/OstrelDynamic.h"
#include "tools/Messages.h"

namespace ostrel {
namespace {

const Name plantingTime("plantingTime");
const Name plantPosition("plantPosition");
const Name shoot("shoot");

/// Sits beside the plants. Each child of its parent that has a "plantingTime" no later than t is
/// a plant, and adds its "plantPosition" / "shoot" / quantity. A quantity named meanX (the
/// owner's name, or its child "name") averages X; an owner that is a variable adds rates.
class SumOverPlantsShoot final : public DerivativeBase {
public:
    explicit SumOverPlantsShoot(OstrelDynamic* owner)
        : DerivativeBase(owner),
          quantity_(quantityName(*owner, mean_)),
          rates_(owner->getType() == "OstrelVariable") {}

    void calculate(Time t, double& out) override {
        double sum = 0;
        int count = 0;
        owner_->getParent()->getChildren().getAll(candidates_, t);
        // Reads may come back here; walk a copy.
        const std::vector<OstrelBase*> candidates = candidates_;
        for (OstrelBase* candidate : candidates) {
            OstrelBase* const planted = candidate->getChildren().existing(plantingTime);
            if (!planted) continue;
            const double when = planted->valueAt(t);
            if (when > t) continue;
            OstrelBase& position = candidate->getChildren().get(plantPosition, t);
            OstrelBase& organ = position.getChildren().get(shoot, t);
            OstrelBase& object = organ.getChildren().get(quantity_, t);
            if (!(object.unit() == owner_->unit())) {
                msg::error("SumOverPlantShoot: Unit checking failed for '" + owner_->getName() +
                           "' with unit " + owner_->unit().name.text() + " while plant '" +
                           candidate->getName() + "' has unit " + object.unit().name.text());
            }
            sum += rates_ ? object.rateAt(t) : object.valueAt(t);
            ++count;
        }
        // The mean over no plants is 0, not 0/0: a NaN would spoil whatever integrates it.
        out = mean_ && count > 0 ? sum / count : sum;
    }
    std::string getName() const override { return "sumOverAllPlantShoots"; }

private:
    static Name quantityName(OstrelDynamic& owner, bool& mean) {
        std::string name = owner.getName();
        if (OstrelBase* const given = owner.getChildren().existing(Name("name"))) given->get(name);
        mean = name.compare(0, 4, "mean") == 0;
        if (mean) {
            name.erase(0, 4);
            if (!name.empty()) {
                name[0] = static_cast<char>(std::tolower(static_cast<unsigned char>(name[0])));
            }
        }
        return Name(name);
    }

    bool mean_ = false;
    const Name quantity_;
    const bool rates_;
    std::vector<OstrelBase*> candidates_;
};

const AutoRegister registered{{"sumOverAllPlantShoots", newInstantiation<SumOverPlantsShoot>},
                              {"meanOverAllPlantShoots", newInstantiation<SumOverPlantsShoot>}};

}  // namespace
}  // namespace ostrel
