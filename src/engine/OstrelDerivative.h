#pragma once

#include <limits>
#include <string>
#include <type_traits>

#include "engine/OstrelDynamic.h"
#include "engine/ValueTypes.h"

namespace ostrel {

/// A value that its model function computes directly at the time asked for, without a history.
/// The last answer is kept, so that asking again at the same time costs nothing; a number or
/// position that rests on an estimate of another object is not kept, so that it is computed
/// again. Numbers and positions are scaled by the child "multiplier", have a rate by finite
/// differences and can be searched for the time at which they reach a target.
template <class T, bool Interpolatable = is_interpolatable_v<T>>
class OstrelDerivative final : public OstrelDynamic {
    static constexpr bool isNumber = std::is_same_v<T, double>;
    static constexpr bool isPosition = std::is_same_v<T, Coordinate>;

public:
    OstrelDerivative(Name name, OstrelBase* parent, std::string_view function, const Unit& unit,
                     Time startTime, Time endTime = 0);
    OstrelDerivative(OstrelBase* parent, Time t, const OstrelDerivative& source);

    std::string getType() const override {
        return std::string("OstrelDerivative<") + valueTypeWord<T>() + ">";
    }

    using OstrelDynamic::get;
    using OstrelDynamic::getRate;
    void get(Time t, int& out) override;
    void get(Time t, std::string& out) override;
    void getRate(Time t, double& out) override;
    void get(Time t, Coordinate& out) override;
    void getRate(Time t, Coordinate& out) override;
    void get(Time t, double& out) override;
    void get(Time t, const Coordinate& position, double& out) override;
    void getTime(const Coordinate& target, Time& t, Time lower, Time upper) override;
    void getTime(double target, Time& t, Time lower, Time upper) override;
    OstrelBase* createAcopy(OstrelBase* parent, Time t) const override;
    /// Keeps no history, only its last answer.
    HistoryUse historyUse() const override { return {false}; }

private:
    // Member templates, with Value always T: an explicit instantiation of the class makes every
    // ordinary member for every kind of value, but a member template only where it is called,
    // which is for the kinds that have a value (valueAt_) or can be interpolated (the others).

    /// The value at t, from the cache when it holds t.
    template <class Value = T>
    Value valueAt_(Time t);
    template <class Value = T>
    Value rateAt_(Time t);
    template <class Value = T>
    void findTime(const Value& target, Time& time, Time lower, Time upper);

    // NaN while nothing is kept: it is near no time, so no flag is needed.
    Time lastTime_ = std::numeric_limits<Time>::quiet_NaN();
    T lastValue_{};
};

extern template class OstrelDerivative<double>;
extern template class OstrelDerivative<int>;
extern template class OstrelDerivative<bool>;
extern template class OstrelDerivative<std::string>;
extern template class OstrelDerivative<Coordinate>;

}  // namespace ostrel
