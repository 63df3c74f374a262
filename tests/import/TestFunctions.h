#pragma once

// Model functions with closed-form answers, for models read in the tests. Registered under
// names of their own, which no model of the library uses.

#include <string>

#include "engine/BaseClasses.h"

namespace ostrel::testfunctions {

/// A rate, value or velocity of 2 (x only, for positions).
class Two final : public DerivativeBase {
public:
    using DerivativeBase::DerivativeBase;
    void calculate(Time, double& out) override { out = 2; }
    void calculate(Time, Coordinate& out) override { out = Coordinate(2, 0, 0); }
    std::string getName() const override { return "reader.two"; }
};

/// 2 t, registered as "reader.twice" and "reader.double", and calling itself by a name that
/// is not registered.
class Twice final : public DerivativeBase {
public:
    using DerivativeBase::DerivativeBase;
    void calculate(Time t, double& out) override { out = 2 * t; }
    std::string getName() const override { return "reader.twiceInternally"; }
};

}  // namespace ostrel::testfunctions
