#include "engine/TableRows.h"

#include <algorithm>
#include <stdexcept>
#include <utility>

namespace ostrel {
namespace {

/// Room for this many rows may stay unused after a cut.
constexpr std::size_t spareRowsKept = 8;

/// The room for one more element when `size` fill `room`: grown by half rather than doubled,
/// the rows of the soil's tables being most of a coupled run's memory.
std::size_t roomForOneMore(std::size_t size, std::size_t room) {
    return size == room ? size + size / 2 + 1 : room;
}

/// Whether the room of rows cut from the front should be given back, most of it being unused: a
/// table that held many rows (before its first collection, or while its writer took short
/// steps) would otherwise keep that room to the end of the run. A table whose rows come and go
/// at a steady pace keeps its room, rather than being moved at every cut and growing again.
bool roomIsSpare(std::size_t size, std::size_t room) { return room > 2 * size + spareRowsKept; }

}  // namespace

void TableRows::FreeOwnRows::operator()(OwnRows* rows) const noexcept {
#if defined(__cpp_sized_deallocation)
    ::operator delete(rows, OwnRows::bytes(rows->capacity));
#else
    ::operator delete(rows);  // Clang without -fsized-deallocation
#endif
}

TableRows::TableRows(const TableRows& other)
    : valueCount_(static_cast<std::uint32_t>(other.sharedCount())),
      valueRoom_(valueCount_),
      first_(other.first_),
      keys_(other.keys_) {
    if (const std::size_t own = other.ownCount(); own > 0) {
        reserveOwn(own);
        std::copy_n(other.own_->rows(), own, own_->rows());
        own_->size = static_cast<std::uint32_t>(own);
    }
    if (valueCount_ > 0) {
        values_ = std::make_unique_for_overwrite<double[]>(valueCount_);
        std::copy_n(other.values_.get() + other.dropped_, valueCount_, values_.get());
    }
    if (!other.group_) other.group_ = Held<KeyGroup>::make();
    group_ = other.group_;
}

TableRows::TableRows(TableRows&& other) noexcept
    : values_(std::move(other.values_)),
      valueCount_(std::exchange(other.valueCount_, 0)),
      dropped_(std::exchange(other.dropped_, 0)),
      valueRoom_(std::exchange(other.valueRoom_, 0)),
      first_(std::exchange(other.first_, 0)),
      keys_(std::move(other.keys_)),
      own_(std::move(other.own_)),
      group_(std::move(other.group_)) {}

TableRows& TableRows::operator=(TableRows&& other) noexcept {
    if (this != &other) {
        values_ = std::move(other.values_);
        valueCount_ = std::exchange(other.valueCount_, 0);
        dropped_ = std::exchange(other.dropped_, 0);
        valueRoom_ = std::exchange(other.valueRoom_, 0);
        first_ = std::exchange(other.first_, 0);
        keys_ = std::move(other.keys_);
        own_ = std::move(other.own_);
        group_ = std::move(other.group_);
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
    const std::size_t own = ownCount();
    if (i < size() && key(i) == x) {
        if (i < own) {
            own_->row(i).value = y;
        } else {
            values_[dropped_ + (i - own)] = y;
        }
        return;
    }
    if (i == size() && appendShared(x, y)) return;
    if (i > own && i < size() && insertShared(i, x, y)) return;
    // A row before the shared ones, or one that no shared run can take.
    if (i > own) leaveRun();
    insertOwn(i, x, y);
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
            keys_->forgetSuccessor();  // made before this key, it lacks it
        }
    }
    makeRoomForValue();
    values_[valueCount_++] = y;
    return true;
}

