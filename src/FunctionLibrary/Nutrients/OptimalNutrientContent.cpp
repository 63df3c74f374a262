// The nutrient a root segment, the stem, the leaves or the shoot would hold at the optimal or
// the minimal tissue concentration: concentration times dry weight. For a root segment the
// concentration is the mean of its two ends, and root cortical aerenchyma (RCA) reduce the
// content by the mean share of aerenchyma at the two ends. The owner's name tells optimal from
// minimal and, for the shoot, the organ.

#include <string>

#include "FunctionLibrary/PlantContext.h"
#include "FunctionLibrary/TotalBase.h"
#include "engine/BaseClasses.h"
#include "engine/Database.h"
#include "tools/Messages.h"
#include "tools/ProcessState.h"

namespace ostrel {
namespace {

struct ContentMessages {
    /// The RCA message comes once per run.
    bool issueMessage = true;
};
ProcessState<ContentMessages> contentMessages;

const Name aerenchymaFormation("aerenchymaFormation");

OstrelBase& required(OstrelBase& parent, Name name) {
    return parent.getChildren().get(name, anyTime);
}

/// "optimal" or "minimal": the 7 letters after "rootSegment", with a small first letter.
std::string kindOf(const OstrelDynamic& owner) {
    const std::string& name = owner.getName();
    if (name.size() < 11) {
        msg::error("OptimalNutrientContent: the name of " + owner.getPath() +
                   " tells neither an optimal nor a minimal content; name it "
                   "rootSegmentOptimalNutrientContent or rootSegmentMinimalNutrientContent");
    }
    std::string kind = name.substr(11, 7);
    if (!kind.empty() && kind[0] == 'O') kind[0] = 'o';
    if (!kind.empty() && kind[0] == 'M') kind[0] = 'm';
    return kind;
}

OstrelBase* aerenchymaOf(OstrelDynamic& owner) {
    OstrelBase& controls = topLevel(Name("simulationControls"));
    if (OstrelBase* settings = controls.getChildren().existing(Name("aerenchyma"))) {
        bool remobilize = false;
        required(*settings, Name("remobilizeP")).get(remobilize);
        if (!remobilize) return nullptr;
    }
    OstrelBase* const found = owner.getParent(2)->getChildren().existing(aerenchymaFormation);
    if (found && contentMessages->issueMessage) {
        msg::warning("Optimal/Minimal NutrientContent: Reduction due to RCA simulated.");
        contentMessages->issueMessage = false;
    }
    return found;
}

class OptimalNutrientContent final : public TotalBaseLabeled {
public:
    explicit OptimalNutrientContent(OstrelDynamic* owner)
        : TotalBaseLabeled(owner),
          concentrationName_(kindOf(*owner) + "NutrientConcentration"),
          concentration_(required(*owner->getParent(), concentrationName_)),
          dryWeight_(required(*owner->getParent(2), Name("rootSegmentDryWeight"))),
          aerenchyma_(aerenchymaOf(*owner)) {}

    void calculate(Time t, double& out) override {
        OstrelBase* const far = getNext(t);
        OstrelBase& farConcentration = required(*far->getParent(), concentrationName_);
        const double c1 = concentration_.valueAt(t);
        const double c2 = farConcentration.valueAt(t);
        const double w = dryWeight_.valueAt(t);
        double factor = 1;
        if (aerenchyma_) {
            const double a1 = aerenchyma_->valueAt(t);
            OstrelBase* const farAerenchyma =
                far->getParent(2)->getChildren().existing(aerenchymaFormation);
            const double a2 = farAerenchyma ? farAerenchyma->valueAt(t) : 0;
            factor = 1 - (a1 + a2) / 2;
        }
        last_ = factor * w * (c1 + c2) / 2;
        out = last_;
    }

    /// An integrated owner ends each step on the content of its latest evaluation: the step's
    /// rate becomes the slope to it, and the step is rebuilt from that rate, also when the
    /// stored rate already equals the slope, as it does when the content grows evenly.
    bool postIntegrationCorrection(History<StateRate>& table) override {
        const std::size_t last = table.newestIndex();
        StateRate previous = table[last - 1];
        const double r = (last_ - previous.state.value) / (table.time(last) - table.time(last - 1));
        if (stepEndsOnSlope(table, r)) return false;
        previous.rate.value = r;
        table.set(last - 1, previous);
        StateRate newest = table[last];
        newest.rate.value = r;
        table.set(last, newest);
        return true;
    }

    std::string getName() const override { return "rootSegmentOptimalNutrientContent"; }

private:
    const Name concentrationName_;
    OstrelBase& concentration_;
    OstrelBase& dryWeight_;   // g
    OstrelBase* aerenchyma_;  // fraction, or null
    double last_ = 1;
};

class ShootOptimalNutrientContent final : public DerivativeBase {
public:
    explicit ShootOptimalNutrientContent(OstrelDynamic* owner)
        : DerivativeBase(owner),
          dryWeight_(child(*owner->getParent(2), Name(cut(*owner, 22) + "DryWeight"), Unit("g"))),
          concentration_(sibling(*owner, Name(cut(*owner, 15) + "NutrientConcentration"),
                                 owner->getUnit() / Unit("g"))) {}

    void calculate(Time t, double& out) override {
        const double c = concentration_.valueAt(t);
        const double w = dryWeight_.valueAt(t);
        out = c * w;
    }
    std::string getName() const override { return "shootOptimalNutrientContent"; }

private:
    /// The owner's name without its last n letters: "stemOptimalNutrientContent" less 22 is
    /// "stem", less 15 "stemOptimal".
    static std::string cut(const OstrelDynamic& owner, std::size_t n) {
        const std::string& name = owner.getName();
        return name.size() > n ? name.substr(0, name.size() - n) : "";
    }

    OstrelBase& dryWeight_;      // g
    OstrelBase& concentration_;  // owner's unit per g
};

class UseRootClassAndNutrientSpecificTable final : public DerivativeBase {
public:
    explicit UseRootClassAndNutrientSpecificTable(OstrelDynamic* owner) : DerivativeBase(owner) {
        msg::error(
            "UseRootClassAndNutrientSpecificTable: This function is deprecated: use instead "
            "function=\"UseParameterFromParameterSection\" for " +
            owner->getPath());
    }
    void calculate(Time, double&) override {}
    std::string getName() const override { return "useRootClassAndNutrientSpecificTable"; }
};

const AutoRegister registered{
    {"useRootClassAndNutrientSpecificTable",
     newInstantiation<UseRootClassAndNutrientSpecificTable>},
    {"rootSegmentOptimalNutrientContent", newInstantiation<OptimalNutrientContent>},
    {"stemOptimalNutrientContent", newInstantiation<ShootOptimalNutrientContent>},
    {"leafOptimalNutrientContent", newInstantiation<ShootOptimalNutrientContent>},
    {"shootOptimalNutrientContent", newInstantiation<ShootOptimalNutrientContent>},
    {"rootSegmentMinimalNutrientContent", newInstantiation<OptimalNutrientContent>},
    {"stemMinimalNutrientContent", newInstantiation<ShootOptimalNutrientContent>},
    {"leafMinimalNutrientContent", newInstantiation<ShootOptimalNutrientContent>},
    {"shootMinimalNutrientContent", newInstantiation<ShootOptimalNutrientContent>}};

}  // namespace
}  // namespace ostrel
