#include "engine/OstrelTable.h"

#include <cmath>
#include <iterator>

#include "engine/Database.h"
#include "tools/Interpolation.h"
#include "tools/Messages.h"
#include "tools/Text.h"
#include "tools/TimeConversion.h"

namespace ostrel {
namespace {

constexpr double keyTolerance = 1e-5;
/// Answers further than this after the last key count as estimates (key units).
constexpr double estimatedBeyond = 0.1;
/// Answers further than this after the last key are warned about (key units).
constexpr double warnedBeyond = 0.2 + 1e-5;
/// The rate is the slope between t - this and t + this.
constexpr double rateHalfInterval = 0.1;
/// Garbage collection leaves at least this many rows, and starts only above twice as many.
constexpr std::size_t rowsKept = 5;
constexpr std::size_t rowsBeforeCollection = 10;

// Made once: making a Name from text costs a hash lookup, and tables are read at every step.
const Name day("day");
const Name degreesDay("degreesC.day");
const Name centimetre("cm");
const Name multiplierName("multiplier");

bool isTimeUnit(Name unit) { return unit == day || unit == degreesDay; }

/// The number of the keys' unit's name, which a table keeps in 30 bits.
std::uint32_t keptNameNumber(Name unit) {
    constexpr std::uint32_t largest = (std::uint32_t{1} << 30) - 1;
    if (unit.number() > largest) {
        msg::error("OstrelTable: more than " + std::to_string(largest) +
                   " names in one run; the unit '" + unit.text() + "' is one too many");
    }
    return unit.number();
}

}  // namespace

template <class T>
OstrelTable<T>::OstrelTable(Name name, OstrelBase* parent, std::string_view function,
                            const Unit& unit, Time startTime, Time endTime,
                            std::string_view column1Name, const Unit& column1Unit)
    : OstrelDynamic(name, parent, function, unit, startTime, endTime),
      nameColumn1_(column1Name),
      unitColumn1_(keptNameNumber(column1Unit.name)) {
    garbageCollectionOff();
}

template <class T>
OstrelTable<T>::OstrelTable(OstrelBase* parent, Time t, const OstrelTable& source)
    : OstrelDynamic(parent, t, source),
      values_(source.values_),
      nameColumn1_(source.nameColumn1_),
      unitColumn1_(source.unitColumn1_),
      stepInterpolation_(source.stepInterpolation_) {
    // Copies of time tables are filled during the run, so their old rows may go.
    if (column1UnitName() == day) setGarbageCollection(true);
}

template <class T>
OstrelBase* OstrelTable<T>::createAcopy(OstrelBase* parent, Time t) const {
    return new OstrelTable(parent, t, *this);
}

template <class T>
void OstrelTable<T>::setInterpolationMethod(std::string_view name) {
    if (name == "step") {
        stepInterpolation_ = 1;
    } else if (name == "linear") {
        stepInterpolation_ = 0;
    } else {
        msg::error("OstrelTable: unknown interpolation method '" + std::string(name) + "' for '" +
                   getPath() + "'. Use linear or step.");
    }
}

template <class T>
void OstrelTable<T>::set(double x, double y) {
    values_.set(x, y);
}

template <class T>
bool OstrelTable<T>::hasRows() {
    if (!values_.empty()) return true;
    if (DerivativeBase* function = getRateCalculator()) {
        double ignored = 0;
        function->calculate(getStartTime(), ignored);
    }
    return !values_.empty();
}

template <class T>
void OstrelTable<T>::requireRows() {
    if (!hasRows()) msg::error("OstrelTable: Table '" + getPath() + "' is empty.");
}

template <class T>
double OstrelTable<T>::scaled(double value) {
    if (multiplierPending_ && !multiplier()) {
        // Looked up without making a list of children: most tables have none.
        const Database* const children = hasChildren();
        OstrelBase* const found = children ? children->existing(multiplierName) : nullptr;
        if (found) {
            setMultiplier(found);
        } else {
            multiplierPending_ = 0;
        }
    }
    // Asked without a time, like the multiplier of a number constant: kept on purpose.
    if (multiplierPending_) {
        double scale = 0;
        multiplier()->get(scale);
        value *= scale;
    }
    return value;
}

template <class T>
double OstrelTable<T>::lookUp(double x) {
    const auto first = values_.begin();
    const auto last = std::prev(values_.end());
    if (x < first->first) {
        if (first->first - x > keyTolerance) {
            msg::warning("OstrelTable:get: extrapolation requested in table: " + getName() +
                         ". Requested value: " + convertToString(x) +
                         ". Min value: " + convertToString(first->first) +
                         ". Max value: " + convertToString(last->first) +
                         ". StartTime: " + convertToString(getStartTime()) +
                         ". Table size: " + std::to_string(values_.size()));
        }
        return first->second;
    }
    if (x - keyTolerance > last->first) {
        double y = last->second;
        if (values_.size() > 2 && !stepInterpolation_) {
            const auto before = std::prev(last);
            linearInterpolation(before->first, last->first, x, before->second, last->second, y);
            // The line may not cross zero where the table does not.
            if (before->second * last->second > 0 && y * last->second < 0) y = 0;
        }
        if (x - last->first > estimatedBeyond) {
            addToPredictorList(this);
            if (x - warnedBeyond > last->first) {
                msg::warning("OstrelTable:: extrapolation at end of table " + getName());
            }
        }
        return y;
    }
    if (!stepInterpolation_) return interpolate(x, values_);
    const double snapped = std::round(x / keyTolerance) * keyTolerance;
    auto row = values_.upper_bound(snapped);
    if (row != values_.begin()) --row;
    return row->second;
}

template <class T>
void OstrelTable<T>::get(Time t, double& out) {
    guardStack();
    double x = t;
    if (column1UnitName() == degreesDay) {
        x = TimeConversion::timeToDegreesDays(t);
        if (getRateCalculator()) {
            msg::error("OstrelTable: rate calculator combined with degreesC.day table in " +
                       getName());
        }
    }
    requireRows();
    // The model function answers by writing rows; what it returns is not used.
    if (DerivativeBase* function = getRateCalculator()) {
        double ignored = 0;
        if (lastCollection_ < getStartTime() && x < values_.begin()->first) {
            function->calculate(x, ignored);
        }
        if (x > values_.rbegin()->first + keyTolerance) function->calculate(x, ignored);
    }
    out = scaled(lookUp(x));
}

template <class T>
void OstrelTable<T>::getRate(Time t, double& out) {
    guardStack();
    requireRows();
    double a = t - rateHalfInterval;
    double b = t + rateHalfInterval;
    const double firstKey = values_.begin()->first;
    const double lastKey = values_.rbegin()->first;
    if (firstKey > a && t >= firstKey) a = firstKey;
    if (b > lastKey && t <= lastKey && values_.size() > 1) b = lastKey;
    const double ya = valueAt(a);
    const double yb = valueAt(b);
    out = (yb - ya) / (b - a);
}

template <class T>
void OstrelTable<T>::failDimensions(std::string_view operation) const {
    msg::error("OstrelTable::" + std::string(operation) +
               "(time,coordinate,y) cannot reduce dimensionality for units of column1 of table "
               "\"" +
               getPath() + "\" are not cm or day but " + column1UnitName().text());
}

template <class T>
void OstrelTable<T>::get(Time t, const Coordinate& position, double& out) {
    if (isTimeUnit(column1UnitName())) {
        get(t, out);
    } else if (column1UnitName() == centimetre) {
        get(position.y, out);
    } else {
        failDimensions("get");
    }
}

// A depth profile does not change in time, so its rate at a place is 0.
template <class T>
void OstrelTable<T>::getRate(Time t, const Coordinate& position, double& out) {
    (void)position;
    if (isTimeUnit(column1UnitName())) {
        getRate(t, out);
    } else if (column1UnitName() == centimetre) {
        out = 0;
    } else {
        failDimensions("getRate");
    }
}

template <class T>
void OstrelTable<T>::collectGarbage(Time t) {
    if (!garbageCollectionIsOn() || values_.size() <= rowsBeforeCollection ||
        !(t > lastCollection_)) {
        return;
    }
    auto cut = std::prev(values_.end(), static_cast<std::ptrdiff_t>(rowsKept));
    if (t < cut->first) cut = values_.lower_bound(t);
    values_.eraseBefore(cut);
    lastCollection_ = t;
}

template class OstrelTable<double>;

}  // namespace ostrel
