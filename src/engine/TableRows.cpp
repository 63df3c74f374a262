#include "engine/TableRows.h"

#include <algorithm>
#include <stdexcept>

namespace ostrel {
namespace {

/// Room for one more element, grown by half rather than doubled: the rows of the soil's
/// tables are most of a coupled run's memory.
template <class Vector>
void makeRoomForOne(Vector& v) {
    if (v.size() == v.capacity()) v.reserve(v.size() + v.size() / 2 + 1);
}

}  // namespace

TableRows::TableRows(const TableRows& other)
    : own_(other.own_), keys_(other.keys_), first_(other.first_), values_(other.values_) {
    if (!other.group_) other.group_ = std::make_shared<KeyGroup>();
    group_ = other.group_;
}

TableRows& TableRows::operator=(const TableRows& other) {
    if (this != &other) *this = TableRows(other);
    return *this;
}

double TableRows::at(double x) const {
    const std::size_t i = lower_bound(x).index();
    if (i == size() || key(i) != x) throw std::out_of_range("TableRows::at: no such key");
    return value(i);
}

void TableRows::set(double x, double y) {
    const std::size_t i = lower_bound(x).index();
    if (i < size() && key(i) == x) {
        if (i < own_.size()) {
            own_[i].second = y;
        } else {
            values_[i - own_.size()] = y;
        }
        return;
    }
    if (i == size() && appendShared(x, y)) return;
    // A row before the shared ones, or one that the shared run cannot take.
    if (i > own_.size() || (i == size() && !values_.empty())) leaveRun();
    makeRoomForOne(own_);
    own_.emplace(own_.begin() + static_cast<std::ptrdiff_t>(i), x, y);
}

bool TableRows::appendShared(double x, double y) {
    if (!mayShare_) return false;
    if (values_.empty()) {
        if (!joinRun(x)) return false;
    } else {
        std::vector<double>& keys = keys_->keys;
        const std::size_t next = first_ + values_.size();
        if (next < keys.size()) {
            if (keys[next] != x) return false;
        } else {
            // This table is the first of its group at this key; x lies after the run's last.
            keys.push_back(x);
        }
    }
    makeRoomForOne(values_);
    values_.push_back(y);
    return true;
}

bool TableRows::joinRun(double x) {
    if (!group_) return false;
    std::shared_ptr<SharedKeys>& run = group_->run;
    // A run that no table uses any more is replaced when it cannot take x, so that a group
    // whose tables all left it can start again.
    if (!run || (run.use_count() == 1 && !run->keys.empty() && x > run->keys.back())) {
        run = std::make_shared<SharedKeys>();
    }
    std::vector<double>& keys = run->keys;
    std::size_t at = keys.size();
    if (keys.empty()) {
        keys.push_back(x);
        at = 0;
    } else {
        // Another table leads the run; x must be one of its keys, mostly the newest one.
        const auto found = std::lower_bound(keys.begin(), keys.end(), x);
        if (found == keys.end() || *found != x) return false;
        at = static_cast<std::size_t>(found - keys.begin());
    }
    keys_ = run;
    first_ = at;
    return true;
}

void TableRows::leaveRun() {
    own_.reserve(size());
    for (std::size_t i = 0; i < values_.size(); ++i) {
        own_.emplace_back(keys_->keys[first_ + i], values_[i]);
    }
    values_ = {};
    keys_.reset();
    first_ = 0;
    mayShare_ = false;
}

void TableRows::eraseBefore(const_iterator cut) {
    std::size_t drop = cut.index();
    const std::size_t ownDropped = std::min(drop, own_.size());
    own_.erase(own_.begin(), own_.begin() + static_cast<std::ptrdiff_t>(ownDropped));
    drop -= ownDropped;
    if (drop == 0) return;
    values_.erase(values_.begin(), values_.begin() + static_cast<std::ptrdiff_t>(drop));
    first_ += drop;
    if (values_.empty()) {
        keys_.reset();
        first_ = 0;
    }
}

}  // namespace ostrel
