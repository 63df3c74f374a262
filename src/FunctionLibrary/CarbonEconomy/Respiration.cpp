// Maintenance respiration (g C/day): a relative rate times an organ's size. Root segments use
// their dry weight, length or volume (whole, stele "Steel" or cortex "Cortex"), reduced by root
// cortical aerenchyma or senescence; leaves their dry weight or area; stems, as kept on purpose,
// the leaves' dry weight. Root rates are read at the segment's age, leaf and stem rates at the
// simulation time.

#include <string>

#include "FunctionLibrary/PlantContext.h"
#include "engine/Database.h"
#include "engine/OstrelDynamic.h"
#include "tools/Messages.h"
#include "tools/ProcessState.h"

namespace ostrel {
namespace {

/// The notice that aerenchyma reduces respiration is given once per run.
struct RespirationNotices {
    // Stays true until the first segment that finds an aerenchyma input has reported it;
    // findReduction then clears it, so later segments stay silent.
    bool rcaDue = true;
};
ProcessState<RespirationNotices> notices;

// Works in one of two forms, fixed in the constructor. With steel_ set it only adds up the two
// parts; otherwise it multiplies rate, size, stress and reduction itself. Null pointers carry the
// choices: no relative_ means respiration 0, no stress_ or input_ means that factor is left out.
class RootSegmentRespirationRate final : public DerivativeBase {
public:
    explicit RootSegmentRespirationRate(OstrelDynamic* owner) : DerivativeBase(owner) {
        const Unit& unit = owner->unit();
        // Either unit is accepted and makes no difference later: calculate gives the same number
        // for both.
        if (!(unit == Unit("g")) && !(unit == Unit("g/day"))) {
            msg::error("RootSegmentRespirationRate: unit should be in g or g/day");
        }
        OstrelBase& root = rootOf(*owner, RootPlace::nodeChild);
        const std::string cls = rootType(root);
        OstrelBase& section = rootParameters(root);
        const std::string& name = owner->getName();
        // The label is appended to the names of the rate, size and stress objects, so it has to be
        // set before findRate and findReduction run. An owner "rootSegmentRespirationCortex" thus
        // reads "relativeRespirationCortex" and, for a rate per cm, "rootSegmentLengthCortex". An
        // empty label stands for the whole segment.
        label_ = name.find("Steel") != std::string::npos    ? "Steel"
                 : name.find("Cortex") != std::string::npos ? "Cortex"
                                                            : "";
        // Only the object with exactly this name can sum. Without a stele part it falls through to
        // the direct form, even if a cortex part exists.
        if (name == "rootSegmentRespiration") {
            steel_ = optionalSibling(*owner, "rootSegmentRespirationSteel");
            if (steel_) {
                // A missing cortex part counts 0.
                cortex_ = optionalSibling(*owner, "rootSegmentRespirationCortex");
                // Stress and reduction are not looked up here: the summing branch of calculate
                // returns before it would use them.
                return;
            }
        }
        findRate(*owner, section, cls);
        stress_ =
            optionalPlantChild(*owner, "stressFactor:impactOn:rootSegmentRespiration" + label_);
        findReduction(*owner, section);
    }

