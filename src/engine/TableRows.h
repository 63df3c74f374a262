#pragma once

#include <compare>
#include <cstddef>
#include <cstdint>
#include <iterator>
#include <memory>
#include <utility>
#include <vector>

namespace ostrel {

/// A run of keys in ascending order, shared by the tables that are written at the same keys: the
/// soil and the root network write a row into every node's table at each of their steps, so the
/// keys of thousands of tables are the same and are kept once. Keys are only ever added at the
/// end of a run. A key written between two others gives a new run, the old one with that key
/// inserted, which the run remembers, so that the other tables written at that key move on to
/// the same new run.
struct SharedKeys {
    std::vector<double> keys;
    std::weak_ptr<SharedKeys> successor;  // this run with insertedKey at index insertedAt
    double insertedKey = 0;
    std::size_t insertedAt = 0;
};

/// The copies of one table, which one writer fills at the same keys. The run of keys that its
/// members extend; a member joins it when its first key is one of the run's.
struct KeyGroup {
    std::shared_ptr<SharedKeys> run;
};

/// The rows of a table in key order, without allocation per row. A table's newest rows are
/// usually at keys that the other copies of its table are written at as well: their keys are
/// then kept in a shared run and only the values here. Rows whose keys are the table's own (its
/// first rows, or all of them once it was written apart from its group) are kept as pairs before
/// the shared ones. Where a row is kept cannot be seen from outside: the rows, their order and
/// their values are those that were set. Rows are written and asked for mostly at the newest
/// keys, so searches start at the newest end.
class TableRows {
public:
    using key_type = double;
    using mapped_type = double;
    using Row = std::pair<double, double>;

    /// Rows are handed out by value: the key and the value of a shared row are in two places.
    class const_iterator {
    public:
        using iterator_category = std::random_access_iterator_tag;
        using value_type = Row;
        using difference_type = std::ptrdiff_t;
        using reference = Row;
        struct pointer {
            Row row;
            const Row* operator->() const { return &row; }
        };

        const_iterator() = default;
        const_iterator(const TableRows* rows, std::size_t index) : rows_(rows), index_(index) {}

        Row operator*() const { return rows_->row(index_); }
        pointer operator->() const { return {rows_->row(index_)}; }
        Row operator[](difference_type n) const { return *(*this + n); }

        const_iterator& operator++() { return *this += 1; }
        const_iterator& operator--() { return *this -= 1; }
        const_iterator operator++(int) {
            const_iterator before = *this;
            ++*this;
            return before;
        }
        const_iterator operator--(int) {
            const_iterator before = *this;
            --*this;
            return before;
        }
        const_iterator& operator+=(difference_type n) {
            index_ = static_cast<std::size_t>(static_cast<difference_type>(index_) + n);
            return *this;
        }
        const_iterator& operator-=(difference_type n) { return *this += -n; }
        friend const_iterator operator+(const_iterator i, difference_type n) { return i += n; }
        friend const_iterator operator+(difference_type n, const_iterator i) { return i += n; }
        friend const_iterator operator-(const_iterator i, difference_type n) { return i -= n; }
        friend difference_type operator-(const const_iterator& a, const const_iterator& b) {
            return static_cast<difference_type>(a.index_) - static_cast<difference_type>(b.index_);
        }
        friend bool operator==(const const_iterator& a, const const_iterator& b) {
            return a.index_ == b.index_;
        }
        friend auto operator<=>(const const_iterator& a, const const_iterator& b) {
            return a.index_ <=> b.index_;
        }

        std::size_t index() const { return index_; }

    private:
        const TableRows* rows_ = nullptr;
        std::size_t index_ = 0;
    };
    using const_reverse_iterator = std::reverse_iterator<const_iterator>;

    TableRows() = default;
    /// The copy has the same rows and belongs to the group of the original, which thereby gets
    /// one if it had none.
    TableRows(const TableRows& other);
    TableRows& operator=(const TableRows& other);
    /// The table moved from is left without rows.
    TableRows(TableRows&& other) noexcept;
    TableRows& operator=(TableRows&& other) noexcept;
    ~TableRows() = default;

