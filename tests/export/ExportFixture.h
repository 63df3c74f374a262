#pragma once

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "engine/OstrelBase.h"
#include "support/ScratchDirectory.h"

namespace ostrel {

// Stand-ins for the constants of the model language, enough for the output modules to read
// their settings and to find objects of each kind.

class TestNumber final : public OstrelBase {
public:
    TestNumber(std::string_view name, OstrelBase* parent, double value, const char* unit = "noUnit",
               Time startTime = 0)
        : OstrelBase(Name(name), parent, Unit(unit), startTime), value_(value) {}
    std::string getType() const override { return "OstrelConstant<double>"; }
    using OstrelBase::get;
    void get(double& out) override { out = value_; }
    void get(Time, double& out) override { out = value_; }

private:
    double value_;
};

class TestText final : public OstrelBase {
public:
    TestText(std::string_view name, OstrelBase* parent, std::string value)
        : OstrelBase(Name(name), parent, UnitRegistry::noUnit(), 0), value_(std::move(value)) {}
    std::string getType() const override { return "OstrelConstant<string>"; }
    using OstrelBase::get;
    void get(std::string& out) override { out = value_; }
    void get(Time, std::string& out) override { out = value_; }

private:
    std::string value_;
};

class TestFlag final : public OstrelBase {
public:
    TestFlag(std::string_view name, OstrelBase* parent, bool value)
        : OstrelBase(Name(name), parent, UnitRegistry::noUnit(), 0), value_(value) {}
    std::string getType() const override { return "OstrelConstant<bool>"; }
    using OstrelBase::get;
    void get(bool& out) override { out = value_; }

private:
    bool value_;
};

class TestInteger final : public OstrelBase {
public:
    TestInteger(std::string_view name, OstrelBase* parent, int value)
        : OstrelBase(Name(name), parent, UnitRegistry::noUnit(), 0), value_(value) {}
    std::string getType() const override { return "OstrelConstant<integer>"; }
    using OstrelBase::get;
    void get(int& out) override { out = value_; }
    void get(Time, int& out) override { out = value_; }

private:
    int value_;
};

/// What the modules asked of the tree, in order: the object's name, what was asked and when.
struct Request {
    std::string name;
    std::string what;  // "value", "rate", "position", "garbage"
    Time t;
    bool operator==(const Request&) const = default;
};
std::vector<Request>& requests();
void PrintTo(const Request& request, std::ostream* out);

/// An object of any kind name that answers value = 10 * t + the y of the place asked for,
/// rate 0.5 and position (t, 0, 0), and notes each request.
class Recorder final : public OstrelBase {
public:
    Recorder(std::string_view name, OstrelBase* parent, std::string type,
             const char* unit = "noUnit", Time startTime = 0)
        : OstrelBase(Name(name), parent, Unit(unit), startTime), type_(std::move(type)) {}
    std::string getType() const override { return type_; }
    using OstrelBase::get;
    using OstrelBase::getRate;
    void get(Time t, double& out) override;
    void get(Time t, const Coordinate& position, double& out) override;
    void getRate(Time t, double& out) override;
    void get(Time t, Coordinate& out) override;
    void collectGarbage(Time t) override;

private:
    std::string type_;
};

/// A tree with "simulationControls"/"outputParameters", in a scratch directory. Warnings and
/// the rest of the process state start afresh.
class ExportFixture : public testing::Test {
protected:
    ExportFixture();
    ~ExportFixture() override;

    OstrelBase& origin() { return *originObject(); }
    OstrelBase& parameters() { return *parameters_; }
    /// A plain object below `parent`.
    OstrelBase& container(std::string_view name, OstrelBase& parent);
    /// A settings block; a negative time leaves that key out.
    OstrelBase& block(std::string_view name, Time start, Time end, Time interval);

private:
    ScratchDirectory directory_;
    OstrelBase* parameters_ = nullptr;
};

/// The whole text of a file.
std::string fileText(const std::string& name);

}  // namespace ostrel
