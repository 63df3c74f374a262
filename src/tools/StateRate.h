#pragma once

#include <cmath>
#include <compare>
#include <iosfwd>

namespace ostrel {

struct StateRate;

/// A number that knows whether it is an estimate: predicted or extrapolated, not yet integrated.
/// Whatever is computed from an estimate is an estimate.
struct State {
    double value = 0;
    bool estimate = false;

    State() = default;
    State(double number, bool isEstimate = false) : value(number), estimate(isEstimate) {}
    explicit State(const StateRate& entry);

    friend State operator+(State a, State b) { return {a.value + b.value, either(a, b)}; }
    friend State operator-(State a, State b) { return {a.value - b.value, either(a, b)}; }
    friend State operator*(State a, State b) { return {a.value * b.value, either(a, b)}; }
    friend State operator/(State a, State b) { return {a.value / b.value, either(a, b)}; }
    State& operator+=(State other) { return *this = *this + other; }
    State& operator-=(State other) { return *this = *this - other; }
    State& operator*=(State other) { return *this = *this * other; }
    State& operator/=(State other) { return *this = *this / other; }

    /// Two States are equal only if their flags are too; all other comparisons ignore the flags.
    friend bool operator==(const State&, const State&) = default;
    friend bool operator==(const State& a, double b) { return a.value == b; }
    friend std::partial_ordering operator<=>(State a, State b) { return a.value <=> b.value; }

private:
    static bool either(State a, State b) { return a.estimate || b.estimate; }
};

inline State sqrt(State s) { return {std::sqrt(s.value), s.estimate}; }

/// A value and its rate per day: one entry in the history of a variable.
struct StateRate {
    using Value = State;

    State state;
    State rate{0, true};  // not computed yet

    StateRate() = default;
    StateRate(State value, State change) : state(value), rate(change) {}

    friend bool operator==(const StateRate&, const StateRate&) = default;

    friend StateRate operator+(const StateRate& a, const StateRate& b) {
        return {a.state + b.state, a.rate + b.rate};
    }
    friend StateRate operator-(const StateRate& a, const StateRate& b) {
        return {a.state - b.state, a.rate - b.rate};
    }
    StateRate operator*(double factor) const { return {state * factor, rate * factor}; }
    StateRate operator/(double divisor) const { return {state / divisor, rate / divisor}; }
    StateRate& operator+=(const StateRate& other) { return *this = *this + other; }
    StateRate& operator-=(const StateRate& other) { return *this = *this - other; }
    StateRate& operator*=(double factor) { return *this = *this * factor; }
    StateRate& operator/=(double divisor) { return *this = *this / divisor; }

    double operator+(double number) const { return state.value + number; }
    double operator-(double number) const { return state.value - number; }
};

inline State::State(const StateRate& entry) : State(entry.state) {}

// As text: the value only, and the value, a tab and the rate; no flags. The readers take the
// numbers of a body: one, or a value and a flag for a State; one to three (value, rate, flag of
// the value) for a StateRate. They leave flags that the text does not give as they were.
std::ostream& operator<<(std::ostream& out, const State& state);
std::ostream& operator<<(std::ostream& out, const StateRate& entry);
std::istream& operator>>(std::istream& in, State& state);
std::istream& operator>>(std::istream& in, StateRate& entry);

}  // namespace ostrel
