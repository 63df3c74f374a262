// Planting a field and turning each plant into a seedling.

#include <cmath>
#include <string>

#include "FunctionLibrary/PlantContext.h"
#include "FunctionLibrary/RootSystem/NewRoot.h"
#include "engine/BaseClasses.h"
#include "engine/Database.h"
#include "engine/ObjectGenerator.h"
#include "engine/OstrelConstant.h"
#include "tools/Messages.h"
#include "tools/Signals.h"
#include "tools/Text.h"

namespace ostrel {
namespace {

constexpr int maxPlants = 1000000;  // in one field

/// Half the number of spacings that fit on either side of the centre: (n - 1) / 2, truncated.
/// An even count therefore plants n - 1, not n (kept as the model files expect it).
int halfCount(int n) { return (n - 1) / 2; }

std::string corners(const Coordinate& c) {
    return convertToString(c.x) + "\t" + convertToString(c.y) + "\t" + convertToString(c.z);
}

/// The planting scheme as read, with the spacings and counts along x and z.
struct Scheme {
    std::string path;       // of the planting scheme
    double sx = 0, sz = 0;  // cm
    int nx = 1, nz = 1;
    double plantingDepth = 0;  // cm, negative below the surface
    double plantingTime = 0;   // day
    double profileDepth = 0;   // cm, negative
    std::string plantType;
};

/// A rectangular grid of plants centred in the soil box, each with "plantingTime", "plantType"
/// and "plantPosition" and the seedling generator. Runs once.
class FieldPlanting final : public ObjectGenerator {
public:
    using ObjectGenerator::ObjectGenerator;

    void initialize(Time) override {
        const Scheme scheme = readScheme();
        reconcileAreaPerPlant(scheme);
        Coordinate low, high;
        readCorners(scheme, low, high);
        plant(scheme, low, high);
        owner_->getChildren().stopUpdatefunction();
    }
    void generate(Time) override {}

private:
    static Scheme readScheme() {
        OstrelBase& environment = topLevel("environment");
        OstrelBase& planting = environment.getChildren().get(Name("plantingScheme"), anyTime);
        Database& keys = planting.getChildren();
        const Unit cm("cm");
        Scheme s;
        s.path = planting.getPath();
        double rowSpacing = 0, inRowSpacing = 0;
        keys.get(Name("rowSpacing"), cm).get(rowSpacing);
        keys.get(Name("inTheRowSpacing"), cm).get(inRowSpacing);
        keys.get(Name("plantingDepth"), cm).get(s.plantingDepth);
        keys.get(Name("plantingTime"), anyTime).get(s.plantingTime);
        keys.get(Name("plantType"), anyTime).get(s.plantType);
        int inRow = 1, rows = 1;
        if (OstrelBase* n = keys.existing(Name("numberOfPlantsInTheRow"))) n->get(inRow);
        if (OstrelBase* n = keys.existing(Name("numberOfRows"))) n->get(rows);
        if (OstrelBase* d = keys.existing(Name("profileDepth"))) d->get(s.profileDepth);
        std::string direction;
        keys.get(Name("rowDirection"), anyTime).get(direction);
        s.sx = rowSpacing, s.nx = rows, s.sz = inRowSpacing, s.nz = inRow;
        if (direction == "x") {
            s.sx = inRowSpacing, s.nx = inRow, s.sz = rowSpacing, s.nz = rows;
        } else if (direction != "z") {
            msg::warning("FieldPlanting: ignoring unknown rowDirection. Use x of z. Assuming z");
        }
        // A spacing that is not positive would plant nothing or never end the grid.
        if (!(s.sx > 0) || !(s.sz > 0)) {
            msg::error("FieldPlanting: the spacings in '" + planting.getPath() +
                       "' must be larger than 0");
        }
        return s;
    }

    static void reconcileAreaPerPlant(const Scheme& s) {
        OstrelBase& shoot = plantParameters(s.plantType, "shoot");
        const double area = s.sx * s.sz;
        OstrelBase* given = shoot.getChildren().existing(Name("areaPerPlant"));
        if (!given) {
            new OstrelConstant<double>(Name("areaPerPlant"), &shoot, area, Unit("cm2"),
                                       shoot.getStartTime());
            return;
        }
        double value = 0;
        given->get(value);
        if (std::fabs(value - area) <= 0.01) return;
        auto* constant = dynamic_cast<OstrelConstant<double>*>(given);
        if (!constant) {
            msg::error("FieldPlanting: '" + given->getPath() +
                       "' differs from the area per plant " + convertToString(area) +
                       " but is not a constant that can be adjusted");
        }
        msg::warning("FieldPlanting: adjusting area per plant from " + convertToString(value) +
                     " to " + convertToString(area));
        constant->value() = area;
    }

    static void readCorners(const Scheme& s, Coordinate& low, Coordinate& high) {
        const double qx = halfCount(s.nx) + 0.5, qz = halfCount(s.nz) + 0.5;
        const Coordinate defaultLow(-qx * s.sx, s.profileDepth, -qz * s.sz);
        const Coordinate defaultHigh(qx * s.sx, 0, qz * s.sz);
        OstrelBase& environment = topLevel("environment");
        OstrelBase& dimensions = environment.getChildren().get(Name("dimensions"), anyTime);
        low = corner(dimensions, "minCorner", defaultLow, "FieldPlanting: setting minCorner to ");
        high = corner(dimensions, "maxCorner", defaultHigh, "FieldPlanting: setting maxCorner to ");
    }

