/*
 * Gives each output module its schedule and its on/off switch from the model tree, and holds the
 * lookups that modules share. The constructor reaches the settings through outputParameters(), so
 * the tree must exist before a module is made; it reads the times and then refuses a schedule that
 * could not run. Optional settings go through setting(), where a missing child gives null and the
 * caller keeps the value it had. Callers of modules() get the list itself by reference, so their
 * changes are what findModule() searches.
 */
#include "export/ExportBaseClass.h"

#include <algorithm>

#include "engine/Database.h"
#include "engine/OstrelBase.h"
#include "engine/OstrelTable.h"
#include "tools/Messages.h"
#include "tools/ProcessState.h"
#include "tools/Text.h"

namespace ostrel {
namespace {

struct ExportState {
    std::vector<ExportBase*> modules;
};

ProcessState<ExportState> state;

/// A time setting, read as a number of days. Given in another unit it is refused rather than
/// read as days; no unit at all is taken as days.
void readNumber(OstrelBase& block, const char* key, Time& out) {
    OstrelBase* found = setting(block, key);
    // `out` stays as it was when the key is missing; this lets a module's block override single
    // values of "defaults".
    if (!found) return;
    const Unit unit = found->getUnit();
    if (unit.order != UnitRegistry::noUnit().order && !(unit == Unit("day"))) {
        msg::error("ExportBase: " + found->getPath() + " is given in '" + unit.name.text() +
                   "'; output times are read in days: give it in day or without a unit");
    }
    found->get(out);
}

}  // namespace

bool hasNoRowsYet(OstrelBase& object) {
    auto* const table = dynamic_cast<OstrelTable<double>*>(&object);
    // Anything other than a table of doubles gives false, as does a table with rows.
    return table && !table->hasRows();
}

OstrelBase* setting(const OstrelBase& block, std::string_view key) {
    const Database* children = block.hasChildren();
    return children ? children->existing(Name(key)) : nullptr;
}

std::vector<ExportBase*>& modules() { return state->modules; }

ExportBase* findModule(std::string_view name) {
    const auto& kept = modules();
    const auto found = std::find_if(
        kept.begin(), kept.end(), [name](ExportBase* module) { return module->getName() == name; });
    return found == kept.end() ? nullptr : *found;
}

OstrelBase& outputParameters() {
    OstrelBase* const origin = originObject();
    if (!origin) msg::error("ExportBase: there is no model tree");
    OstrelBase& controls = origin->getChildren().get(Name("simulationControls"), anyTime);
    return controls.getChildren().get(Name("outputParameters"), anyTime);
}

std::vector<std::string> commaSeparatedWords(std::string_view text) {
    std::vector<std::string> words;
    std::size_t position = 0;
    while (position < text.size()) words.push_back(nextWord(text, position, ','));
    return words;
}

void readNameList(const OstrelBase& block, std::string_view key, std::set<std::string>& out) {
    OstrelBase* const list = setting(block, key);
    if (!list) return;
    std::string text;
    list->get(text);
    // The words join those already in `out`, and the set keeps a repeated name once.
    for (std::string& word : commaSeparatedWords(text)) out.insert(std::move(word));
}

void warnUnmatchedNames(std::string_view module, const std::set<std::string>& requested,
                        const std::set<std::string>& matched) {
    for (const std::string& name : requested) {
        if (matched.contains(name)) continue;
        msg::warning(std::string(module) + ": requestedVariables names '" + name +
                         "', but no object of that name was found during the run",
                     0);
    }
}

ExportBase::ExportBase(std::string name) : name_(std::move(name)) {
    Database& blocks = outputParameters().getChildren();
    // "defaults" must be read before the module's own block, since the later reading wins key by
    // key: with endTime 100 in "defaults" and only startTime 10 in the own block, the module runs
    // from 10 to 100.
    if (OstrelBase* defaults = blocks.existing(Name("defaults"))) readTimes(*defaults);
    settings_ = blocks.existing(Name(name_));
    if (settings_) {
        readTimes(*settings_);
        // Having a block is enough to switch the module on; a "run" entry in it can still switch
        // it off. Without a block the module stays disabled, even when "defaults" gave it times.
        enabled_ = true;
        if (OstrelBase* run = setting(*settings_, "run")) run->get(enabled_);
    }
    // Must follow both readings, so that the first output falls at the final start time.
    currentTime_ = startTime_;
    // An end time that was never given is still 0 and is refused here. A disabled module is not
    // checked, so its times may be missing.
    if (enabled_ && endTime_ - timeTolerance < 0) {
        msg::error("ExportBase:: Please specify a valid start and end time for " + name_);
    }
    // Output times closer than the tolerance are one time, and at a start of -1e300 an
    // interval is lost in rounding: either way the module would run for ever.
    if (enabled_ && interval_ > 0 &&
        (interval_ < timeTolerance || !(startTime_ + interval_ > startTime_))) {
        msg::error("ExportBase: the output times of " + name_ + " do not advance from " +
                   convertToString(startTime_) + " by the interval " + convertToString(interval_));
    }
}

void ExportBase::readTimes(OstrelBase& block) {
    readNumber(block, "startTime", startTime_);
    readNumber(block, "endTime", endTime_);
    readNumber(block, "timeInterval", interval_);
}

}  // namespace ostrel
