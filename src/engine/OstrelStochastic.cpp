/*
 * Turns the parameters of a distribution into values: a request draws samples from the generator
 * shared by the process, averages them and clamps the mean. Requests for a number go through
 * answer, which with a cache draws only when the time step has no value yet; requests for a
 * position draw three new coordinates every time. The sample count is looked up on the first draw
 * of a kind and then shared by all objects of that kind. Because the generator is shared too, the
 * order of requests decides which values each object gets.
 */
#include "engine/OstrelStochastic.h"

#include <algorithm>
#include <cmath>
#include <limits>

#include "engine/Database.h"
#include "engine/RandomEngine.h"
#include "tools/Messages.h"
#include "tools/Text.h"

namespace ostrel {
namespace {

/// Which of the eight kinds a member is, for its sample count.
template <class Value, class Distribution>
constexpr std::size_t kindIndex() {
    // Numbers take 0 to 4 and positions 5 to 7, so a lognormal position gets 5 + 1 = 6. The last
    // two kinds exist for numbers only and need no offset.
    constexpr std::size_t offset = std::is_same_v<Value, Coordinate> ? 5 : 0;
    if constexpr (std::is_same_v<Distribution, stochastic::Normal>) return offset + 0;
    if constexpr (std::is_same_v<Distribution, stochastic::Lognormal>) return offset + 1;
    if constexpr (std::is_same_v<Distribution, stochastic::UniformReal>) return offset + 2;
    if constexpr (std::is_same_v<Distribution, stochastic::Weibull>) return 3;
    return 4;
}

// A double holds both ends exactly, so comparisons against them are exact.
constexpr double int32Lowest = std::numeric_limits<std::int32_t>::min();
constexpr double int32Highest = std::numeric_limits<std::int32_t>::max();

/// Toward zero, and held inside the 32-bit range.
std::int32_t wholePart(double value) {
    // The clamp must precede the cast, which is undefined for a value outside the range. -2.7
    // becomes -2 and 1e300 becomes 2147483647.
    return static_cast<std::int32_t>(std::trunc(std::clamp(value, int32Lowest, int32Highest)));
}

/// The mean clamped: first raised to the minimum, then lowered to the maximum.
double bounded(double value, double minimum, double maximum) {
    // The order matters when the bounds cross: with minimum 5 and maximum 3, a value of 4 is
    // raised to 5 and then lowered to 3, so the maximum wins.
    if (minimum > value) value = minimum;
    if (value > maximum) value = maximum;
    return value;
}

}  // namespace

namespace stochastic {

// The range test is a negated conjunction so that a NaN end fails it as well.
UniformInteger::UniformInteger(double lower, double upper) {
    // Truncated to 32 bits they would mean other ends than the model gives.
    if (!(std::trunc(lower) >= int32Lowest && std::trunc(lower) <= int32Highest &&
          std::trunc(upper) >= int32Lowest && std::trunc(upper) <= int32Highest)) {
        msg::error("OstrelStochastic<integer>: the ends " + convertToString(lower) + " and " +
                   convertToString(upper) + " lie outside the range of 32-bit integers");
    }
    // Ends of -1.5 and 2.9 give the whole numbers -1 to 2.
    const auto low = static_cast<std::int32_t>(lower);
    const auto high = static_cast<std::int32_t>(upper);
    // The standard distribution requires low <= high; equal ends are allowed and always give that
    // one number.
    if (low > high) {
        msg::error("OstrelStochastic<integer>: the lower end " + convertToString(low) +
                   " lies above the upper end " + convertToString(high));
    }
    distribution_ = std::uniform_int_distribution<std::int32_t>(low, high);
}

}  // namespace stochastic

// The default bounds are the extreme finite doubles, so they change no finite mean until the
// reader sets others.
template <class V, class D>
OstrelStochastic<V, D>::OstrelStochastic(Name name, OstrelBase* parent, double firstParameter,
                                         double secondParameter, const Unit& unit, Time startTime,
                                         Time endTime)
    : OstrelBase(name, parent, unit, startTime, endTime),
      firstParameter_(firstParameter),
      secondParameter_(secondParameter),
      minimum_(std::numeric_limits<double>::lowest()),
      maximum_(std::numeric_limits<double>::max()),
      distribution_(firstParameter, secondParameter) {
    reportSeed();
}

// The distribution is built anew from the parameters, not copied, so a spare normal sample held by
// the source is not handed on. It reads members of this object, which works because they are
// declared, and so initialised, before distribution_.
template <class V, class D>
OstrelStochastic<V, D>::OstrelStochastic(OstrelBase* parent, Time t, const OstrelStochastic& source)
    : OstrelBase(parent, t, source),
      firstParameter_(source.firstParameter_),
      secondParameter_(source.secondParameter_),
      minimum_(source.minimum_),
      maximum_(source.maximum_),
      distribution_(firstParameter_, secondParameter_),
      inverseTimeStep_(source.inverseTimeStep_) {
    // The copy draws its own values.
    if (source.cache_) cache_ = std::make_unique<std::map<std::int64_t, Cached>>();
    reportSeed();
}

template <class V, class D>
OstrelBase* OstrelStochastic<V, D>::createAcopy(OstrelBase* parent, Time t) const {
    return new OstrelStochastic(parent, t, *this);
}

template <class V, class D>
void OstrelStochastic<V, D>::reportSeed() const {
    msg::warning(
        "Using " + convertToString(randomState().seed) + " as seed for random number generator ",
        2);
}

template <class V, class D>
void OstrelStochastic<V, D>::useCache(double step) requires(!std::is_same_v<V, Coordinate>) {
    if (!cache_) {
        cache_ = std::make_unique<std::map<std::int64_t, Cached>>();
    } else if (!cache_->empty()) {
        // Stored values stay under their old keys. With step 1, key 3 stood for day 3; after a
        // change to 0.5 it stands for day 1.5.
        msg::warning("OstrelStochastic: changing step size for cache that is not empty");
    }
    // An inverse of 0 turns every time into key 0, which gives one value for good and avoids
    // dividing by a zero step.
    inverseTimeStep_ = std::abs(step) < timeTolerance ? 0 : 1 / step;
}

template <class V, class D>
std::int32_t OstrelStochastic<V, D>::sampleCount() {
    std::int32_t& count = randomState().sampleCounts[kindIndex<V, D>()];
    // -1 marks a count not looked up yet. The reference points into the shared state, so the
    // setting is read once for each kind and later changes to it go unnoticed.
    if (count == -1) {
        OstrelBase& controls =
            originObject()->getChildren().get(Name("simulationControls"), anyTime);
        OstrelBase* const setting =
            controls.getChildren().existing(Name("OstrelStochastic::numberOfSamples"));
        int samples = 1;
        if (setting) {
            setting->get(samples);
            // The count is later a divisor, so zero must not get through. It is stored only after
            // this check.
            if (samples < 1) {
                msg::error("OstrelStochastic: " + setting->getPath() +
                           " must be at least 1, but is " + convertToString(samples));
            }
        }
        count = samples;
    }
    return count;
}

// The mean is clamped, not each sample: 2 and 10 with maximum 5 give 6, lowered to 5, where
// clamping each would give 3.5. Every sample advances the shared generator, so one draw more or
// less here shifts all later values in the process.
template <class V, class D>
double OstrelStochastic<V, D>::draw() {
    double sum = static_cast<double>(distribution_(randomState().generator));
    const std::int32_t n = sampleCount();
    for (std::int32_t i = 1; i < n; ++i) {
        sum += static_cast<double>(distribution_(randomState().generator));
    }
    return bounded(sum / n, minimum_, maximum_);
}

// The cached integer is averaged in whole numbers, the quotient truncated toward zero.
template <class V, class D>
std::int32_t OstrelStochastic<V, D>::drawWhole() requires(std::is_same_v<V, int>) {
    // The sum is 64 bits wide because a few large 32-bit samples would overflow a narrower one.
    std::int64_t sum = distribution_(randomState().generator);
    const std::int32_t n = sampleCount();
    for (std::int32_t i = 1; i < n; ++i) sum += distribution_(randomState().generator);
    // Samples 3 and 4 give 7 / 2 = 3; -3 and -4 give -3.
    auto mean = static_cast<std::int32_t>(sum / n);
    if (minimum_ > mean) mean = wholePart(minimum_);
    if (mean > maximum_) mean = wholePart(maximum_);
    return mean;
}

template <class V, class D>
Coordinate OstrelStochastic<V, D>::drawPosition() {
    // Held by reference: a copy of the engine would repeat the same numbers at the next request.
    std::mt19937& engine = randomState().generator;
    Coordinate sum;
    sum.x = distribution_(engine);
    sum.y = distribution_(engine);
    sum.z = distribution_(engine);
    const std::int32_t n = sampleCount();
    for (std::int32_t i = 1; i < n; ++i) {
        sum.x += distribution_(engine);
        sum.y += distribution_(engine);
        sum.z += distribution_(engine);
    }
    // Each coordinate is clamped by itself, so the bounds describe a cube and not a distance from
    // the origin.
    return {bounded(sum.x / n, minimum_, maximum_), bounded(sum.y / n, minimum_, maximum_),
            bounded(sum.z / n, minimum_, maximum_)};
}

template <class V, class D>
std::int64_t OstrelStochastic<V, D>::cacheKey(Time t) const {
    // The tolerance keeps a time that rounding left just below a step boundary in the step it
    // belongs to. With step 0.5 the inverse is 2: t = 1.4 gives key 2, and t = 0.9999999 also
    // gives 2 instead of 1.
    const double key = std::trunc((t + timeTolerance) * inverseTimeStep_);
    constexpr double limit = 9.2e18;  // inside the 64-bit range
    // The negated test also catches a NaN key; casting either kind to an integer would be
    // undefined.
    if (!(std::abs(key) < limit)) {
        msg::error("OstrelStochastic: time " + convertToString(t) +
                   " gives no step of the cache of " + getPath());
    }
    return static_cast<std::int64_t>(key);
}

template <class V, class D>
double OstrelStochastic<V, D>::answer(Time t, bool timed) {
    if (!cache_) return draw();
    // A request without a time uses key 0 and so shares its value with timed requests that fall in
    // step 0.
    const std::int64_t key = timed ? cacheKey(t) : 0;
    if (const auto found = cache_->find(key); found != cache_->end()) return found->second;
    Cached value{};
    // Only a cached integer is made whole. Without a cache, draw answers, and the samples 3 and 4
    // give 3.5 instead of 3.
    if constexpr (isInteger) {
        value = drawWhole();
    } else {
        value = draw();
    }
    (*cache_)[key] = value;
    return value;
}

template <class V, class D>
void OstrelStochastic<V, D>::get(Time t, double& out) {
    // The kind is settled at compile time: a position has no single number to give, so the base
    // class handles the request. The other getters divide the work in the same way.
    if constexpr (isPosition) {
        OstrelBase::get(t, out);
    } else {
        out = answer(t, true);
    }
}

template <class V, class D>
void OstrelStochastic<V, D>::get(double& out) {
    if constexpr (isPosition) {
        OstrelBase::get(out);
    } else {
        out = answer(0, false);
    }
}

// The flag of the position is left as the caller passed it.
template <class V, class D>
void OstrelStochastic<V, D>::get(Time t, Coordinate& out) {
    if constexpr (isPosition) {
        const Coordinate drawn = drawPosition();
        out.x = drawn.x;
        out.y = drawn.y;
        out.z = drawn.z;
    } else {
        OstrelBase::get(t, out);
    }
}

template <class V, class D>
void OstrelStochastic<V, D>::get(Coordinate& out) {
    // The time passed on has no influence, since a position is drawn without looking at it.
    if constexpr (isPosition) {
        get(0, out);
    } else {
        OstrelBase::get(out);
    }
}

// Both overloads refuse a drawn position; only the number kinds reach the base class.
template <class V, class D>
void OstrelStochastic<V, D>::getAbsolute(Time t, Coordinate& out) {
    if constexpr (isPosition) {
        msg::error("OstrelStochastic<Coordinate>: getAbsolute called");
    } else {
        OstrelBase::getAbsolute(t, out);
    }
}

template <class V, class D>
void OstrelStochastic<V, D>::getAbsolute(Time t, MovingCoordinate& out) {
    if constexpr (isPosition) {
        msg::error("OstrelStochastic<Coordinate>: getAbsolute called");
    } else {
        OstrelBase::getAbsolute(t, out);
    }
}

// The member definitions are visible only here, so a combination must be listed to be linked from
// elsewhere. A new one also needs its extern declaration in the header and its own number in
// kindIndex. Members with a requires clause are generated only for the kinds that satisfy it.
template class OstrelStochastic<double, stochastic::Normal>;
template class OstrelStochastic<double, stochastic::Lognormal>;
template class OstrelStochastic<double, stochastic::UniformReal>;
template class OstrelStochastic<double, stochastic::Weibull>;
template class OstrelStochastic<int, stochastic::UniformInteger>;
template class OstrelStochastic<Coordinate, stochastic::Normal>;
template class OstrelStochastic<Coordinate, stochastic::Lognormal>;
template class OstrelStochastic<Coordinate, stochastic::UniformReal>;

}  // namespace ostrel
