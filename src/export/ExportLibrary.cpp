#include "export/ExportLibrary.h"

#include <algorithm>
#include <array>
#include <exception>
#include <fstream>
#include <iostream>
#include <map>
#include <new>
#include <string>
#include <vector>

#include "engine/OstrelBase.h"
#include "export/VTU.h"
#include "tools/Messages.h"
#include "tools/Signals.h"
#include "tools/Text.h"

namespace ostrel {
namespace {

/// The modules in the order they are made, and in the order they run.
constexpr std::array<std::string_view, 9> buildOrder{
    "primeModel", "probeAllObjects",   "VTU",      "vtp", "wireframe.vtu", "rasterImage",
    "table",      "garbageCollection", "modelDump"};
constexpr std::array<std::string_view, 9> runOrder{
    "primeModel",  "probeAllObjects",   "table",    "VTU", "vtp", "wireframe.vtu",
    "rasterImage", "garbageCollection", "modelDump"};

constexpr Time clockStep = 0.01;       // day
constexpr Time clockOvershoot = 0.05;  // day past the latest end time
constexpr const char* esc = "\x1b";

std::map<std::string, ExportFactory, std::less<>>& factories() {
    static std::map<std::string, ExportFactory, std::less<>> table;
    return table;
}

std::unique_ptr<ExportBase> makeModule(std::string_view name) {
    const auto found = factories().find(name);
    // Every one of the fixed names registers itself; a missing one is a fault of the build.
    if (found == factories().end()) {
        msg::error("ExportLibrary: no output module is registered as '" + std::string(name) + "'");
    }
    return found->second(name);
}

/// Resident memory in MB, from the second figure of /proc/self/statm (pages of 4 kB); -1 when
/// the file cannot be read.
long residentMegabytes() {
    std::ifstream statm("/proc/self/statm");
    long size = 0;
    long resident = 0;
    if (!(statm >> size >> resident)) return -1;
    return resident * 4 / 1024;
}

void writeProgress(Time clock, Time end) {
    std::cout << std::fixed;
    std::cout.precision(1);
    std::cout << esc << "[s" << clock << '/' << end << " days. Mem ";
    const long memory = residentMegabytes();
    if (memory < 0) {
        std::cout << '?';
    } else {
        std::cout << memory;
    }
    std::cout << " mB. #obj.=" << OstrelBase::numberOfInstantiations() << esc << "[u" << std::flush;
}

void writeOk() {
    std::cout << esc << "[32;47m" << esc << "[800C" << esc << "[1D"
              << "OK" << esc << "[30;47m";
}

/// Runs the module at t; memory that runs out outside any object's integration or generation is
/// reported as an error naming the module.
void runNaming(ExportBase& module, Time t) {
    try {
        module.run(t);
    } catch (const std::bad_alloc&) {
        msg::error("ExportLibrary: ran out of memory while the output module " + module.getName() +
                   " ran at time " + convertToString(t));
    }
}

/// Runs the module at every output time that is due by the clock. An interval shorter than the
/// clock's step gives several runs in one step; an interval of 0 repeats the start time, once
/// per step. The output times are a running sum of the interval, so the one meant to be the end
/// can fall a rounding error short of it (fifty steps of 0.1 make 4.999999999999998): a time
/// that close to the end is the end, or the module would run there and at the end as well,
/// writing its last time twice.
void runWhileDue(ExportBase& module, Time clock) {
    do {
        runNaming(module, module.getCurrentTime());
        Time& now = module.getCurrentTime();
        if (now >= module.getEndTime()) module.enabled() = false;
        now += module.getIntervalTime();
        if (!(module.getEndTime() - now > timeTolerance)) now = module.getEndTime();
        pollSignals();
    } while (module.enabled() && module.getIntervalTime() > 0 &&
             module.getCurrentTime() - clock < timeTolerance);
}

/// Between a start and a later end, an interval of 0 or less would write the start time over and
/// over, or once only: a setting that cannot be meant. A module that runs at one time only (start
/// and end the same) needs no interval.
void requireAdvancingTimes(ExportBase& module) {
    if (module.getIntervalTime() > 0) return;
    if (!(module.getEndTime() - module.getStartTime() > timeTolerance)) return;
    msg::error("ExportLibrary: the timeInterval of the output module " + module.getName() + " is " +
               convertToString(module.getIntervalTime()) + " day; it must be positive");
}

}  // namespace

ExportModuleRegister::ExportModuleRegister(
    std::initializer_list<std::pair<const char*, ExportFactory>> entries) {
    for (const auto& [name, factory] : entries) factories()[name] = factory;
}

Time runOutputClock(std::span<ExportBase* const> kept) {
    Time end = 0;
    for (ExportBase* module : kept) end = std::max(end, module->getEndTime());
    // The clock is a running sum of steps, not a multiple of the step, on purpose: its rounding
    // decides where the run stops.
    for (Time clock = 0; !(clock - end > clockOvershoot); clock += clockStep) {
        bool ran = false;
        for (ExportBase* module : kept) {
            if (!module->enabled() || !(module->getCurrentTime() - clock < timeTolerance)) continue;
            runWhileDue(*module, clock);
            ran = true;
        }
        if (ran) writeProgress(clock, end);
        pollSignals();
    }
    return end;
}

void runExportModules(int& exitCode) {
    std::vector<std::unique_ptr<ExportBase>> made;
    std::vector<ExportBase*>& kept = modules();
    try {
        std::cout << esc << "[30;47m"
                  << "Running modules: " << std::flush;
        for (const std::string_view name : buildOrder) made.push_back(makeModule(name));
        for (const std::string_view name : runOrder) {
            for (const auto& module : made) {
                if (module->getName() == name && module->enabled()) kept.push_back(module.get());
            }
        }
        for (ExportBase* module : kept) requireAdvancingTimes(*module);
        for (ExportBase* module : kept) module->initialize();
        std::cout << std::fixed;
        runOutputClock(kept);
        writeOk();
        std::cout << '\n' << std::flush << "Finalizing output:";
        for (ExportBase* module : kept) module->finalize();
        // Without the root visualisation nothing else closes the routine-based soil's files.
        terminateRoutineSoilModel();
        writeOk();
        kept.clear();
    } catch (const std::exception& error) {
        kept.clear();
        made.clear();  // before the message: a module may close its files as it goes
        std::cout << esc << "[31;47m" << esc << "[800C" << esc << "[3D"
                  << "FAIL" << esc << "[30;47m" << esc << "[31;47m" << error.what() << esc
                  << "[30;47m" << std::flush;
        exitCode = 1;
    }
}

}  // namespace ostrel
