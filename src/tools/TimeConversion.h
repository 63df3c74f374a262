#pragma once

#include <functional>
#include <string_view>

#include "tools/Time.h"

namespace ostrel {

/// Simulated time as a day of the year and as degree-days. The start date comes from
/// "/environment/startDay" and "/environment/startMonth", the degree-days from the optional
/// "/environment/atmosphere/degreesDays".
class TimeConversion {
public:
    /// How the conversions reach the model tree, which this layer does not know. The engine sets
    /// them when it starts.
    struct Lookups {
        /// The integer value of the object at that path; an error if there is none.
        std::function<int(std::string_view path)> integerAt;
        /// The object's value as a function of time, or an empty function if there is none.
        std::function<std::function<double(Time)>(std::string_view path)> valueOf;
    };
    static void setLookups(Lookups lookups);

    /// Reads the start date unless it has been read.
    static void setStartTimeOfTheYear();

    /// The day of the year at t. It does not wrap at the end of the year.
    static unsigned dateToNumber(Time t);

    /// The degree-days accumulated at t; 25 per day, with a warning, if the model has none.
    static double timeToDegreesDays(Time t);

    /// The day of the year of a date, as FAO-56 counts it, without leap years.
    static int dayOfYear(int day, int month);
};

}  // namespace ostrel
