#pragma once

#include <compare>
#include <cstddef>
#include <cstdint>
#include <iterator>
#include <memory>
#include <new>
#include <utility>
#include <vector>

namespace ostrel {

/// Holds an object that counts its holders itself, in its member `references`: the runs of
/// keys and the groups below are each held by up to thousands of tables, and a count in the
/// object makes a holder one pointer, where a std::shared_ptr takes two and counts with atomic
/// operations. Tables are written from one thread.
template <class T>
class Held {
public:
    Held() = default;
    /// Holds `object` (which may be null) once more.
    explicit Held(T* object) : object_(object) {
        if (object_) ++object_->references;
    }
    /// A new object, held once.
    static Held make() { return Held(new T); }
    Held(const Held& other) : Held(other.object_) {}
    Held(Held&& other) noexcept : object_(std::exchange(other.object_, nullptr)) {}
    Held& operator=(const Held& other) {
        Held(other).swap(*this);
        return *this;
    }
    Held& operator=(Held&& other) noexcept {
        Held(std::move(other)).swap(*this);
        return *this;
    }
    ~Held() {
        if (object_ && --object_->references == 0) delete object_;
    }

    void reset() { Held().swap(*this); }
    void swap(Held& other) noexcept { std::swap(object_, other.object_); }
    T* get() const { return object_; }
    T* operator->() const { return object_; }
    explicit operator bool() const { return object_ != nullptr; }
    /// How many hold the object; 0 when there is none.
    std::uint32_t holders() const { return object_ ? object_->references : 0; }
    friend bool operator==(const Held& a, const Held& b) { return a.object_ == b.object_; }

private:
    T* object_ = nullptr;
};

/// A run of keys in ascending order, shared by the tables that are written at the same keys: the
/// soil and the root network write a row into every node's table at each of their steps, so the
/// keys of thousands of tables are the same and are kept once. Keys are only ever added at the
/// end of a run. A key written between two others gives a new run, the old one with that key
/// inserted, which the run remembers, so that the other tables written at that key move on to
/// the same new run.
///
/// A run does not hold its successor: once no table uses the successor it goes, and the run
/// forgets it (and may make another, for another key). Each run is the successor of at most one
/// other, so the two keep a link to each other, and whichever goes first clears the other's.
struct SharedKeys {
    SharedKeys() = default;
    SharedKeys(const SharedKeys&) = delete;
    SharedKeys& operator=(const SharedKeys&) = delete;
    ~SharedKeys() {
        forgetSuccessor();
        if (predecessor) predecessor->successor = nullptr;
    }

    /// `next`, which has no predecessor yet, becomes the successor.
    void setSuccessor(SharedKeys* next) {
        forgetSuccessor();
        successor = next;
        next->predecessor = this;
    }
    void forgetSuccessor() {
        if (successor) successor->predecessor = nullptr;
        successor = nullptr;
    }

    std::vector<double> keys;
    SharedKeys* successor = nullptr;    // this run with insertedKey at index insertedAt; not held
    SharedKeys* predecessor = nullptr;  // the run whose successor this one is
    double insertedKey = 0;
    std::size_t insertedAt = 0;
    std::uint32_t references = 0;  // the tables and the group that hold the run
};

/// The copies of one table, which one writer fills at the same keys. The run of keys that its
/// members extend; a member joins it when its first key is one of the run's.
struct KeyGroup {
    Held<SharedKeys> run;
    std::uint32_t references = 0;  // the tables of the group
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

    bool empty() const { return ownCount() == 0 && sharedCount() == 0; }
    std::size_t size() const { return ownCount() + sharedCount(); }
    /// Where the values of the newest rows lie, for a writer to fetch ahead of its writes; null
    /// when no row is shared.
    const double* newestSharedValue() const {
        return sharedCount() == 0 ? nullptr : &values_[valueCount_ - 1];
    }
    /// Whether both tables keep their shared rows' keys in the same run.
    bool sharesKeysWith(const TableRows& other) const { return keys_ && keys_ == other.keys_; }
    const_iterator begin() const { return {this, 0}; }
    const_iterator end() const { return {this, size()}; }
    const_reverse_iterator rbegin() const { return const_reverse_iterator(end()); }
    const_reverse_iterator rend() const { return const_reverse_iterator(begin()); }

