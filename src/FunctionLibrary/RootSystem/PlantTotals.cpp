// The total of one quantity over the organs of a plant. The owner's name says which organs and
// which quantity: plantX adds the root systems and the shoot's leaves and stems, shootX the leaves
// and stems, rootX the root systems; the root systems' objects are "rootSystemX" (and the
// optional "rootSystemSecondaryX"), the shoot's "leafX" and "stemX".

#include <array>
#include <string>

#include "FunctionLibrary/PlantContext.h"
#include "engine/BaseClasses.h"
#include "engine/Database.h"
#include "engine/OstrelDynamic.h"
#include "tools/Messages.h"

namespace ostrel {
namespace {

// Adds up one quantity over a plant's organs, with the lookup done once and the summing done on
// every request. The constructor works out how far above the owner the plant is, splits the
// owner's name into a prefix and a suffix, and stores pointers to the organs' objects in a fixed
// array of slots. It ends by giving the owner a starting value if the parameters hold one. After
// that calculate only walks the array, so an object that appears under an organ later is not
// picked up.
const Name plantingTime("plantingTime");
const Name plantPosition("plantPosition");
const Name primaryRoot("primaryRoot");
const Name hypocotyl("hypocotyl");
const Name shoot("shoot");

class PlantTotal final : public DerivativeBase {
public:
    explicit PlantTotal(OstrelDynamic* owner)
        : DerivativeBase(owner),
          level_(levelOf(*owner)),
          plant_(*owner->getParent(level_)),
          label_(owner->getParent()->name()) {
        const std::string& name = owner->getName();
        std::size_t prefix = 0;
        // Comparing from position 0 is valid for names shorter than the prefix too: they just
        // compare unequal.
        if (name.compare(0, 5, "plant") == 0) {
            roots_ = leavesAndStems_ = true;
            prefix = 5;
        } else if (name.compare(0, 5, "shoot") == 0) {
            leavesAndStems_ = true;
            prefix = 5;
        } else if (name.compare(0, 4, "root") == 0) {
            roots_ = true;
            prefix = 4;
        } else {
            msg::error("PlantTotal: name should start with plant/shoot/root for " + name);
        }
        // For an owner "plantNitrate" the prefix is 5 and the suffix "Nitrate", which leads to
        // "rootSystemNitrate", "leafNitrate" and "stemNitrate".
        const std::string suffix = name.substr(prefix);
        OstrelBase& organs = plant_.getChildren().get(plantPosition, anyTime);
        if (roots_) findRootSystems(organs, suffix);
        if (leavesAndStems_) findLeafAndStem(organs, suffix);
        // An owner of type OstrelVariable gets the sum of the organs' rates, an owner of another
        // type the sum of their values.
        rates_ = owner->getType() == "OstrelVariable";
        setInitialValue(suffix);
    }

    void calculate(Time t, double& total) override {
        total = 0;
        for (OstrelBase* object : objects_) {
            // A null slot is an organ group the owner's name leaves out, or an optional object
            // that was not found; it adds nothing.
            if (object) total += rates_ ? object->rateAt(t) : object->valueAt(t);
        }
    }
    std::string getName() const override { return "plantTotal"; }

private:
    // The plant is recognised by its "plantingTime" child. If the grandparent has one, the owner
    // sits in a labelled container below the plant (2); otherwise the direct parent is taken as
    // the plant (1).
    static unsigned levelOf(const OstrelDynamic& owner) {
        OstrelBase* const grandparent = owner.getParent(2);
        return grandparent && grandparent->getChildren().existing(plantingTime) ? 2 : 1;
    }

