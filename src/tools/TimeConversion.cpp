#include "tools/TimeConversion.h"

#include <cmath>

#include "tools/Messages.h"
#include "tools/ProcessState.h"

namespace ostrel {
namespace {

constexpr double assumedTemperature = 25;  // degrees C, when the model gives no degree-days

struct StartDate {
    int day = -1;
    int month = -1;
    std::function<double(Time)> degreesDays;  // empty until the object has been found
};

ProcessState<StartDate> startDate;

TimeConversion::Lookups& lookups() {
    static TimeConversion::Lookups installed;  // set once by the engine, not part of a model
    return installed;
}

const TimeConversion::Lookups& requireLookups() {
    const auto& installed = lookups();
    if (!installed.integerAt || !installed.valueOf) {
        msg::error("TimeConversion: the model tree has not been connected");
    }
    return installed;
}

}  // namespace

void TimeConversion::setLookups(Lookups installed) { lookups() = std::move(installed); }

void TimeConversion::setStartTimeOfTheYear() {
    if (startDate->day >= 0) return;
    const auto& tree = requireLookups();
    const int day = tree.integerAt("/environment/startDay");
    const int month = tree.integerAt("/environment/startMonth");
    startDate->day = day;
    startDate->month = month;
}

int TimeConversion::dayOfYear(int day, int month) {
    int j = static_cast<int>(275.0 * month / 9.0 - 30 + day) - 2;
    if (month == 1 || month == 2) j += 2;
    return j;
}

unsigned TimeConversion::dateToNumber(Time t) {
    setStartTimeOfTheYear();
    const int day = startDate->day;
    const int month = startDate->month;
    if (month < 1 || month > 12 || day < 1 || day > 31) {
        msg::error("Radiation::dateToNumber: Wrong Day or Month");
    }
    // Times before 0 are never asked for; one that reaches back past the new year wraps.
    return static_cast<unsigned>(dayOfYear(day, month) + static_cast<int>(std::trunc(t)));
}

double TimeConversion::timeToDegreesDays(Time t) {
    if (!startDate->degreesDays) {
        startDate->degreesDays = requireLookups().valueOf("/environment/atmosphere/degreesDays");
    }
    if (startDate->degreesDays) return startDate->degreesDays(t);
    msg::warning(
        "TimeConversion: Conversion between time and degreesDays requested, but degreesDays not "
        "found in /environment/atmosphere/degreesDays, assuming constant temperature of 25 "
        "degrees C");
    return assumedTemperature * t;
}

}  // namespace ostrel
