// The coupling's walk over the root nodes and what it reads and writes at each of them: the
// routine layer's own root sink routines see the roots this way. A run matches by registration
// instead.
#include <cmath>

#include "FunctionLibrary/SoilModule/Zududer/Zududer.h"
#include "engine/Database.h"
#include "engine/OstrelTable.h"
#include "tools/Messages.h"
#include "tools/Text.h"
#include "tools/Units.h"

namespace ostrel {

namespace {

// About 0.86 seconds: the slack allowed between the time the walk began and the time of a later
// call.
constexpr double sameTime = 1e-5;  // day

}  // namespace

// Each call moves one node on. The first call takes a snapshot of all positions at t and stands on
// its first entry; the call that finds no further node sets done, leaves x, y and z untouched and
// drops the snapshot, so the next call begins a new walk.
void Zududer::getrootsegments(double t, double& x, double& y, double& z, bool& done) {
    if (!walk_) {
        walk_ = std::make_unique<std::multimap<Coordinate, OstrelBase*>>();
        Database::getAllPositions(t, *walk_);
        walkTime_ = t;
        walkAt_ = walk_->begin();
    } else {
        // Only calls that continue a walk are tested. A walk begun at t = 10 accepts 10.000005 but
        // stops with an error at 10.00002.
        if (std::abs(t - walkTime_) > sameTime)
            msg::error(
                "Zududer::getrootsegments: the plant model is at t=" + convertToString(walkTime_) +
                " but the soil asks at t=" + convertToString(t) +
                ": both must be at the same time");
        // The iterator is never at the end here, because reaching the end drops the walk in the
        // same call.
        ++walkAt_;
    }
    done = walkAt_ == walk_->end();
    if (done) {
        // This leaves walkAt_ pointing into a destroyed map, so walk_ must be tested before the
        // iterator is used, as walkNode does.
        walk_.reset();
        return;
    }
    // The grid's axes: x, the plant's horizontal z, the plant's vertical y.
    x = walkAt_->first.x;
    y = walkAt_->first.z;
    z = walkAt_->first.y;
}

// Gives the node the last getrootsegments call stopped at; the getters and setters below all
// depend on that call having come first.
OstrelBase& Zududer::walkNode(const char* caller) const {
    if (!walk_ || walkAt_ == walk_->end())
        msg::error(std::string(caller) + ": no root segment: the walk has not started or ended");
    return *walkAt_->second;
}

// Uptake is the rate of its table at t. The tension is optional: without an innerRootTension child
// the caller gets -20000 cm.
void Zududer::getRootSegmentWaterUptake(double t, double& uptake, double& tension) {
    OstrelBase& node = walkNode("Zududer::getRootSegmentWaterUptake");
    Database& children = node.getChildren();
    OstrelBase* inner = children.existing(Name("innerRootTension"), Unit("cm"));
    tension = -20000;  // cm
    if (inner) inner->get(t, tension);
    children.get(Name("rootSegmentWaterUptake"), Unit("na")).getRate(t, uptake);
    if (std::isnan(uptake)) msg::error("Zududer::getrootsegment: Wuptake is NAN");
}

// Uptake is the mean rate over the step, taken from a cumulative table: 3.0 at t0 = 2 and 3.5 at
// t1 = 4 give 0.25. An empty or reversed interval gives 0 without looking the table up. Cmin is
// read at t0.
void Zududer::getRootSegmentNutrientUptake(double t0, double t1, double& uptake, double& cmin) {
    OstrelBase& node = walkNode("Zududer::getRootSegmentNutrientUptake");
    OstrelBase& label = node.getChildren().get(Name(nutrient_), Unit("na"));
    Database& children = label.getChildren();
    uptake = 0;
    if (t1 > t0) {
        OstrelBase& cumulative = children.get(Name("rootSegmentNutrientUptake"), Unit("na"));
        const double end = cumulative.valueAt(t1);
        const double start = cumulative.valueAt(t0);
        uptake = (end - start) / (t1 - t0);
    }
    children.get(Name("Cmin"), Unit("na")).get(t0, cmin);
    // NaN needs its own test, since NaN < 0 is false and would pass the next one.
    if (std::isnan(uptake)) msg::error("Zududer::getrootsegment: Nuptake is NAN");
    if (uptake < 0) msg::error("Zududer::getrootsegment: Nuptake is  negative");
}

// A node without this table is skipped silently, whereas the water content setter below warns.
void Zududer::setRootSurfaceHydraulicHead(double t, double h) {
    OstrelBase& node = walkNode("Zududer::setRootSurfaceHydraulicHead");
    auto* head =
        timeTable(node, "hydraulicHeadAtRootSurface", nullptr,
                  "Zududer::setRootSurfaceHydraulicHead:: hydraulicHeadAtRootSurface must be "
                  "a time table");
    if (head) head->set(t, h);
}

void Zududer::setRootSurfaceVolumetricWaterContent(double t, double theta) {
    OstrelBase& node = walkNode("Zududer::setRootSurfaceVolumetricWaterContent");
    // The wrong-kind text names the head setter; deliberate, the text stays as it is.
    auto* content = timeTable(node, "volumetricWaterContentAtTheRootSurface", nullptr,
                              "Zududer::setRootSurfaceHydraulicHead:: "
                              "volumetricWaterContentAtTheRootSurface must be a time table");
    if (content)
        content->set(t, theta);
    else
        msg::warning("setRootSurfaceVolumetricWaterContent: table not found", 0);
}

// The table sits under the nutrient's own label, not directly under the node, and a child of
// another kind is an error.
void Zududer::setRootSurfaceConcentration(double t, double c) {
    OstrelBase& node = walkNode("Zududer::setRootSurfaceConcentration");
    OstrelBase& label = node.getChildren().get(Name(nutrient_), Unit("na"));
    OstrelBase& found =
        label.getChildren().get(Name("nutrientConcentrationAtTheRootSurface"), Unit("na"));
    auto* concentration = dynamic_cast<OstrelTable<double>*>(&found);
    if (!concentration)
        msg::error(
            "Zududer::setRootSurfaceConcentration:: concentrationAtRootSurface must be a time "
            "table");
    concentration->set(t, c);
}

}  // namespace ostrel