    double key(std::size_t i) const {
        const std::size_t own = ownCount();
        return i < own ? own_->row(i).key : keys_->keys[first_ + (i - own)];
    }
    double value(std::size_t i) const {
        const std::size_t own = ownCount();
        return i < own ? own_->row(i).value : values_[dropped_ + (i - own)];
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

    /// A row whose key is the table's own.
    struct OwnRow {
        double key;
        double value;
    };
    /// The rows with keys of their own, in one block behind their count and room. Most tables
    /// have none (a node's tables have a row or two of their own until their first cut), so
    /// the table keeps a pointer to the block, null when there is none, instead of a vector.
    struct OwnRows {
        std::uint32_t size;
        std::uint32_t capacity;

        // The rows follow the count and room in the same block.
        OwnRow* rows() {
            return std::launder(
                reinterpret_cast<OwnRow*>(reinterpret_cast<char*>(this) + sizeof(OwnRows)));
        }
        const OwnRow* rows() const {
            return std::launder(reinterpret_cast<const OwnRow*>(
                reinterpret_cast<const char*>(this) + sizeof(OwnRows)));
        }
        OwnRow& row(std::size_t i) { return rows()[i]; }
        const OwnRow& row(std::size_t i) const { return rows()[i]; }
        static std::size_t bytes(std::size_t capacity) {
            return sizeof(OwnRows) + capacity * sizeof(OwnRow);
        }
    };
    static_assert(sizeof(OwnRows) % alignof(OwnRow) == 0, "the rows follow the count aligned");
    struct FreeOwnRows {
        void operator()(OwnRows* rows) const noexcept;
    };

    std::size_t ownCount() const { return own_ ? own_->size : 0; }
    /// Enters a row of its own at index i, which no shared row may precede.
    void insertOwn(std::size_t i, double x, double y);
    /// Room for at least `rows` rows of its own: exactly that many when it grows.
    void reserveOwn(std::size_t rows);
    /// Gives the room of the own rows back, to the rows held (to nothing when there are none).
    void shrinkOwn();

    /// The shared rows that the table holds: the values less those dropped before them.
    std::size_t sharedCount() const { return valueCount_ - dropped_; }
    /// Room for one more shared value: the dropped values give theirs before the room grows.
    void makeRoomForValue();
    /// Moves the shared values to the front over the dropped ones.
    void compactValues();
    /// Room for exactly `values` values (at least as many as there are), moved over.
    void reallocateValues(std::size_t values);

    // The values first, and with them all that newestSharedValue() reads: a writer that fetches
    // the start of a table ahead of its writes finds them there.
    std::unique_ptr<double[]> values_;  // the values of the shared rows, after the dropped ones
    std::uint32_t valueCount_ = 0;      // in values_, the dropped ones included
    /// Values cut from the front of values_ but not yet moved over: a table is cut at every
    /// collection, and moving its newest values to the front each time (a cut keeps days of
    /// them) touched every table's rows for nothing. They are moved when the room is full or
    /// when the dropped values outnumber the rest.
    std::uint32_t dropped_ = 0;
    std::uint32_t valueRoom_ = 0;  // the room of values_, in values
    std::uint32_t first_ = 0;      // the index in the run of the first shared row
    Held<SharedKeys> keys_;        // the run of the shared rows; null when there are none
    std::unique_ptr<OwnRows, FreeOwnRows> own_;  // rows with keys of their own, before the shared
    mutable Held<KeyGroup> group_;               // made when the table is first copied
};

}  // namespace ostrel
