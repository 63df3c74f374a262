
/*
 * Recorder objects answer the tree's queries with numbers computed from the time and log each one
 * in a process-wide list, so a test can check what a module asked for. The fixture empties that
 * list before it looks up the settings tree, and tests then hang their blocks below the parameters
 * node.
 */
#include "export/ExportFixture.h"

#include "engine/Database.h"
#include "tools/Messages.h"
#include "tools/ProcessState.h"

namespace ostrel {

std::vector<Request>& requests() {
    static std::vector<Request> list;
    return list;
}

void PrintTo(const Request& request, std::ostream* out) {
    *out << request.name << ' ' << request.what << ' ' << request.t;
}

void Recorder::get(Time t, double& out) {
    requests().push_back({getName(), "value", t});
    out = 10 * t;
}

void Recorder::get(Time t, const Coordinate& position, double& out) {
    requests().push_back({getName(), "value", t});
    // At t = 2 and y = -3 this gives 17, so the value shows which place was asked for; the log
    // does not keep the place.
    out = 10 * t + position.y;
}

void Recorder::getRate(Time t, double& out) {
    requests().push_back({getName(), "rate", t});
    out = 0.5;
}

void Recorder::get(Time t, Coordinate& out) {
    requests().push_back({getName(), "position", t});
    out = Coordinate(t, 0, 0);
}

void Recorder::collectGarbage(Time t) { requests().push_back({getName(), "garbage", t}); }

ExportFixture::ExportFixture() {
    requests().clear();
    OstrelBase& controls = origin().getChildren().get(Name("simulationControls"), anyTime);
    parameters_ = &container("outputParameters", controls);
}

ExportFixture::~ExportFixture() = default;

OstrelBase& ExportFixture::container(std::string_view name, OstrelBase& parent) {
    return *new OstrelBase(Name(name), &parent, UnitRegistry::noUnit(), 0);
}

OstrelBase& ExportFixture::block(std::string_view name, Time start, Time end, Time interval) {
    OstrelBase& settings = container(name, parameters());
    // Zero counts as a time, so (0, -1, 1) writes startTime and timeInterval but no endTime.
    if (start >= 0) number(&settings, "startTime", start);
    if (end >= 0) number(&settings, "endTime", end);
    if (interval >= 0) number(&settings, "timeInterval", interval);
    return settings;
}

std::string fileText(const std::string& name) { return readTextFile(name); }

}  // namespace ostrel
