#include "engine/TableRows.h"

#include <algorithm>
#include <stdexcept>
#include <utility>

namespace ostrel {
namespace {

/// Room for this many rows may stay unused after a cut.
constexpr std::size_t spareRowsKept = 8;

/// Room for one more element, grown by half rather than doubled: the rows of the soil's
/// tables are most of a coupled run's memory.
template <class Vector>
void makeRoomForOne(Vector& v) {
    if (v.size() == v.capacity()) v.reserve(v.size() + v.size() / 2 + 1);
}

/// Gives back the room of the rows cut from the front when most of it is unused: a table that
/// held many rows (before its first collection, or while its writer took short steps) would
/// otherwise keep that room to the end of the run. A table whose rows come and go at a steady
/// pace keeps its room, rather than being moved at every cut and growing again.
template <class Vector>
void releaseSpare(Vector& v) {
    if (v.capacity() > 2 * v.size() + spareRowsKept) v.shrink_to_fit();
}

}  // namespace

TableRows::TableRows(const TableRows& other)
    : own_(other.own_),
      keys_(other.keys_),
      first_(other.first_),
      values_(other.values_.begin() + static_cast<std::ptrdiff_t>(other.dropped_),
              other.values_.end()) {
    if (!other.group_) other.group_ = std::make_shared<KeyGroup>();
    group_ = other.group_;
}

TableRows::TableRows(TableRows&& other) noexcept
    : own_(std::move(other.own_)),
      keys_(std::move(other.keys_)),
      first_(std::exchange(other.first_, 0)),
      dropped_(std::exchange(other.dropped_, 0)),
      values_(std::move(other.values_)),
      group_(std::move(other.group_)) {
    other.own_.clear();
    other.values_.clear();
}

TableRows& TableRows::operator=(TableRows&& other) noexcept {
    if (this != &other) {
        own_ = std::move(other.own_);
        keys_ = std::move(other.keys_);
        first_ = std::exchange(other.first_, 0);
        dropped_ = std::exchange(other.dropped_, 0);
        values_ = std::move(other.values_);
        group_ = std::move(other.group_);
        other.own_.clear();
        other.values_.clear();
    }
    return *this;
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
            values_[dropped_ + (i - own_.size())] = y;
        }
        return;
    }
    if (i == size() && appendShared(x, y)) return;
    if (i > own_.size() && i < size() && insertShared(i, x, y)) return;
    // A row before the shared ones, or one that no shared run can take.
    if (i > own_.size()) leaveRun();
    makeRoomForOne(own_);
    own_.emplace(own_.begin() + static_cast<std::ptrdiff_t>(i), x, y);
}

bool TableRows::appendShared(double x, double y) {
    if (sharedCount() == 0) {
        if (!joinRun(x)) return false;
    } else {
        std::vector<double>& keys = keys_->keys;
        const std::size_t next = first_ + sharedCount();
        if (next < keys.size()) {
            if (keys[next] != x) return false;
        } else {
            // This table is the first of its group at this key; x lies after the run's last.
            // The other tables' rows are ranges of the run, which this leaves as they were.
            keys.push_back(x);
            keys_->successor.reset();  // made before this key, it lacks it
        }
    }
    makeRoomForValue();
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
    first_ = static_cast<std::uint32_t>(at);
    return true;
}

bool TableRows::insertShared(std::size_t i, double x, double y) {
    const std::size_t local = i - own_.size();
    const std::size_t at = first_ + local;
    std::shared_ptr<SharedKeys> next = keys_->successor.lock();
    if (!next || keys_->insertedAt != at || keys_->insertedKey != x) {
        // The first table of its group with this key: a new run, unless the run already has
        // another successor, which other tables follow (a copy for each table would be slow).
        if (next) return false;
        next = std::make_shared<SharedKeys>();
        const std::vector<double>& keys = keys_->keys;
        next->keys.reserve(keys.size() + keys.size() / 8 + 1);
        next->keys.assign(keys.begin(), keys.begin() + static_cast<std::ptrdiff_t>(at));
        next->keys.push_back(x);
        next->keys.insert(next->keys.end(), keys.begin() + static_cast<std::ptrdiff_t>(at),
                          keys.end());
        keys_->successor = next;
        keys_->insertedAt = at;
        keys_->insertedKey = x;
        if (group_ && group_->run == keys_) group_->run = next;
    }
    keys_ = std::move(next);
    makeRoomForValue();
    values_.insert(values_.begin() + static_cast<std::ptrdiff_t>(dropped_ + local), y);
    return true;
}

void TableRows::leaveRun() {
    own_.reserve(size());
    for (std::size_t i = 0; i < sharedCount(); ++i) {
        own_.emplace_back(keys_->keys[first_ + i], values_[dropped_ + i]);
    }
    values_ = {};
    dropped_ = 0;
    keys_.reset();
    first_ = 0;
}

void TableRows::eraseBefore(const_iterator cut) {
    std::size_t drop = cut.index();
    const std::size_t ownDropped = std::min(drop, own_.size());
    own_.erase(own_.begin(), own_.begin() + static_cast<std::ptrdiff_t>(ownDropped));
    // Most tables keep a row or two of their own only until their first cut (the soil's first
    // entry of a node's table, before the node's rows join the shared run): the room of those
    // few rows would otherwise stay with every table to the end.
    if (own_.empty()) {
        std::vector<Row>().swap(own_);  // `own_ = {}` would keep the room
    } else if (ownDropped > 0) {
        releaseSpare(own_);
    }
    drop -= ownDropped;
    if (drop == 0) return;
    if (drop == sharedCount()) {
        values_.clear();
        dropped_ = 0;
        releaseSpare(values_);
        keys_.reset();
        first_ = 0;
        return;
    }
    dropped_ += static_cast<std::uint32_t>(drop);
    first_ += static_cast<std::uint32_t>(drop);
    if (dropped_ > sharedCount()) {
        compactValues();
        releaseSpare(values_);
    }
    followGroupRun();
}

void TableRows::followGroupRun() {
    if (!group_ || !group_->run || group_->run == keys_) return;
    const std::vector<double>& run = group_->run->keys;
    const std::vector<double>& mine = keys_->keys;
    const auto found = std::lower_bound(run.begin(), run.end(), mine[first_]);
    const auto at = static_cast<std::size_t>(found - run.begin());
    if (run.size() - at < sharedCount()) return;
    for (std::size_t i = 0; i < sharedCount(); ++i) {
        if (run[at + i] != mine[first_ + i]) return;
    }
    keys_ = group_->run;
    first_ = static_cast<std::uint32_t>(at);
}

void TableRows::clear() {
    own_ = {};
    values_ = {};
    dropped_ = 0;
    keys_.reset();
    first_ = 0;
}

void TableRows::makeRoomForValue() {
    if (values_.size() == values_.capacity() && dropped_ > 0) {
        compactValues();
    } else {
        makeRoomForOne(values_);
    }
}

void TableRows::compactValues() {
    values_.erase(values_.begin(), values_.begin() + static_cast<std::ptrdiff_t>(dropped_));
    dropped_ = 0;
}

}  // namespace ostrel
