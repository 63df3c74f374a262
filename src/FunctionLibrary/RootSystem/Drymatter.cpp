// Dry matter of a root segment: volume times tissue density, for the whole segment, its stele
// ("rootSegmentDryWeightSteel") or its cortex ("rootSegmentDryWeightCortex"), or the whole as
// stele plus cortex. The object's name chooses; the objects sit below a root node. No unit is
// checked: cm3 and g/cm3 give g.

#include <string>

#include "FunctionLibrary/PlantContext.h"
#include "FunctionLibrary/TotalBase.h"
#include "engine/Database.h"
#include "engine/OstrelDynamic.h"
#include "tools/Messages.h"

namespace ostrel {
namespace {

/// The root class's parameter section; the plant and root type are looked up (and so must
/// exist) even where no parameter is read.
OstrelBase& sectionOf(OstrelDynamic& owner) {
    return rootParameters(rootOf(owner, RootPlace::nodeChild));
}

/// The first of a sibling and parameters that exists, or null.
OstrelBase* firstPresent(OstrelDynamic& owner, const char* sibling,
                         std::initializer_list<const char*> parameters) {
    if (OstrelBase* const found = optionalSibling(owner, sibling)) return found;
    OstrelBase& section = sectionOf(owner);
    for (const char* name : parameters) {
        if (OstrelBase* const found = section.getChildren().existing(Name(name))) return found;
    }
    return nullptr;
}

class RootDryWeight final : public TotalBase {
public:
    explicit RootDryWeight(OstrelDynamic* owner) : TotalBase(owner) {
        plantType(*owner);
        rootType(rootOf(*owner, RootPlace::nodeChild));
        const std::string& name = owner->getName();
        if (name == "rootSegmentDryWeight" &&
            optionalSibling(*owner, "rootSegmentDryWeightSteel")) {
            sum_ = true;
            volume_ = &sibling(*owner, "rootSegmentDryWeightSteel");
            density_ = optionalSibling(*owner, "rootSegmentDryWeightCortex");
        } else if (name == "rootSegmentDryWeight") {
            volume_ = &sibling(*owner, "rootSegmentVolume");
            density_ = optionalSibling(*owner, "rootSegmentSpecificWeight");
            if (!density_) density_ = &child(sectionOf(*owner), "density");
        } else if (name == "rootSegmentDryWeightSteel") {
            volume_ = &sibling(*owner, "rootSegmentVolumeSteel");
            density_ =
                firstPresent(*owner, "rootSegmentSpecificWeightSteel", {"densitySteel", "density"});
        } else if (name == "rootSegmentDryWeightCortex") {
            volume_ = &sibling(*owner, "rootSegmentVolumeCortex");
            density_ = firstPresent(*owner, "rootSegmentSpecificWeightCortex",
                                    {"densityCortex", "density"});
        } else {
            msg::error("RootDryWeight: Unknown mode for " + name);
        }
    }

    void calculate(Time t, double& out) override {
        if (!density_) {
            msg::error("RootDryWeight: " + owner_->getPath() +
                       (sum_ ? " has no sibling rootSegmentDryWeightCortex to add"
                             : " finds no specific weight beside it and no density parameter"));
        }
        const double volume = volume_->valueAt(t);
        const double density = density_->valueAt(t);
        out = sum_ ? volume + density : volume * density;
    }
    bool postIntegrationCorrection(History<StateRate>&) override {
        msg::error(
            "RootDryWeight::postIntegrationCorrection: using this as a OstrelVariable "
            "object is known to cause inaccuracies.");
    }
    std::string getName() const override { return "rootSegmentDryWeight"; }

private:
    OstrelBase* density_ = nullptr;  // g/cm3; in the sum mode the cortex's dry weight (g)
    OstrelBase* volume_ = nullptr;   // cm3; in the sum mode the stele's dry weight (g)
    bool sum_ = false;
};

/// The root class's tissue density, which must be a constant number.
class RootSegmentSpecificWeight final : public DerivativeBase {
public:
    explicit RootSegmentSpecificWeight(OstrelDynamic* owner)
        : DerivativeBase(owner), density_(child(sectionOf(*owner), "density")) {
        if (density_.getType() != "OstrelConstant<double>") {
            msg::error("RootSegmentSpecificWeight: assuming root density is constant");
        }
    }

    void calculate(Time t, double& out) override { out = density_.valueAt(t); }
    std::string getName() const override { return "rootSegmentSpecificWeight"; }

private:
    OstrelBase& density_;  // g/cm3
};

const AutoRegister registered{
    {"rootSegmentDryWeight", newInstantiation<RootDryWeight>},
    {"rootSegmentSpecificWeight", newInstantiation<RootSegmentSpecificWeight>}};

}  // namespace
}  // namespace ostrel
