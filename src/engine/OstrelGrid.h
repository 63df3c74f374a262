#pragma once

#include <map>
#include <string>
#include <string_view>

#include "engine/OstrelBase.h"

namespace ostrel {

/// A field given at scattered points in space and answered at any other point by a spatial
/// interpolation; the time of a request plays no part. The answer is scaled by a child
/// "multiplier"; the distance-weighted methods read the children "power", "backgroundlevel" and
/// "diffusionCoefficient" on their first request.
class OstrelGrid final : public OstrelBase {
public:
    enum class Method {
        triLinearInterpolation,
        naturalNeighbourInterpolation,
        nearestNeighbourInterpolation,
        Kriging3D,
        inverseDistanceWeightedAverage,
        diffuseSpots
    };

    OstrelGrid(Name name, OstrelBase* parent, const Unit& unit, Time startTime, Time endTime);
    OstrelGrid(OstrelBase* parent, Time t, const OstrelGrid& source);

    std::string getType() const override { return "OstrelGrid"; }
    using OstrelBase::get;
    using OstrelBase::getRate;
    void get(Time t, const Coordinate& position, double& out) override;
    void getRate(Time t, const Coordinate& position, double& out) override;
    void dumpXML(TextWriter& out) override;
    OstrelBase* createAcopy(OstrelBase* parent, Time t) const override;

    /// Enters or replaces the value at exactly that point.
    void set(const Coordinate& position, double value);
    using OstrelBase::set;
    void setInterpolationMethod(std::string_view name);
    const std::map<Coordinate, double>& getTable() const { return values_; }
    Method interpolationMethod() const { return method_; }

    // The methods; the first three are not provided and only refuse.
    [[noreturn]] void triLinearInterpolation(const Coordinate& position, double& out);
    [[noreturn]] void naturalNeighbourInterpolation(const Coordinate& position, double& out);
    [[noreturn]] void kriging3D(const Coordinate& position, double& out);
    void nearestNeighbourInterpolation(const Coordinate& position, double& out);
    void inverseDistanceWeightedAverage(const Coordinate& position, double& out);
    void diffuseSpots(const Coordinate& position, double& out);

private:
    void requirePoints() const;
    /// The value of the child of that name asked without a time, or `otherwise`.
    double parameter(const char* name, double otherwise);
    double scaled(double value);

    std::map<Coordinate, double> values_;
    bool multiplierPending_ = true;
    OstrelBase* multiplier_ = nullptr;
    Method method_ = Method::triLinearInterpolation;
    int parametersRead_ = -1;
    double backgroundlevel_ = 0;
    double diffusionCoefficient_ = 0;
    double power_ = 0;
};

}  // namespace ostrel
