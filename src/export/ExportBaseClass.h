#pragma once

#include <set>
#include <string>
#include <string_view>
#include <vector>

#include "tools/Time.h"

namespace ostrel {

class OstrelBase;

/// The base of every output module. A module is switched on by a block of its own name below
/// "simulationControls"/"outputParameters", from which (or from the block "defaults") it takes
/// its start and end time and its interval. The run loop calls run() at the start time, then
/// every interval, and last at the end time.
class ExportBase {
public:
    /// Reads the module's settings; an error when the model has no "outputParameters".
    explicit ExportBase(std::string name);
    ExportBase(const ExportBase&) = delete;
    ExportBase& operator=(const ExportBase&) = delete;
    virtual ~ExportBase() = default;

    /// Once, before the clock starts.
    virtual void initialize() = 0;
    /// At each output time.
    virtual void run(Time t) = 0;
    /// Once, when the clock has stopped, also after the last output time. It may be called again
    /// by a signal that arrives while the run loop finalises.
    virtual void finalize() = 0;

    std::string getName() const { return name_; }
    bool& enabled() { return enabled_; }
    Time getStartTime() const { return startTime_; }
    Time getEndTime() const { return endTime_; }
    Time getIntervalTime() const { return interval_; }
    /// The next output time.
    Time& getCurrentTime() { return currentTime_; }

protected:
    /// The module's own block below "outputParameters", or null.
    OstrelBase* settings() const { return settings_; }
    void setIntervalTime(Time interval) { interval_ = interval; }

private:
    void readTimes(OstrelBase& block);

    std::string name_;
    Time startTime_ = 0;
    Time endTime_ = 0;
    Time interval_ = 0;
    Time currentTime_ = 0;
    OstrelBase* settings_ = nullptr;
    bool enabled_ = false;
};

/// The modules that the run loop keeps, in their order of running; empty outside the loop. It
/// does not own them.
std::vector<ExportBase*>& modules();

/// Whether the object is a table that has no row yet (a root node's table between the node's
/// birth and the first computation that fills it). Asking it would be an error; an output
/// module writes such a value as one that is not simulated.
bool hasNoRowsYet(OstrelBase& object);

/// The kept module of that name, or null.
ExportBase* findModule(std::string_view name);

/// The child of that name, or null; no generator runs.
OstrelBase* setting(const OstrelBase& block, std::string_view key);

/// "simulationControls"/"outputParameters"; an error naming the missing one.
OstrelBase& outputParameters();

/// Adds the words of the comma-separated list `key` of the block, if it has one.
void readNameList(const OstrelBase& block, std::string_view key, std::set<std::string>& out);
/// Warns once for each name of `requested` that is not in `matched`: a name that matched no
/// object during the whole run, and so gave nothing.
void warnUnmatchedNames(std::string_view module, const std::set<std::string>& requested,
                        const std::set<std::string>& matched);

/// The text of a comma-separated list, split as the model reader splits lists: blanks and line
/// breaks are dropped, empty words are kept, and a comma at the end adds nothing.
std::vector<std::string> commaSeparatedWords(std::string_view text);

}  // namespace ostrel