    void calculate(Time t, double& respiration) override {
        if (steel_) {
            const double steel = steel_->valueAt(t);
            const double cortex = cortex_ ? cortex_->valueAt(t) : 0;
            respiration = steel + cortex;
            return;
        }
        respiration = 0;
        // This test also guards size_, which findRate leaves null when the rate is missing.
        if (!relative_) return;
        const double size = size_->valueAt(t);
        // The size is read at simulation time but the rate at age: for a segment started on day 5,
        // t = 12 reads the rate for age 7.
        const double relative = relative_->valueAt(t - owner_->getStartTime());
        respiration = size * relative;
        if (stress_) {
            const double stress = stress_->valueAt(t);
            respiration *= stress;
        }
        if (!input_) return;
        const double x = input_->valueAt(t);
        // With a table, x is looked up to get the reduction; without one, x is the reduction
        // itself. For x = 0.3 the factor is 0.7 without a table, and 0.5 with a table that gives
        // 0.5 at 0.3.
        const double factor = table_ ? 1 - table_->valueAt(x) : 1 - x;
        if (factor > 1 || factor < 0) {
            msg::error("RootSegmentRespirationRate: " + (table_ ? table_ : input_)->getName() +
                       " not between 1-0.");
        }
        respiration *= factor;
    }
    std::string getName() const override { return "rootSegmentRespirationRate"; }

private:
    // Lets the unit of the rate choose the size it is multiplied by, so that the product is in
    // g/day: 0.02 g/cm/day times 3 cm gives 0.06 g/day.
    void findRate(OstrelDynamic& owner, OstrelBase& section, const std::string& cls) {
        relative_ = section.getChildren().existing(Name("relativeRespiration" + label_));
        if (!relative_) {
            msg::warning("RootSegmentRespirationRate: relativeRespiration parameter missing for " +
                         cls + ", setting respiration to 0 for " + owner.getName());
            return;
        }
        const Unit& unit = relative_->unit();
        const char* size = unit == Unit("g/g/day")     ? "rootSegmentDryWeight"
                           : unit == Unit("g/cm/day")  ? "rootSegmentLength"
                           : unit == Unit("g/cm3/day") ? "rootSegmentVolume"
                                                       : nullptr;
        if (!size) {
            msg::error(
                "RootRespirationRate: relativeRespiration should be in either g/g/day or "
                "in g/cm/day or in g/cm3/day");
        }
        size_ = &sibling(owner, Name(size + label_));
    }

    // Chooses the input and table behind the factor in calculate. Aerenchyma is settled first,
    // because for the cortex senescence may then replace both pointers.
    void findReduction(OstrelDynamic& owner, OstrelBase& section) {
        OstrelBase& controls = topLevel("simulationControls");
        // The reduction is on unless the controls hold an aerenchyma section that switches it off.
        bool reduce = true;
        if (OstrelBase* const aerenchyma = controls.getChildren().existing("aerenchyma")) {
            child(*aerenchyma, "reduceRespiration").get(reduce);
        }
        if (reduce) {
            input_ = optionalSibling(owner, "aerenchymaFormation", "100%");
            if (input_ && notices->rcaDue) {
                msg::warning("RootSegmentRespirationRate: Reduction due to RCA simulated.");
                notices->rcaDue = false;
            }
        }
        // Looked up even when the reduction is switched off. Without input_ the table has no
        // effect in calculate, but it still counts in the check against senescence below.
        table_ = section.getChildren().existing("reductionInRespirationDueToAerenchyma", "100%");
        if (input_) {
            if (!table_) {
                msg::warning(
                    "RootSegmentRespiration: aerenchymaFormation found in database but "
                    "'reductionInRespirationDueToAerenchyma' not found in parameter "
                    "section, assuming it 1:1.");
            }
            // Aerenchyma forms in the cortex, so the stele keeps its full rate: with input_ null,
            // calculate stops before the factor.
            if (label_ == "Steel") input_ = nullptr;
        }
        if (label_ != "Cortex") return;
        OstrelBase* const senescence =
            section.getChildren().existing("reductionInRespirationDueToCorticalSenesence", "100%");
        if (senescence && table_) {
            msg::error(
                "RootSegmentRespirationRate: Simultaneous simulation of RCA and RCS not "
                "implemented");
        }
        OstrelBase& stage = sibling(owner, "rootCorticalSenescenceStage");
        // From here x in calculate is the senescence stage, and the table turns it into a
        // reduction: 0.6 from the table leaves 40 % of the respiration.
        if (senescence) {
            input_ = &stage;
            table_ = senescence;
        }
    }