    static Coordinate corner(OstrelBase& dimensions, const char* name, const Coordinate& fallback,
                             const char* warning) {
        if (OstrelBase* given = dimensions.getChildren().existing(Name(name), centimetres())) {
            Coordinate value;
            given->get(value);
            return value;
        }
        msg::warning(warning + corners(fallback));
        auto* created =
            new OstrelConstant<Coordinate>(Name(name), &dimensions, dimensions.getStartTime(), 0);
        created->value() = fallback;
        return fallback;
    }

    void plant(const Scheme& s, const Coordinate& low, const Coordinate& high) {
        const Coordinate c((low.x + high.x) / 2, (low.y + high.y) / 2, (low.z + high.z) / 2);
        if (std::fmod(high.x - low.x, s.sx) > 0.001 || std::fmod(high.z - low.z, s.sz) > 0.1) {
            msg::warning("FieldPlanting: soil dimensions are not a multiple of the plant spacing.");
        }
        const double hx = std::floor((high.x - c.x) / s.sx) * s.sx;
        const double hz = std::floor((high.z - c.z) / s.sz) * s.sz;
        // A spacing of 1e-300 cm would never end the grid, or fill the memory first.
        const double plants = (2 * hx / s.sx + 1) * (2 * hz / s.sz + 1);
        if (!(plants <= maxPlants)) {
            msg::error("FieldPlanting: the spacings in '" + s.path + "' put more than " +
                       convertToString(maxPlants) + " plants in the soil box");
        }
        int i = 0;
        for (double x = c.x - hx; x < c.x + hx + 0.5 * s.sx; x += s.sx) {
            ++i;
            int j = 0;
            for (double z = c.z - hz; z < c.z + hz + 0.5 * s.sz; z += s.sz) {
                ++j;
                createPlant(s, i, j, Coordinate(x, s.plantingDepth, z));
                pollSignals();  // a field of a million plants takes a while to plant
            }
        }
    }

    void createPlant(const Scheme& s, int i, int j, const Coordinate& position) {
        const std::string name = s.plantType + "_" + convertToString(i) + "_" + convertToString(j);
        const Time t = s.plantingTime;
        auto* plantObject = new OstrelBase(Name(name), owner_, UnitRegistry::noUnit(), t);
        plantObject->getChildren().setFunctionPointer("seedling");
        new OstrelConstant<double>(Name("plantingTime"), plantObject, t, Unit("day"), t);
        new OstrelConstant<std::string>(Name("plantType"), plantObject, s.plantType,
                                        UnitRegistry::noUnit(), t);
        auto* seed = new OstrelConstant<Coordinate>(Name("plantPosition"), plantObject, t, 0);
        seed->value() = position;
    }
};

/// Builds a plant's organs from the top-level templates: "shoot", "hypocotyl" and
/// "primaryRoot" below "plantPosition", the roots with their branch containers. Runs once.
class Seedling final : public ObjectGenerator {
public:
    using ObjectGenerator::ObjectGenerator;

    void generate(Time t) override {
        Database& own = owner_->getChildren();
        const std::string type = own.get(Name("plantType"), anyTime).textAt(t);
        Time planted = owner_->getStartTime();
        if (OstrelBase* given = own.existing(Name("plantingTime"))) planted = given->valueAt(t);
        owner_->copyAttributes(planted, topLevel("plantTemplate"));
        OstrelBase& seed = own.get(Name("plantPosition"), anyTime);
        // The organs stand relative to the seed. An object without a position of its own would
        // hand them on to the nearest position above it, and the plant would grow elsewhere
        // without a word: asking for the seed's position refuses it.
        seed.positionAt(planted);
        if (OstrelBase* shootTemplate = optionalTopLevel("shootTemplate")) {
            auto* shoot = new OstrelConstant<Coordinate>(Name("shoot"), &seed, planted, 0);
            shoot->copyAttributes(planted, *shootTemplate);
        }
        if (OstrelBase* hypocotylTemplate = optionalTopLevel("hypocotylTemplate")) {
            createRoot("hypocotyl", seed, Coordinate(), planted, type, "hypocotyl",
                       *hypocotylTemplate, BranchContainers::always,
                       GeneratorChoice::entryMayChoose);
        }
        if (OstrelBase* rootTemplate = optionalTopLevel("siblingRootTemplate")) {
            // The branch list is asked at the seedling's own time, not at the planting time.
            createRoot("primaryRoot", seed, Coordinate(), planted, type, "primaryRoot",
                       *rootTemplate, BranchContainers::whenAnyEntryAlive,
                       GeneratorChoice::rootBranchesOnly, t);
        }
        own.stopUpdatefunction();
    }
};

const AutoRegister registered{{"fieldPlanting", newInstantiation<FieldPlanting>},
                              {"seedling", newInstantiation<Seedling>}};

}  // namespace
}  // namespace ostrel
