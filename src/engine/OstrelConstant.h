#pragma once

#include <cstdint>
#include <string>
#include <type_traits>

#include "engine/OstrelBase.h"
#include "engine/ValueTypes.h"

namespace ostrel {

/// One fixed value: a number, an integer, a truth value, a text or a position. It answers at
/// once, whatever the time, and its rate is 0.
///
/// A number is scaled by a child "multiplier", looked for once, on the first request. A position
/// is relative to the parent's and is its own reference, so that objects below it are placed
/// relative to it; its unit is always cm.
template <class T, bool Interpolatable = is_interpolatable_v<T>>
class OstrelConstant final : public OstrelBase {
    static constexpr bool isNumber = std::is_same_v<T, double>;
    static constexpr bool isPosition = std::is_same_v<T, Coordinate>;
    // The constructors' constraints spell out the test: some compilers cannot match a definition
    // outside the class whose constraint names a member.

public:
    OstrelConstant(Name name, OstrelBase* parent, const Unit& unit,
                   Time startTime) requires(!std::is_same_v<T, Coordinate>);
    OstrelConstant(Name name, OstrelBase* parent, const T& value, const Unit& unit,
                   Time startTime) requires(!std::is_same_v<T, Coordinate>);
    OstrelConstant(Name name, OstrelBase* parent, Time startTime,
                   Time endTime) requires(std::is_same_v<T, Coordinate>);
    /// The form that main uses for "origin", which has no parent.
    OstrelConstant(Name name, OstrelBase* parent, const T& value,
                   Time startTime) requires(std::is_same_v<T, Coordinate>);
    OstrelConstant(OstrelBase* parent, Time t, const OstrelConstant& source);
    ~OstrelConstant() override;

    std::string getType() const override {
        return std::string("OstrelConstant<") + valueTypeWord<T>() + ">";
    }
    OstrelBase* getReference() override;

    void get(Time t, int& out) override;
    void get(Time t, std::string& out) override;
    void getRate(Time t, double& out) override;
    void get(Time t, Coordinate& out) override;
    void get(Time t, MovingCoordinate& out) override;
    void getAbsolute(Time t, Coordinate& out) override;
    void getAbsolute(Time t, MovingCoordinate& out) override;
    void get(int& out) override;
    void get(std::string& out) override;
    void get(bool& out) override;
    void get(Time t, double& out) override;
    void get(double& out) override;
    void get(Time t, const Coordinate& position, double& out) override;
    using OstrelBase::get;
    void getRate(Time t, const Coordinate& position, double& out) override;
    using OstrelBase::getRate;
    void get(Coordinate& out) override;

    void dumpXML(TextWriter& out) override;
    OstrelBase* createAcopy(OstrelBase* parent, Time t) const override;
    /// Keeps no history.
    HistoryUse historyUse() const override { return {false}; }

    const T& value() const { return value_; }
    /// For the readers of the element body.
    T& value() { return value_; }

private:
    /// The child "multiplier", looked for on the first request only.
    OstrelBase* findMultiplier();

    /// Whether the multiplier was looked for, and found. Few constants have one, and a run
    /// holds millions: a found one is kept beside the tree (see Framework.h), and this byte,
    /// first, fills the end of OstrelBase.
    enum class Multiplier : std::uint8_t { notLookedFor, none, found };

    Multiplier multiplier_ = Multiplier::notLookedFor;
    T value_{};
};

extern template class OstrelConstant<double>;
extern template class OstrelConstant<int>;
extern template class OstrelConstant<bool>;
extern template class OstrelConstant<std::string>;
extern template class OstrelConstant<Coordinate>;

}  // namespace ostrel
