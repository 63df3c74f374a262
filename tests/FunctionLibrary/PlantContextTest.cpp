#include "FunctionLibrary/PlantContext.h"

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <string>

#include "engine/BaseClasses.h"
#include "engine/Database.h"
#include "engine/ObjectGenerator.h"
#include "engine/OstrelConstant.h"
#include "support/Expect.h"
#include "support/TreeFixture.h"

namespace ostrel {
namespace {

/// A maize plant with a primary root, one lateral with a node, and parameters for both classes.
class PlantContextTest : public TreeTest {
protected:
    PlantContextTest() {
        OstrelBase* params = plain("rootTypeParameters", origin());
        OstrelBase* maize = plain("maize", params);
        plain("growthRate", plain("primaryRoot", maize), "cm/day");
        plain("growthRate", plain("lateral", maize), "cm/day");
        plain("extinctionCoefficient", plain("shoot", maize));

        OstrelBase* plantObject = plain("maize_1_1", origin());
        text("plantType", plantObject, "maize");
        auto* seed = new OstrelConstant<Coordinate>(Name("plantPosition"), plantObject, 0, 0);
        primary_ = root("primaryRoot", seed, "primaryRoot");
        OstrelBase* branch = plain("lateral", &primary_->getChildren().get(Name("branches"), -1));
        lateral_ = root("lateral_1", branch, "lateral");
        OstrelBase* node =
            plain("dataPoint00000", &lateral_->getChildren().get(Name("dataPoints"), -1));
        segmentObject_ = plain("rootSegmentLength", node);
        labelled_ = plain("rootSegmentUptake", plain("nitrate", node));
        tipChild_ =
            plain("rootLongitudinalGrowth", &lateral_->getChildren().get(Name("growthpoint"), -1));
        branch_ = branch;
    }

    static OstrelBase* plain(const char* name, OstrelBase* parent, const char* unit = "noUnit") {
        return new OstrelBase(Name(name), parent, Unit(unit), 0);
    }
    static void text(const char* name, OstrelBase* parent, const char* value) {
        new OstrelConstant<std::string>(Name(name), parent, std::string(value),
                                        UnitRegistry::noUnit(), 0);
    }
    static OstrelBase* root(const char* name, OstrelBase* parent, const char* type) {
        auto* r = new OstrelConstant<Coordinate>(Name(name), parent, 0, 0);
        text("rootType", r, type);
        plain("growthpoint", r);
        plain("dataPoints", r);
        plain("branches", r);
        return r;
    }

