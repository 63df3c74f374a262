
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
    resetProcessState();
    requests().clear();
    originObject() = new OstrelBase(Name("origin"), nullptr, UnitRegistry::noUnit(), 0);
    parameters_ = &container("outputParameters", container("simulationControls", origin()));
}

ExportFixture::~ExportFixture() {
    delete originObject();  // the root has no parent to own it
    originObject() = nullptr;
    resetProcessState();
}

OstrelBase& ExportFixture::container(std::string_view name, OstrelBase& parent) {
    return *new OstrelBase(Name(name), &parent, UnitRegistry::noUnit(), 0);
}

OstrelBase& ExportFixture::block(std::string_view name, Time start, Time end, Time interval) {
    OstrelBase& settings = container(name, parameters());
    if (start >= 0) new TestNumber("startTime", &settings, start);
    if (end >= 0) new TestNumber("endTime", &settings, end);
    if (interval >= 0) new TestNumber("timeInterval", &settings, interval);
    return settings;
}

std::string fileText(const std::string& name) { return readTextFile(name); }

}  // namespace ostrel
