#pragma once

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <vector>

#include "tools/Coordinates.h"
#include "tools/Interpolation.h"
#include "tools/Messages.h"
#include "tools/StateRate.h"
#include "tools/Time.h"

namespace ostrel {

/// How one entry of a history is kept. The general form stores the value as it is.
template <class Value>
struct HistoryRecord {
    Time time;
    Value value;

    HistoryRecord(Time t, const Value& v) : time(t), value(v) {}
    Value get() const { return value; }
    void set(const Value& v) { value = v; }
};

/// A variable's entry in 26 bytes, without padding: a run stores millions of them, and the
/// histories are most of its memory. The members are read and written by value only.
template <>
struct [[gnu::packed]] HistoryRecord<StateRate> {
    Time time;
    double state;
    double rate;
    bool stateEstimate;
    bool rateEstimate;

    HistoryRecord(Time t, const StateRate& v) : time(t) { set(v); }
    StateRate get() const { return {{state, stateEstimate}, {rate, rateEstimate}}; }
    void set(const StateRate& v) {
        state = v.state.value;
        rate = v.rate.value;
        stateEstimate = v.state.estimate;
        rateEstimate = v.rate.estimate;
    }
};

/// A point's entry in 58 bytes, where the general form takes 72: position and velocity without
/// the padding after each flag. Read and written by value only, as the variable's.
template <>
struct [[gnu::packed]] HistoryRecord<MovingCoordinate> {
    Time time;
    double x, y, z;
    double rateX, rateY, rateZ;
    bool stateEstimate;
    bool rateEstimate;

    HistoryRecord(Time t, const MovingCoordinate& v) : time(t) { set(v); }
    MovingCoordinate get() const {
        return {{x, y, z, stateEstimate}, {rateX, rateY, rateZ, rateEstimate}};
    }
    void set(const MovingCoordinate& v) {
        x = v.state.x;
        y = v.state.y;
        z = v.state.z;
        rateX = v.rate.x;
        rateY = v.rate.y;
        rateZ = v.rate.z;
        stateEstimate = v.state.estimate;
        rateEstimate = v.rate.estimate;
    }
};

/// The values that a time-driven object has computed, in ascending order of time, each time at
/// most once. Entries are addressed by index; a read of the model may append to or erase from a
/// history, so hold indices or times across one, never references.
template <class Value>
class History {
public:
    using Record = HistoryRecord<Value>;

    std::size_t size() const { return records_.size(); }
    bool empty() const { return records_.empty(); }

    Time time(std::size_t i) const { return records_[i].time; }
    Value operator[](std::size_t i) const { return records_[i].get(); }
    void set(std::size_t i, const Value& value) { records_[i].set(value); }

    Time newestTime() const { return records_.back().time; }
    Value newest() const { return records_.back().get(); }
    void setNewest(const Value& value) { records_.back().set(value); }
    std::size_t newestIndex() const { return records_.size() - 1; }

    /// The index of the first entry whose time is not below t, or size() if there is none.
    /// Requests come mostly for recent times, so the search starts at the newest end.
    std::size_t lowerBound(Time t) const {
        std::size_t high = records_.size();
        std::size_t step = 1;
        while (high > 0 && records_[high - 1].time >= t) {
            const std::size_t low = high > step ? high - step : 0;
            if (records_[low].time < t) {
                return static_cast<std::size_t>(
                    std::partition_point(records_.begin() + static_cast<std::ptrdiff_t>(low),
                                         records_.begin() + static_cast<std::ptrdiff_t>(high),
                                         [t](const Record& r) { return r.time < t; }) -
                    records_.begin());
            }
            high = low;
            step *= 2;
        }
        return high;
    }

    /// Enters the value at time t, replacing an entry at exactly that time.
    void insert(Time t, const Value& value) {
        const std::size_t i = lowerBound(t);
        if (i < records_.size() && records_[i].time == t) {
            records_[i].set(value);
        } else {
            // Grows by half rather than doubling: histories are most of a run's memory.
            if (records_.size() == records_.capacity()) {
                records_.reserve(records_.size() + records_.size() / 2 + 1);
            }
            records_.emplace(records_.begin() + static_cast<std::ptrdiff_t>(i), t, value);
        }
    }

    /// Removes the entries from index `first` on.
    void eraseFrom(std::size_t first) {
        records_.erase(records_.begin() + static_cast<std::ptrdiff_t>(first), records_.end());
    }
    /// Removes the entries before index `end`.
    void eraseBefore(std::size_t end) {
        records_.erase(records_.begin(), records_.begin() + static_cast<std::ptrdiff_t>(end));
    }
    void erase(std::size_t i) { records_.erase(records_.begin() + static_cast<std::ptrdiff_t>(i)); }
    void clear() { records_.clear(); }

private:
    std::vector<Record> records_;
};

/// The newest entry that is not an estimate: integration goes on from it. The first entry counts
/// as sure even when flagged.
template <class Value>
std::size_t newestSureIndex(const History<Value>& history) {
    std::size_t i = history.newestIndex();
    while (i > 0 && history[i].state.estimate) --i;
    return i;
}

/// Lets go of the entries before `cut`, keeping what later requests need: the entry at or just
/// before the cut, so that times from the cut on still interpolate, and the newest entry that is
/// not an estimate, from which integration goes on.
template <class Value>
void discardBefore(History<Value>& history, Time cut) {
    if (history.empty()) return;
    std::size_t keepFrom = history.lowerBound(cut);
    if (keepFrom > 0 && (keepFrom == history.size() || history.time(keepFrom) > cut)) --keepFrom;
    history.eraseBefore(std::min(keepFrom, newestSureIndex(history)));
}

/// The value at time t, from the stored entries on either side of it. An entry less than
/// timeTolerance after t is taken as stored; nothing is extrapolated.
template <class Value>
Value interpolate(Time t, const History<Value>& history) {
    if (history.empty()) msg::error("interpolate: there is no data in the table.");
    const std::size_t i = history.lowerBound(t);
    if (i < history.size()) {
        if (history.time(i) - t < timeTolerance) return history[i];
        if (i == 0) msg::error("interpolate: extrapolation requested before table ");
        Value result;
        linearInterpolation(history.time(i - 1), history.time(i), t, history[i - 1], history[i],
                            result);
        return result;
    }
    if (t - history.newestTime() < timeTolerance) return history.newest();
    msg::error("interpolate: extrapolation requested beyond table");
}

}  // namespace ostrel