    std::string label_;
    OstrelBase* steel_ = nullptr;  // summing form: the two parts
    OstrelBase* cortex_ = nullptr;
    OstrelBase* relative_ = nullptr;  // g/g/day, g/cm/day or g/cm3/day
    OstrelBase* size_ = nullptr;      // g, cm or cm3
    OstrelBase* stress_ = nullptr;
    OstrelBase* input_ = nullptr;  // aerenchyma formation or senescence stage
    OstrelBase* table_ = nullptr;  // input -> fractional reduction
};

// Chosen at compile time, so leaves and stems become two separate classes sharing one calculate.
enum class Organ { leaves, stems };

/// Leaves: dry weight (g/g/day) or leaf area (g/cm2/day) times the relative rate. Stems: the
/// leaves' dry weight times the stems' relative rate, kept so on purpose.
template <Organ organ>
class ShootRespirationRate final : public DerivativeBase {
public:
    explicit ShootRespirationRate(OstrelDynamic* owner) : DerivativeBase(owner) {
        owner->checkUnit(Unit("g"));
        OstrelBase& section = shootParameters(*owner);
        // The stems' lookup names its one unit. The leaves' rate may come in two units, which
        // sizeOf tells apart.
        if constexpr (organ == Organ::leaves) {
            relative_ = section.getChildren().existing("relativeRespirationRateLeafs",
                                                       owner->getStartTime());
        } else {
            relative_ = section.getChildren().existing("relativeRespirationRateStems", "g/g/day");
        }
        if (!relative_) {
            msg::warning(organ == Organ::leaves
                             ? "LeafRespirationRate: relativeRespirationRateLeafs parameter "
                               "missing, setting respiration to 0."
                             : "StemRespirationRate: relativeRespirationRateStems parameter "
                               "missing, setting respiration to 0.");
        } else {
            // Must follow the lookup of relative_, whose unit sizeOf reads for leaves.
            size_ = &sizeOf(*owner);
        }
        stress_ = optionalPlantChild(*owner, organ == Organ::leaves
                                                 ? "stressFactor:impactOn:leafRespiration"
                                                 : "stressFactor:impactOn:stemRespiration");
    }

    void calculate(Time t, double& respiration) override {
        respiration = 0;
        // Without a rate size_ is null as well, so nothing below may run.
        if (!relative_) return;
        const double size = size_->valueAt(t);
        const double relative = relative_->valueAt(t);
        respiration = size * relative;
        if (stress_) {
            const double stress = stress_->valueAt(t);
            respiration *= stress;
        }
    }
    std::string getName() const override {
        return organ == Organ::leaves ? "leafRespirationRate" : "stemRespirationRate";
    }

private:
    OstrelBase& sizeOf(OstrelDynamic& owner) {
        // Stems stop at the first test, so their rate's unit is not examined here.
        if (organ == Organ::stems || relative_->unit() == Unit("g/g/day")) {
            return sibling(owner, "leafDryWeight");
        }
        if (!(relative_->unit() == Unit("g/cm2/day"))) {
            msg::error(
                "LeafRespirationRate: relativeRespirationRateLeafs should be in either "
                "g/g/day (based on shoot dryweight) or in g/cm2/day (based on shoot leaf "
                "area)");
        }
        // "LeafArea" first, as models have named it; then the shoot's usual "leafArea".
        if (OstrelBase* const capital = optionalSibling(owner, "LeafArea")) return *capital;
        return sibling(owner, "leafArea");
    }

    OstrelBase* relative_ = nullptr;  // g/g/day or g/cm2/day
    OstrelBase* size_ = nullptr;      // g or cm2
    OstrelBase* stress_ = nullptr;
};

// The names match what getName returns for each class.
const AutoRegister registered{
    {"rootSegmentRespirationRate", newInstantiation<RootSegmentRespirationRate>},
    {"leafRespirationRate", newInstantiation<ShootRespirationRate<Organ::leaves>>},
    {"stemRespirationRate", newInstantiation<ShootRespirationRate<Organ::stems>>}};

}  // namespace
}  // namespace ostrel
