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

// Made once: a dry weight is made for every new node.
const Name dryWeightName("rootSegmentDryWeight");
const Name steelName("rootSegmentDryWeightSteel");
const Name cortexName("rootSegmentDryWeightCortex");
const Name volumeName("rootSegmentVolume");
const Name volumeSteelName("rootSegmentVolumeSteel");
const Name volumeCortexName("rootSegmentVolumeCortex");
const Name specificWeightName("rootSegmentSpecificWeight");
const Name specificWeightSteelName("rootSegmentSpecificWeightSteel");
const Name specificWeightCortexName("rootSegmentSpecificWeightCortex");
const Name densityName("density");
const Name densitySteelName("densitySteel");
const Name densityCortexName("densityCortex");

/// The root class's parameter section; the plant and root type are looked up (and so must
/// exist) even where no parameter is read.
OstrelBase& sectionOf(OstrelDynamic& owner) {
    return rootParameters(rootOf(owner, RootPlace::nodeChild));
}

/// The first of a sibling and parameters that exists, or null.
OstrelBase* firstPresent(OstrelDynamic& owner, Name sibling,
                         std::initializer_list<Name> parameters) {
    if (OstrelBase* const found = optionalSibling(owner, sibling)) return found;
    OstrelBase& section = sectionOf(owner);
    for (const Name name : parameters) {
        if (OstrelBase* const found = section.getChildren().existing(name)) return found;
    }
    return nullptr;
}

class RootDryWeight final : public TotalBase {
public:
    explicit RootDryWeight(OstrelDynamic* owner) : TotalBase(owner) {
        plantType(*owner);
        rootType(rootOf(*owner, RootPlace::nodeChild));
        const Name name = owner->name();
        if (name == dryWeightName && optionalSibling(*owner, steelName)) {
            volume_ = &sibling(*owner, steelName);
            density_ = optionalSibling(*owner, cortexName);
        } else if (name == dryWeightName) {
            volume_ = &sibling(*owner, volumeName);
            density_ = optionalSibling(*owner, specificWeightName);
            if (!density_) density_ = &child(sectionOf(*owner), densityName);
        } else if (name == steelName) {
            volume_ = &sibling(*owner, volumeSteelName);
            density_ =
                firstPresent(*owner, specificWeightSteelName, {densitySteelName, densityName});
        } else if (name == cortexName) {
            volume_ = &sibling(*owner, volumeCortexName);
            density_ =
                firstPresent(*owner, specificWeightCortexName, {densityCortexName, densityName});
        } else {
            msg::error("RootDryWeight: Unknown mode for " + name.text());
        }
    }

    void calculate(Time t, double& out) override {
        if (!density_) {
            msg::error("RootDryWeight: " + owner_->getPath() +
                       (sums() ? " has no sibling rootSegmentDryWeightCortex to add"
                               : " finds no specific weight beside it and no density parameter"));
        }
        const double volume = volume_->valueAt(t);
        const double density = density_->valueAt(t);
        out = sums() ? volume + density : volume * density;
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

    /// The sum mode adds the stele's dry weight to the cortex's; it is told by the object read as
    /// the volume, which is the stele's dry weight only there. (No flag: it would take a word of
    /// every node's dry weight.)
    bool sums() const { return volume_->name() == steelName; }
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
