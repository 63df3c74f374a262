#pragma once

#include <cmath>
#include <cstdint>
#include <map>
#include <memory>
#include <random>
#include <string>
#include <type_traits>

#include "engine/OstrelBase.h"
#include "engine/ValueTypes.h"

namespace ostrel {

/// The distributions of stochastic parameters. Each keeps what it needs between samples (a
/// normal sample comes with a spare) and draws on the engine it is given.
namespace stochastic {

/// First parameter the mean, second the standard deviation.
class Normal {
public:
    Normal(double mean, double deviation) : mean_(mean), deviation_(deviation) {}
    double operator()(std::mt19937& engine) { return mean_ + deviation_ * standard_(engine); }

private:
    double mean_;
    double deviation_;
    std::normal_distribution<double> standard_{0, 1};
};

/// exp(mu + sigma z) for a standard normal z: mu and sigma are the mean and the standard
/// deviation of the logarithm.
class Lognormal {
public:
    Lognormal(double mu, double sigma) : normal_(mu, sigma) {}
    double operator()(std::mt19937& engine) { return std::exp(normal_(engine)); }

private:
    Normal normal_;
};

/// From the lower end up to the upper end, which is not reached.
class UniformReal {
public:
    UniformReal(double lower, double upper) : lower_(lower), upper_(upper) {}
    double operator()(std::mt19937& engine) {
        const double u = std::generate_canonical<double, 53>(engine);
        return lower_ + u * (upper_ - lower_);
    }

private:
    double lower_;
    double upper_;
};

/// scale (-ln(1 - u))^(1 / shape).
class Weibull {
public:
    Weibull(double shape, double scale) : shape_(shape), scale_(scale) {}
    double operator()(std::mt19937& engine) {
        const double u = std::generate_canonical<double, 53>(engine);
        return scale_ * std::pow(-std::log(1 - u), 1 / shape_);
    }

private:
    double shape_;
    double scale_;
};

/// Every whole number from the lower to the upper end, both included, equally likely. The ends
/// are truncated toward zero.
class UniformInteger {
public:
    UniformInteger(double lower, double upper);
    std::int32_t operator()(std::mt19937& engine) { return distribution_(engine); }

private:
    std::uniform_int_distribution<std::int32_t> distribution_;
};

}  // namespace stochastic

/// A parameter given as a distribution. A request takes samples from the one engine of the
/// process, averages as many as "simulationControls/OstrelStochastic::numberOfSamples" says (1
/// without it) and clamps the mean to the bounds. A number may be kept in a cache, for the whole
/// life of the object or for each time step, so that requests for one step see one value.
template <class Value, class Distribution>
class OstrelStochastic final : public OstrelBase {
    static constexpr bool isPosition = std::is_same_v<Value, Coordinate>;
    static constexpr bool isInteger = std::is_same_v<Value, int>;
    using Cached = std::conditional_t<isInteger, std::int32_t, double>;

public:
    OstrelStochastic(Name name, OstrelBase* parent, double firstParameter, double secondParameter,
                     const Unit& unit, Time startTime, Time endTime);
    OstrelStochastic(OstrelBase* parent, Time t, const OstrelStochastic& source);

    std::string getType() const override {
        return std::string("OstrelStochastic<") + valueTypeWord<Value>() + ">";
    }
    using OstrelBase::get;
    void get(Time t, Coordinate& out) override;
    void getAbsolute(Time t, Coordinate& out) override;
    void getAbsolute(Time t, MovingCoordinate& out) override;
    void get(Time t, double& out) override;
    void get(double& out) override;
    void get(Coordinate& out) override;
    void dumpXML(TextWriter& out) override;
    OstrelBase* createAcopy(OstrelBase* parent, Time t) const override;

    /// Keeps one value for each step of that length (day); below 1e-5 one value for good.
    void useCache(double step) requires(!std::is_same_v<Value, Coordinate>);

    double firstParameter() const { return firstParameter_; }
    double secondParameter() const { return secondParameter_; }
    /// The bounds of an answer, set by the reader.
    double& minimum() { return minimum_; }
    double& maximum() { return maximum_; }
    bool hasCache() const { return cache_ != nullptr; }
    double cacheStep() const { return inverseTimeStep_ == 0 ? 0 : 1 / inverseTimeStep_; }

private:
    std::int32_t sampleCount();
    double draw();
    std::int32_t drawWhole() requires(std::is_same_v<Value, int>);
    Coordinate drawPosition();
    double answer(Time t, bool timed);
    std::int64_t cacheKey(Time t) const;
    void reportSeed() const;

    double firstParameter_;
    double secondParameter_;
    double minimum_;
    double maximum_;
    Distribution distribution_;
    std::unique_ptr<std::map<std::int64_t, Cached>> cache_;
    double inverseTimeStep_ = 0;  // 1/day
};

extern template class OstrelStochastic<double, stochastic::Normal>;
extern template class OstrelStochastic<double, stochastic::Lognormal>;
extern template class OstrelStochastic<double, stochastic::UniformReal>;
extern template class OstrelStochastic<double, stochastic::Weibull>;
extern template class OstrelStochastic<int, stochastic::UniformInteger>;
extern template class OstrelStochastic<Coordinate, stochastic::Normal>;
extern template class OstrelStochastic<Coordinate, stochastic::Lognormal>;
extern template class OstrelStochastic<Coordinate, stochastic::UniformReal>;

}  // namespace ostrel
