/*
 * Stores values at scattered points and estimates the value at any position from them by the
 * chosen method. A request runs that method over the whole table and then passes the result
 * through the multiplier. Parameters and multiplier are child objects, looked up on demand and
 * remembered in the grid, so children should be in place before the first request. Points must
 * have been entered and a provided method selected by then, as the request otherwise ends in an
 * error.
 */
#include "engine/OstrelGrid.h"

#include <algorithm>
#include <cmath>
#include <limits>

#include "engine/Database.h"
#include "tools/Messages.h"

namespace ostrel {
namespace {

/// Points nearer than this (cm) weigh as if they were this far away.
constexpr double nearest = 0.001;

double distance(const Coordinate& a, const Coordinate& b) { return (a - b).length(); }

}  // namespace

OstrelGrid::OstrelGrid(Name name, OstrelBase* parent, const Unit& unit, Time startTime,
                       Time endTime)
    : OstrelBase(name, parent, unit, startTime, endTime) {}

// Points and method are copied, but not the remembered parameters or the multiplier pointer: those
// belong to the source's children, and the copy looks among its own.
OstrelGrid::OstrelGrid(OstrelBase* parent, Time t, const OstrelGrid& source)
    : OstrelBase(parent, t, source), values_(source.values_), method_(source.method_) {}

OstrelBase* OstrelGrid::createAcopy(OstrelBase* parent, Time t) const {
    return new OstrelGrid(parent, t, *this);
}

void OstrelGrid::set(const Coordinate& position, double value) { values_[position] = value; }

// Names must match exactly. Known methods that are not provided get a message of their own, apart
// from misspelt names. A refused name leaves method_ as it was.
void OstrelGrid::setInterpolationMethod(std::string_view name) {
    if (name == "nearestNeighbourInterpolation") {
        method_ = Method::nearestNeighbourInterpolation;
    } else if (name == "inverseDistanceWeightedAverage") {
        method_ = Method::inverseDistanceWeightedAverage;
    } else if (name == "diffuseSpots") {
        method_ = Method::diffuseSpots;
    } else if (name == "triLinearInterpolation" || name == "naturalNeighbourInterpolation" ||
               name == "Kriging3D") {
        msg::error("OstrelGrid: interpolationMethod=" + std::string(name) + " not implemented");
    } else {
        msg::error("OstrelGrid: unknown interpolation method '" + std::string(name) + "' for '" +
                   getName() +
                   "'. Use nearestNeighbourInterpolation, inverseDistanceWeightedAverage, or "
                   "diffuseSpots.");
    }
}

void OstrelGrid::triLinearInterpolation(const Coordinate&, double&) {
    msg::error("OstrelGrid: interpolationMethod triLinearInterpolation not implemented");
}

void OstrelGrid::naturalNeighbourInterpolation(const Coordinate&, double&) {
    msg::error("OstrelGrid: interpolationMethod naturalNeighbour not implemented");
}

void OstrelGrid::kriging3D(const Coordinate&, double&) {
    msg::error("OstrelGrid: interpolationMethod kriging3D not implemented");
}

// Without this check an empty table would leave the nearest neighbour without an answer, make the
// weighted average divide zero by zero, and let the spots return the bare background as if it were
// data.
void OstrelGrid::requirePoints() const {
    if (values_.empty()) {
        msg::error("OstrelGrid: table is empty: there is not data in grid " + getName());
    }
}

// A missing child is no error but gives the default; a child that exists is asked without a time,
// so the parameter is one number for the whole run of the grid.
double OstrelGrid::parameter(const char* name, double otherwise) {
    OstrelBase* const child = getChildren().existing(Name(name));
    if (!child) return otherwise;
    double value = 0;
    child->get(value);
    return value;
}

void OstrelGrid::nearestNeighbourInterpolation(const Coordinate& position, double& out) {
    requirePoints();
    // Starts beyond any distance, so that some point always answers; of equally near points the
    // first in (y, x, z) order does.
    double best = std::numeric_limits<double>::infinity();
    // Scans all points, so the cost of a request grows with the table. The strict comparison below
    // is what lets the first of equally near points win.
    for (const auto& [point, value] : values_) {
        const double d = distance(position, point);
        if (d < best) {
            best = d;
            out = value;
        }
    }
}

// Weights each point by 1 / d^power. With power 1, a value 5 at the very position asked and a
// value 15 at 1 cm weigh 1000 and 1, which gives about 5.01: a stored point dominates at its own
// place but is not returned exactly.
void OstrelGrid::inverseDistanceWeightedAverage(const Coordinate& position, double& out) {
    if (parametersRead_ == -1) {
        parametersRead_ = 1;
        power_ = parameter("power", 1);
        backgroundlevel_ = parameter("backgroundlevel", 0);
    }
    requirePoints();
    double weights = 0;
    double weighted = 0;
    for (const auto& [point, value] : values_) {
        // The lower limit keeps the weight finite when the position coincides with a point.
        const double d = std::max(nearest, distance(position, point));
        const double w = 1 / std::pow(d, power_);
        weights += w;
        weighted += w * (value - backgroundlevel_);
    }
    out = weighted / weights + backgroundlevel_;
}

// Each point is a spot whose excess over the background counts in full up to the distance at
// which diffusionCoefficient / d^power reaches 1 and fades beyond; spots add up.
void OstrelGrid::diffuseSpots(const Coordinate& position, double& out) {
    if (parametersRead_ == -1) {
        power_ = parameter("power", 1);
        backgroundlevel_ = parameter("backgroundlevel", 0);
        diffusionCoefficient_ = parameter("diffusionCoefficient", 1);
        parametersRead_ = 1;
    }
    requirePoints();
    double sum = 0;
    for (const auto& [point, value] : values_) {
        const double d = std::max(nearest, distance(position, point));
        // With coefficient 2, power 1 and background 1, a value 5 at distance 4 has the factor 0.5
        // and adds 2, so the answer is 3. At distance 1 the factor is capped at 1 and the answer
        // is 5.
        const double f = std::min(1.0, diffusionCoefficient_ / std::pow(d, power_));
        sum += f * (value - backgroundlevel_);
    }
    // The sum is not divided by the weights, unlike the weighted average, so overlapping spots can
    // exceed each single value: two such points in full add 4 each to the background, giving 9.
    out = backgroundlevel_ + sum;
}

double OstrelGrid::scaled(double value) {
    // Searches until the answer is known, then not again. A found child is kept as a pointer; a
    // missing one clears multiplierPending_, so a multiplier added after that goes unnoticed.
    if (multiplierPending_ && !multiplier_) {
        multiplier_ = getChildren().existing(Name("multiplier"));
        if (!multiplier_) multiplierPending_ = false;
    }
    // Asked without a time, like the multiplier of a number constant: kept on purpose.
    if (multiplier_) {
        double scale = 0;
        multiplier_->get(scale);
        value *= scale;
    }
    return value;
}

void OstrelGrid::get(Time, const Coordinate& position, double& out) {
    guardStack();
    // The methods write into a local, so the caller's variable is set once, with the scaled
    // result.
    double value = 0;
    switch (method_) {
        // The first three cases need no break, because the methods they call are declared noreturn
        // and end in an error. A method that is one day provided must lose that attribute and gain
        // a break, or control would run on into the next case. The first case is also where a grid
        // ends up whose method was not set.
        case Method::triLinearInterpolation:
            triLinearInterpolation(position, value);
        case Method::naturalNeighbourInterpolation:
            naturalNeighbourInterpolation(position, value);
        case Method::Kriging3D:
            kriging3D(position, value);
        case Method::nearestNeighbourInterpolation:
            nearestNeighbourInterpolation(position, value);
            break;
        case Method::inverseDistanceWeightedAverage:
            inverseDistanceWeightedAverage(position, value);
            break;
        case Method::diffuseSpots:
            diffuseSpots(position, value);
            break;
    }
    out = scaled(value);
}

// The stored points do not depend on time, so the rate is zero at each position, even when the
// table is empty.
void OstrelGrid::getRate(Time, const Coordinate&, double& out) { out = 0; }

}  // namespace ostrel
