// A plant's carbon income from light. The canopy intercepts f x I x (1 - exp(-k LAI)) of the
// irradiation I (Beer's law, f the PAR share of it); photosynthesis is that times a light use
// efficiency and the ground area of one plant, scaled by stress. Parameters of the shoot that
// vary are read at the plant's age; "extinctionCoefficient" and "PAR/RDD" are read once.

#include <cmath>
#include <string>

#include "FunctionLibrary/PlantContext.h"
#include "engine/Database.h"
#include "engine/OstrelDynamic.h"
#include "tools/Messages.h"

namespace ostrel {
namespace {

/// Intercepted radiation per ground area, in the irradiation's unit.
class LightInterception final : public DerivativeBase {
public:
    explicit LightInterception(OstrelDynamic* owner)
        : DerivativeBase(owner),
          irradiation_(child(child(topLevel("environment"), "atmosphere"), "irradiation")),
          leafAreaIndex_(sibling(*owner, "leafAreaIndex")),
          extinction_(shootParameter(*owner, "extinctionCoefficient").fixedValue()),
          parShare_(parShare(irradiation_)) {
        if (!(owner->unit() == irradiation_.unit())) {
            msg::error("LightInterception: units differ - light inteception in " +
                       owner->unit().name.text() + " while irradiation in " +
                       irradiation_.unit().name.text());
        }
    }

    void calculate(Time t, double& intercepted) override {
        const double irradiation = irradiation_.valueAt(t);
        const double lai = leafAreaIndex_.valueAt(t);  // cm2/cm2
        intercepted = parShare_ * irradiation * (1 - std::exp(-extinction_ * lai));
    }
    std::string getName() const override { return "lightInterception"; }

private:
    static double parShare(OstrelBase& irradiation) {
        OstrelBase* const share = irradiation.getParent()->getChildren().existing("PAR/RDD");
        return share ? share->fixedValue() : 1;
    }

    OstrelBase& irradiation_;
    OstrelBase& leafAreaIndex_;
    const double extinction_;
    const double parShare_;
};

/// The parts shared by both photosynthesis models, and the three unit checks: the efficiency's
/// carbon unit is the own object's, its energy unit the interception's, and the interception's
/// area unit that of the area per plant (g, g/MJ, MJ/cm2/day and cm2 pass).
class LintulBase : public DerivativeBase {
public:
    LintulBase(OstrelDynamic* owner, const std::string& className)
        : DerivativeBase(owner),
          plantingTime_(plantingTimeOf(*owner)),
          interception_(sibling(*owner, "lightInterception")),
          efficiency_(shootParameter(*owner, "lightUseEfficiency")),
          areaPerPlant_(shootParameter(*owner, "areaPerPlant")) {
        const Unit& efficiency = efficiency_.unit();
        const Unit& interception = interception_.unit();
        if (owner->unit().element(1) != efficiency.element(1)) {
            msg::error(className + ": CO2 units differ: photosyntesis in " +
                       owner->unit().element(1) + " while LUE in " + efficiency.element(1));
        }
        if (efficiency.element(2) != interception.element(1)) {
            msg::error(className + ": energy units differ: LUE in " + efficiency.element(2) +
                       " while lightInterception in " + interception.element(1));
        }
        const std::string area = interception.element(2);
        if (!(Unit(area) == areaPerPlant_.unit())) {
            msg::error(className + ": area units differ: areaPerPlant in " +
                       areaPerPlant_.unit().name.text() + ", while light interception in " + area);
        }
    }

protected:
    /// Efficiency x interception x area per plant, unstressed.
    double unstressed(Time t) {
        const Time age = t - plantingTime_;
        const double efficiency = efficiency_.valueAt(age);
        const double interception = interception_.valueAt(t);
        const double area = areaPerPlant_.valueAt(age);
        return efficiency * interception * area;
    }
    Time age(Time t) const { return t - plantingTime_; }

private:
    static double plantingTimeOf(OstrelDynamic& owner) {
        return child(ancestor(owner, 3), "plantingTime").fixedValue();
    }

    const double plantingTime_;  // day
    OstrelBase& interception_;
    OstrelBase& efficiency_;
    OstrelBase& areaPerPlant_;  // ground per plant
};

/// Photosynthesis x the stress response to the plant's "stressFactor" (a table from factor to
/// response), which root cortical aerenchyma may mitigate: r becomes (1 - r) m + r.
class PhotosynthesisLintul final : public LintulBase {
public:
    explicit PhotosynthesisLintul(OstrelDynamic* owner)
        : LintulBase(owner, "PhotosynthesisLintul"),
          stress_(ancestor(*owner, 3).getChildren().existing("stressFactor")) {
        if (stress_) {
            response_ = &shootParameter(*owner, "photosynthesisStressResponse");
            msg::warning("PhotosynthesisLintul: Including stress factor.");
        }
        OstrelBase& controls = topLevel("simulationControls");
        OstrelBase* const aerenchyma = controls.getChildren().existing("aerenchyma");
        if (!aerenchyma) return;
        bool include = false;
        child(*aerenchyma, "includePhotosynthesisEffects").get(include);
        if (!include) return;
        mitigation_ = optionalShootParameter(*owner, "aerenchymaPhotosynthesisMitigation");
        if (mitigation_) msg::warning("PhotosynthesisLintul: including RCA mitigation factor");
    }

    void calculate(Time t, double& rate) override {
        rate = unstressed(t);
        if (stress_) {
            const double stress = stress_->valueAt(t);
            double response = response_->valueAt(stress);
            if (mitigation_) {
                const double m = mitigation_->valueAt(age(t));
                response = (1 - response) * m + response;
            }
            rate *= response;
        }
        if (rate < 0) msg::error("PhotosynthesisLintul: photosynthesis<0");
    }
    std::string getName() const override { return "photosynthesisLintul"; }

private:
    OstrelBase* stress_;
    OstrelBase* response_ = nullptr;
    OstrelBase* mitigation_ = nullptr;
};

/// Photosynthesis x the plant's "stressFactor:impactOn:photosynthesis", when it has one.
class PhotosynthesisLintulV2 final : public LintulBase {
public:
    explicit PhotosynthesisLintulV2(OstrelDynamic* owner)
        : LintulBase(owner, "PhotosynthesisLintulV2"),
          impact_(
              ancestor(*owner, 3).getChildren().existing("stressFactor:impactOn:photosynthesis")) {
        if (!impact_) msg::warning("PhotosynthesisLintulV2: no stress impact factor found");
    }

    void calculate(Time t, double& rate) override {
        rate = unstressed(t);
        if (impact_) {
            const double impact = impact_->valueAt(t);
            rate *= impact;
        }
        if (rate < 0) msg::error("PhotosynthesisLintulV2: photosynthesis<0");
    }
    std::string getName() const override { return "photosynthesisLintulV2"; }

private:
    OstrelBase* impact_;
};

const AutoRegister registered{{"photosynthesisLintul", newInstantiation<PhotosynthesisLintul>},
                              {"photosynthesisLintulV2", newInstantiation<PhotosynthesisLintulV2>},
                              {"lightInterception", newInstantiation<LightInterception>}};

}  // namespace
}  // namespace ostrel