    bool empty() const { return own_.empty() && sharedCount() == 0; }
    std::size_t size() const { return own_.size() + sharedCount(); }
    /// Where the values of the newest rows lie, for a writer to fetch ahead of its writes; null
    /// when no row is shared.
    const double* newestSharedValue() const {
        return sharedCount() == 0 ? nullptr : &values_.back();
    }
    /// Whether both tables keep their shared rows' keys in the same run.
    bool sharesKeysWith(const TableRows& other) const { return keys_ && keys_ == other.keys_; }
    const_iterator begin() const { return {this, 0}; }
    const_iterator end() const { return {this, size()}; }
    const_reverse_iterator rbegin() const { return const_reverse_iterator(end()); }
    const_reverse_iterator rend() const { return const_reverse_iterator(begin()); }

    double key(std::size_t i) const {
        return i < own_.size() ? own_[i].first : keys_->keys[first_ + (i - own_.size())];
    }
    double value(std::size_t i) const {
        return i < own_.size() ? own_[i].second : values_[dropped_ + (i - own_.size())];
    }
    Row row(std::size_t i) const { return {key(i), value(i)}; }

    /// The first row whose key is not below x.
    const_iterator lower_bound(double x) const {
        return {this, firstWhere([x](double k) { return k >= x; })};
    }
    /// The first row whose key is above x.
    const_iterator upper_bound(double x) const {
        return {this, firstWhere([x](double k) { return k > x; })};
    }
    /// The value at exactly key x; std::out_of_range when there is no such row.
    double at(double x) const;
    /// Enters the row, replacing a row at exactly that key.
    void set(double x, double y);
    /// Drops the rows before `cut`.
    void eraseBefore(const_iterator cut);
    /// Drops every row; the table stays in its group, so that its later rows can share keys.
    void clear();

private:
    /// The index of the first row for which `after` holds, `after` being false for a prefix
    /// and true for the rest; searched from the newest end in growing strides.
    template <class After>
    std::size_t firstWhere(After after) const {
        std::size_t high = size();
        std::size_t stride = 1;
        while (high > 0 && after(key(high - 1))) {
            std::size_t low = high > stride ? high - stride : 0;
            if (!after(key(low))) {
                // after(key(low)) is false and after(key(high)) true, or high is the end.
                ++low;
                while (low < high) {
                    const std::size_t middle = low + (high - low) / 2;
                    if (after(key(middle))) {
                        high = middle;
                    } else {
                        low = middle + 1;
                    }
                }
                return high;
            }
            high = low;
            stride *= 2;
        }
        return high;
    }

    /// Appends a row after all others at a key of the shared run, if the table can: false when
    /// its next shared key is another one, or it has no group whose run it can join at x.
    bool appendShared(double x, double y);
    /// Joins the group's run at key x, which must lie after every row; false if x is not in it
    /// and the run cannot take it.
    bool joinRun(double x);
    /// Enters a row between two shared ones, at index i, moving to the run that has x there.
    /// False if no run can have it without a copy of its own.
    bool insertShared(std::size_t i, double x, double y);
    /// Keeps the shared rows as pairs: the table was written apart from its group. Its later rows
    /// may share a run again.
    void leaveRun();
    /// Moves the shared rows onto the group's newest run when that run has their keys, in a row:
    /// a table that its writer no longer writes at every key (a run went on with a key it lacks)
    /// would otherwise keep an old run, with all its keys, alive to the end.
    void followGroupRun();

    /// The shared rows that the table holds: values_ less the values dropped before them.
    std::size_t sharedCount() const { return values_.size() - dropped_; }
    /// Room for one more shared value: the dropped values give theirs before the vector grows.
    void makeRoomForValue();
    /// Moves the shared values to the front of values_ over the dropped ones.
    void compactValues();

    std::vector<Row> own_;              // rows with keys of their own, before the shared ones
    std::shared_ptr<SharedKeys> keys_;  // the run of the shared rows; null when there are none
    // Two counts in one word.
    std::uint32_t first_ = 0;  // the index in the run of the first shared row
    /// Values cut from the front of values_ but not yet moved over: a table is cut at every
    /// collection, and moving its newest values to the front each time (a cut keeps days of
    /// them) touched every table's rows for nothing. They are moved when the vector is full or
    /// when the dropped values outnumber the rest.
    std::uint32_t dropped_ = 0;
    std::vector<double> values_;  // the values of the shared rows, after the dropped ones
    mutable std::shared_ptr<KeyGroup> group_;  // made when the table is first copied
};

}  // namespace ostrel
