/*
 * Builds a small root system out of real tree objects, so that visualisation modules can run on
 * known geometry. The constructor sets up the origin with the output parameters and the node
 * template; plant() then returns the position object below which root() hangs a root with its
 * nodes and tip. everyNode() needs a finished root, since it looks up the nodes that root() made.
 * The destructor takes the tree down and resets the process state.
 */
#include "export/RootSystemFixture.h"

#include <cmath>
#include <cstdio>

#include "engine/Database.h"
#include "export/ExportFixture.h"
#include "tools/ProcessState.h"

namespace ostrel {

RootSystemFixture::RootSystemFixture() {
    resetProcessState();
    // origin() dereferences this pointer, so it must be set before anything is made below it.
    originObject() = new OstrelConstant<Coordinate>(Name("origin"), nullptr, Coordinate(), 0);
    parameters_ = &plain("outputParameters", plain("simulationControls", origin()));
    OstrelBase& nodeTemplate = plain("dataPointTemplate", origin());
    number("rootDiameter", nodeTemplate, 0.1, "cm");
    number("rootSegmentVolume", nodeTemplate, 0, "cm3");
}

RootSystemFixture::~RootSystemFixture() {
    delete originObject();
    originObject() = nullptr;
    resetProcessState();
}

OstrelBase& RootSystemFixture::block(std::string_view name, Time end, Time interval) {
    OstrelBase& settings = plain(name, parameters());
    number("startTime", settings, 0);
    number("endTime", settings, end);
    number("timeInterval", settings, interval);
    return settings;
}

OstrelBase& RootSystemFixture::plain(std::string_view name, OstrelBase& parent) {
    return *new OstrelBase(Name(name), &parent, UnitRegistry::noUnit(), 0);
}

OstrelBase& RootSystemFixture::number(std::string_view name, OstrelBase& parent, double value,
                                      const char* unit) {
    return *new OstrelConstant<double>(Name(name), &parent, value, Unit(unit), 0);
}

OstrelBase& RootSystemFixture::plant(std::string_view name, std::string_view type,
                                     const Coordinate& position) {
    OstrelBase& plantObject = plain(name, origin());
    new OstrelConstant<std::string>(Name("plantType"), &plantObject, std::string(type),
                                    UnitRegistry::noUnit(), 0);
    return *new OstrelConstant<Coordinate>(Name("plantPosition"), &plantObject, position, 0);
}

OstrelBase& RootSystemFixture::root(OstrelBase& parent, std::string_view name,
                                    const Coordinate& base, const std::vector<Coordinate>& points,
                                    double diameter) {
    auto& rootObject = *new OstrelConstant<Coordinate>(Name(name), &parent, base, 0);
    OstrelBase& nodes = plain("dataPoints", rootObject);
    // The last point is left to the tip: three points give dataPoint00000, dataPoint00001 and
    // growthpoint, one point a tip alone. The list must not be empty, since back() is read below.
    for (std::size_t k = 0; k + 1 < points.size(); ++k) {
        char serial[40];
        std::snprintf(serial, sizeof serial, "dataPoint%05zu", k);
        auto& node = *new OstrelConstant<Coordinate>(Name(serial), &nodes, points[k], 0);
        number("rootDiameter", node, diameter, "cm");
        const double length = (points[k + 1] - points[k]).length();
        // A diameter of 0.2 and a length of 1 give pi * 0.04 / 4 = 0.0314 cm3.
        number("rootSegmentVolume", node, M_PI * diameter * diameter / 4 * length, "cm3");
    }
    auto& tip = *new OstrelConstant<Coordinate>(Name("growthpoint"), &rootObject, points.back(), 0);
    number("rootDiameter", tip, diameter, "cm");
    return rootObject;
}

void RootSystemFixture::everyNode(OstrelBase& rootObject, std::string_view path, double value) {
    std::vector<OstrelBase*> nodes;
    rootObject.getChildren().get(Name("dataPoints"), anyTime).getChildren().getAll(nodes);
    nodes.push_back(&rootObject.getChildren().get(Name("growthpoint"), anyTime));
    for (OstrelBase* node : nodes) {
        OstrelBase* at = node;
        std::string_view rest = path;
        // For "nitrate/radiusDepletionZone" the loop enters or makes nitrate and leaves
        // radiusDepletionZone as the number's name. Reusing an existing part lets a second call
        // add another number to the same container.
        for (std::size_t slash = rest.find('/'); slash != std::string_view::npos;
             slash = rest.find('/')) {
            const Name part(rest.substr(0, slash));
            OstrelBase* existing = at->getChildren().existing(part);
            at = existing ? existing : &plain(rest.substr(0, slash), *at);
            rest = rest.substr(slash + 1);
        }
        number(rest, *at, value, "cm");
    }
}

}  // namespace ostrel