    /// The organ, or at level 2 its child named by the label.
    OstrelBase& holder(OstrelBase& organs, Name organ) const {
        // At level 2 with the label "nitrate", the shoot's holder is "plantPosition" / "shoot" /
        // "nitrate".
        OstrelBase& found = organs.getChildren().get(organ, anyTime);
        return level_ == 2 ? found.getChildren().get(label_, anyTime) : found;
    }
    OstrelBase* required(OstrelBase& holder, const std::string& name) const {
        return &holder.getChildren().get(Name(name), owner_->unit());
    }
    // Gives null when the holder has no such child, which calculate allows for.
    OstrelBase* optional(OstrelBase& holder, const std::string& name) const {
        return holder.getChildren().existing(Name(name), owner_->unit());
    }

    void findRootSystems(OstrelBase& organs, const std::string& suffix) {
        const std::string system = "rootSystem" + suffix;
        const std::string secondary = "rootSystemSecondary" + suffix;
        OstrelBase& primary = holder(organs, primaryRoot);
        objects_[primarySystem] = required(primary, system);
        // Secondary root systems are looked up only for totals directly below the plant; at level
        // 2 their slots stay null.
        if (level_ == 1) objects_[primarySecondary] = optional(primary, secondary);
        OstrelBase& hypo = holder(organs, hypocotyl);
        objects_[hypocotylSystem] = required(hypo, system);
        if (level_ == 1) objects_[hypocotylSecondary] = optional(hypo, secondary);
        OstrelBase& shootHolder = holder(organs, shoot);
        // Only the root system object on the shoot may be absent; the holder itself is still
        // fetched as a required child.
        objects_[shootSystem] = optional(shootHolder, system);
        if (level_ == 1) objects_[shootSecondary] = optional(shootHolder, secondary);
    }

    void findLeafAndStem(OstrelBase& organs, const std::string& suffix) {
        OstrelBase& shootHolder = holder(organs, shoot);
        objects_[leaf] = required(shootHolder, "leaf" + suffix);
        objects_[stem] = required(shootHolder, "stem" + suffix);
    }

    /// From the plant type's "resources": "initialX", when given.
    void setInitialValue(const std::string& suffix) {
        const std::string type =
            plant_.getChildren().get(Name("plantType"), anyTime).textAt(anyTime);
        OstrelBase* section = &plantParameters(type, "resources");
        // A labelled subsection takes precedence; without one, the entry is read from "resources"
        // itself.
        if (level_ == 2) {
            if (OstrelBase* const labelled = section->getChildren().existing(label_)) {
                section = labelled;
            }
        }
        OstrelBase* const initial = section->getChildren().existing(Name("initial" + suffix));
        if (!initial) return;
        msg::warning(
            "PlantTotal: Using initial value for " + owner_->getName() + " from parameter section",
            1);
        // Read at the owner's start time, so a parameter that varies with time gives its value at
        // that moment.
        const double value = initial->valueAt(owner_->getStartTime());
        owner_->setInitialValue(State(value, false));
    }

    // The order in which the total adds them.
    enum Slot {
        primarySystem,
        hypocotylSystem,
        shootSystem,
        primarySecondary,
        hypocotylSecondary,
        shootSecondary,
        leaf,
        stem,
        slots
    };

    // Must stay declared before plant_, whose initializer uses it: members are initialized in
    // declaration order.
    const unsigned level_;
    OstrelBase& plant_;
    // The name of the owner's direct parent, used only at level 2.
    const Name label_;
    bool roots_ = false;
    bool leavesAndStems_ = false;
    bool rates_ = false;
    std::array<OstrelBase*, slots> objects_{};
};

// Each of these names makes the same class; the owner's name and type, not the registered name,
// decide what is added.
const AutoRegister registered{{"plantTotal", newInstantiation<PlantTotal>},
                              {"plantTotalForNutrients", newInstantiation<PlantTotal>},
                              {"plantTotalRootFraction", newInstantiation<PlantTotal>},
                              {"plantTotalShootFraction", newInstantiation<PlantTotal>},
                              {"plantTotalRates", newInstantiation<PlantTotal>},
                              {"plantTotalRatesRootFraction", newInstantiation<PlantTotal>},
                              {"plantTotalRatesShootFraction", newInstantiation<PlantTotal>}};

}  // namespace
}  // namespace ostrel
