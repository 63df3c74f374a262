#pragma once

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "engine/OstrelBase.h"
#include "support/ScratchDirectory.h"
#include "support/TreeFixture.h"

namespace ostrel {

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
class ExportFixture : public TreeTest {
protected:
    ExportFixture();
    ~ExportFixture() override;

    OstrelBase& origin() { return *TreeTest::origin(); }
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