    OstrelBase* primary_ = nullptr;
    OstrelBase* lateral_ = nullptr;
    OstrelBase* branch_ = nullptr;
    OstrelBase* segmentObject_ = nullptr;
    OstrelBase* labelled_ = nullptr;
    OstrelBase* tipChild_ = nullptr;
};

TEST_F(PlantContextTest, EveryPlaceOfARootLeadsToItsRootAndPlant) {
    EXPECT_EQ(&rootOf(*segmentObject_, RootPlace::nodeChild), lateral_);
    EXPECT_EQ(&rootOf(*labelled_, RootPlace::labelledNodeChild), lateral_);
    EXPECT_EQ(&rootOf(*tipChild_, RootPlace::tipChild), lateral_);
    EXPECT_EQ(&rootOf(*branch_, RootPlace::branch), primary_);
    OstrelBase* plantObject = origin()->getChildren().existing(Name("maize_1_1"));
    for (OstrelBase* o : {segmentObject_, labelled_, tipChild_, branch_, primary_}) {
        EXPECT_EQ(findPlant(*o), plantObject) << o->getPath();
        EXPECT_EQ(plantType(*o), "maize") << o->getPath();
    }
}

TEST_F(PlantContextTest, ALateralReadsItsOwnClassParameters) {
    OstrelBase& root = rootOf(*segmentObject_, RootPlace::nodeChild);
    EXPECT_EQ(rootType(root), "lateral");
    EXPECT_EQ(rootParameter(root, "growthRate", Unit("cm/day")).getPath(),
              "/origin/rootTypeParameters/maize/lateral/growthRate");
    EXPECT_EQ(optionalRootParameter(root, "branchList"), nullptr);
    EXPECT_EQ(shootParameter(*segmentObject_, "extinctionCoefficient").getPath(),
              "/origin/rootTypeParameters/maize/shoot/extinctionCoefficient");
    EXPECT_ERROR(rootParameter(root, "growthRate", Unit("cm")), "Unit::check");
    EXPECT_ERROR(optionalRootParameter(root, "growthRate", Unit("cm")), "Unit::check");
}

TEST_F(PlantContextTest, AnObjectOutsideAPlantHasNoPlantType) {
    OstrelBase* loose = plain("loose", origin());
    EXPECT_EQ(findPlant(*loose), nullptr);
    EXPECT_EQ(plantType(*loose), "");
    EXPECT_EQ(optionalPlantChild(*loose, "stressFactor"), nullptr);
    EXPECT_ERROR(plant(*loose), "'/origin/loose' belongs to no plant");
    EXPECT_ERROR(shootParameters(*loose), "Object '' requested");
}

TEST_F(PlantContextTest, SiblingsAreChildrenOfTheParent) {
    EXPECT_EQ(&sibling(*segmentObject_, "nitrate"), labelled_->getParent());
    EXPECT_EQ(optionalSibling(*segmentObject_, "rootSegmentVolume"), nullptr);
    EXPECT_ERROR(sibling(*segmentObject_, "rootSegmentVolume"), "not listed");
}

// Model functions keep the sections they found while no object has left its place in the tree.
// Each way of leaving (renamed, moved, deleted) must make the next lookup find the section that
// is there now; a spacer takes the freed storage first, so a kept pointer to the deleted section
// would not point at the new one by chance.
TEST_F(PlantContextTest, AReplacedSectionIsFoundAnew) {
    OstrelBase& maize = origin()
                            ->getChildren()
                            .get(Name("rootTypeParameters"), -1)
                            .getChildren()
                            .get(Name("maize"), -1);
    const std::pair<const char*, std::function<void(OstrelBase&)>> removals[] = {
        {"renamed", [](OstrelBase& section) { section.setName(Name("formerLateral")); }},
        {"moved", [this](OstrelBase& section) { section.changeParent(origin()); }},
        {"deleted", [](OstrelBase& section) { delete &section; }},
    };
    for (const auto& [how, remove] : removals) {
        OstrelBase& before = rootParameters(*lateral_);
        EXPECT_EQ(before.getPath(), "/origin/rootTypeParameters/maize/lateral") << how;
        remove(before);
        plain("spacer", origin());
        OstrelBase* fresh = plain("lateral", &maize);
        plain("growthRate", fresh, "cm/day");
        EXPECT_EQ(&rootParameters(*lateral_), fresh) << how;
        EXPECT_EQ(rootParameter(*lateral_, "growthRate").getParent(), fresh) << how;
        EXPECT_EQ(&plantParameters("maize", "lateral"), fresh) << how;
        delete origin()->getChildren().existing(Name("spacer"));
    }
}

/// Counts its runs: a lookup in its list runs it once, at the list's start.
class CountingGenerator final : public ObjectGenerator {
public:
    using ObjectGenerator::ObjectGenerator;
    void generate(Time) override { ++runs; }
    static inline int runs = 0;
};

const AutoRegister counting{{"plantContextTest.counting", newInstantiation<CountingGenerator>}};

// A lookup in a list with a generator runs it, so a kept section or root type must not stand in
// for that lookup: a generator set after they were found still runs at the next lookup.
TEST_F(PlantContextTest, ALookupThatWouldRunAGeneratorIsMade) {
    OstrelBase& found = rootParameters(*lateral_);
    OstrelBase& maize = *found.getParent();
    const std::pair<const char*, OstrelBase*> lists[] = {{"root's", lateral_},
                                                         {"plant's", findPlant(*lateral_)},
                                                         {"section's", &maize},
                                                         {"sections'", maize.getParent()},
                                                         {"tree's", origin()}};
    ObjectGenerator::startUpdating();
    for (const auto& [which, list] : lists) {
        CountingGenerator::runs = 0;
        list->getChildren().setFunctionPointer("plantContextTest.counting");
        EXPECT_EQ(&rootParameters(*lateral_), &found) << which;
        EXPECT_EQ(CountingGenerator::runs, 1) << which;
        list->getChildren().setFunctionPointer("");
    }
}

// A section is kept for the tree it was found in: while a second tree is the model, its own
// section is found, and the first tree's again when that is the model once more.
TEST_F(PlantContextTest, ASectionIsFoundInTheTreeOfTheModel) {
    OstrelBase& first = rootParameters(*lateral_);
    auto other = std::make_unique<OstrelConstant<Coordinate>>("origin", nullptr, Coordinate(), 0);
    OstrelBase* lateral =
        plain("lateral", plain("maize", plain("rootTypeParameters", other.get())));
    originObject() = other.get();
    EXPECT_EQ(&rootParameters(*lateral_), lateral);
    EXPECT_EQ(&plantParameters("maize", "lateral"), lateral);
    originObject() = origin();
    EXPECT_EQ(&rootParameters(*lateral_), &first);
}

// The texts that name a root's section are read at each lookup, also when they change in place.
TEST_F(PlantContextTest, ARootWhoseClassChangesFindsTheOtherSection) {
    EXPECT_EQ(rootParameters(*lateral_).getPath(), "/origin/rootTypeParameters/maize/lateral");
    auto& type = static_cast<OstrelConstant<std::string>&>(
        lateral_->getChildren().get(Name("rootType"), -1));
    type.value() = "primaryRoot";
    EXPECT_EQ(rootParameters(*lateral_).getPath(), "/origin/rootTypeParameters/maize/primaryRoot");
}

}  // namespace
}  // namespace ostrel