bool TableRows::joinRun(double x) {
    if (!group_) return false;
    Held<SharedKeys>& run = group_->run;
    // A run that no table uses any more is replaced when it cannot take x, so that a group
    // whose tables all left it can start again.
    if (!run || (run.holders() == 1 && !run->keys.empty() && x > run->keys.back())) {
        run = Held<SharedKeys>::make();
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
    const std::size_t local = i - ownCount();
    const std::size_t at = first_ + local;
    Held<SharedKeys> next(keys_->successor);
    if (!next || keys_->insertedAt != at || keys_->insertedKey != x) {
        // The first table of its group with this key: a new run, unless the run already has
        // another successor, which other tables follow (a copy for each table would be slow).
        if (next) return false;
        next = Held<SharedKeys>::make();
        const std::vector<double>& keys = keys_->keys;
        next->keys.reserve(keys.size() + keys.size() / 8 + 1);
        next->keys.assign(keys.begin(), keys.begin() + static_cast<std::ptrdiff_t>(at));
        next->keys.push_back(x);
        next->keys.insert(next->keys.end(), keys.begin() + static_cast<std::ptrdiff_t>(at),
                          keys.end());
        keys_->setSuccessor(next.get());
        keys_->insertedAt = at;
        keys_->insertedKey = x;
        if (group_ && group_->run == keys_) group_->run = next;
    }
    // The old run goes here if this table was its last; it then clears the new one's link.
    keys_ = std::move(next);
    makeRoomForValue();
    double* const place = values_.get() + dropped_ + local;
    std::copy_backward(place, values_.get() + valueCount_, values_.get() + valueCount_ + 1);
    *place = y;
    ++valueCount_;
    return true;
}

void TableRows::leaveRun() {
    const std::size_t own = ownCount();
    reserveOwn(size());
    for (std::size_t i = 0; i < sharedCount(); ++i) {
        own_->row(own + i) = {keys_->keys[first_ + i], values_[dropped_ + i]};
    }
    own_->size = static_cast<std::uint32_t>(own + sharedCount());
    // The room of the values is kept, for the shared rows that may come later.
    valueCount_ = 0;
    dropped_ = 0;
    keys_.reset();
    first_ = 0;
}

void TableRows::insertOwn(std::size_t i, double x, double y) {
    const std::size_t own = ownCount();
    reserveOwn(roomForOneMore(own, own_ ? own_->capacity : 0));
    OwnRow* const rows = own_->rows();
    std::copy_backward(rows + i, rows + own, rows + own + 1);
    rows[i] = {x, y};
    ++own_->size;
}

void TableRows::reserveOwn(std::size_t rows) {
    if (own_ && rows <= own_->capacity) return;
    void* const block = ::operator new(OwnRows::bytes(rows));
    std::unique_ptr<OwnRows, FreeOwnRows> grown(new (block) OwnRows{
        static_cast<std::uint32_t>(ownCount()), static_cast<std::uint32_t>(rows)});
    if (own_) std::copy_n(own_->rows(), own_->size, grown->rows());
    own_ = std::move(grown);
}

void TableRows::shrinkOwn() {
    const std::size_t own = ownCount();
    if (own == 0) {
        own_.reset();
    } else if (own < own_->capacity) {
        std::unique_ptr<OwnRows, FreeOwnRows> kept = std::move(own_);
        reserveOwn(own);
        std::copy_n(kept->rows(), own, own_->rows());
        own_->size = kept->size;
    }
}

void TableRows::eraseBefore(const_iterator cut) {
    std::size_t drop = cut.index();
    const std::size_t ownDropped = std::min(drop, ownCount());
    if (ownDropped > 0) {
        OwnRow* const rows = own_->rows();
        std::copy(rows + ownDropped, rows + own_->size, rows);
        own_->size -= static_cast<std::uint32_t>(ownDropped);
    }
    // Most tables keep a row or two of their own only until their first cut (the soil's first
    // entry of a node's table, before the node's rows join the shared run): the room of those
    // few rows would otherwise stay with every table to the end.
    if (ownCount() == 0) {
        own_.reset();
    } else if (ownDropped > 0 && roomIsSpare(own_->size, own_->capacity)) {
        shrinkOwn();
    }
    drop -= ownDropped;
    if (drop == 0) return;
    if (drop == sharedCount()) {
        valueCount_ = 0;
        dropped_ = 0;
        if (roomIsSpare(0, valueRoom_)) reallocateValues(0);
        keys_.reset();
        first_ = 0;
        return;
    }
    dropped_ += static_cast<std::uint32_t>(drop);
    first_ += static_cast<std::uint32_t>(drop);
    if (dropped_ > sharedCount()) {
        compactValues();
        if (roomIsSpare(valueCount_, valueRoom_)) reallocateValues(valueCount_);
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
    // The room is kept, for the rows the writer enters next.
    if (own_) own_->size = 0;
    valueCount_ = 0;
    dropped_ = 0;
    keys_.reset();
    first_ = 0;
}

void TableRows::makeRoomForValue() {
    if (valueCount_ == valueRoom_ && dropped_ > 0) {
        compactValues();
    } else {
        reallocateValues(roomForOneMore(valueCount_, valueRoom_));
    }
}

void TableRows::reallocateValues(std::size_t values) {
    if (values == valueRoom_) return;
    std::unique_ptr<double[]> moved;
    if (values > 0) {
        moved = std::make_unique_for_overwrite<double[]>(values);
        std::copy_n(values_.get(), valueCount_, moved.get());
    }
    values_ = std::move(moved);
    valueRoom_ = static_cast<std::uint32_t>(values);
}

void TableRows::compactValues() {
    std::copy(values_.get() + dropped_, values_.get() + valueCount_, values_.get());
    valueCount_ -= dropped_;
    dropped_ = 0;
}

}  // namespace ostrel
