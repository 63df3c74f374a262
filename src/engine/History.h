#pragma once

#include <algorithm>
#include <bit>
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <new>

#include "tools/Coordinates.h"
#include "tools/Interpolation.h"
#include "tools/Messages.h"
#include "tools/ObjectPool.h"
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

/// A point's position and velocity, six numbers without padding.
struct [[gnu::packed]] PackedMotion {
    double x, y, z;
    double rateX, rateY, rateZ;

    MovingCoordinate get(bool stateEstimate, bool rateEstimate) const {
        return {{x, y, z, stateEstimate}, {rateX, rateY, rateZ, rateEstimate}};
    }
    void set(const MovingCoordinate& v) {
        x = v.state.x;
        y = v.state.y;
        z = v.state.z;
        rateX = v.rate.x;
        rateY = v.rate.y;
        rateZ = v.rate.z;
    }
};

/// A point's entry in 58 bytes, where the general form takes 72: position and velocity without
/// the padding after each flag. Read and written by value only, as the variable's.
template <>
struct [[gnu::packed]] HistoryRecord<MovingCoordinate> {
    Time time;
    PackedMotion motion;
    bool stateEstimate;
    bool rateEstimate;

    HistoryRecord(Time t, const MovingCoordinate& v) : time(t) { set(v); }
    MovingCoordinate get() const { return motion.get(stateEstimate, rateEstimate); }
    void set(const MovingCoordinate& v) {
        motion.set(v);
        stateEstimate = v.state.estimate;
        rateEstimate = v.rate.estimate;
    }
};

/// The compact form of an entry: the value's numbers and a 16-bit code, in place of the time and
/// the flags. Bits 0 and 1 of the code are the estimate flags of the state and the rate; bits 2
/// to 15 give the time as a step of the time grid (0.1 day), counted from a base that the
/// history keeps. Steps end on the grid, so nearly every time of a run is such a multiple.
template <class Value>
struct PackedRecord;

/// The code's flag bits of an entry.
template <class Value>
std::uint16_t estimateBits(std::uint16_t code, const Value& v) {
    return static_cast<std::uint16_t>((code & ~3u) | (v.state.estimate ? 1u : 0u) |
                                      (v.rate.estimate ? 2u : 0u));
}

template <>
struct [[gnu::packed]] PackedRecord<StateRate> {
    std::uint16_t code;
    double state;
    double rate;

    StateRate get() const { return {{state, (code & 1) != 0}, {rate, (code & 2) != 0}}; }
    void set(const StateRate& v) {
        state = v.state.value;
        rate = v.rate.value;
        code = estimateBits(code, v);
    }
};

template <>
struct [[gnu::packed]] PackedRecord<MovingCoordinate> {
    std::uint16_t code;
    PackedMotion motion;

    MovingCoordinate get() const { return motion.get((code & 1) != 0, (code & 2) != 0); }
    void set(const MovingCoordinate& v) {
        motion.set(v);
        code = estimateBits(code, v);
    }
};

/// The values that a time-driven object has computed, in ascending order of time, each time at
/// most once. Entries are addressed by index; a read of the model may append to or erase from a
/// history, so hold indices or times across one, never references.
///
/// Histories are most of a run's memory, so the entries are kept compact: one block holds the
/// time of the first entry (the start, anywhere) and the grid base, then the entries in their
/// packed form (18 bytes a variable's, 50 a point's). A history that is given a later time off the
/// grid, or one too far from its base, turns for good (until cleared) into plain records that keep
/// their own time; either way every number and flag is given back bit for bit as it was stored.
template <class Value>
class History {
public:
    using Record = HistoryRecord<Value>;
    using Packed = PackedRecord<Value>;

    History() = default;
    History(const History& other) { copyFrom(other); }
    History& operator=(const History& other) {
        if (this != &other) {
            release();
            copyFrom(other);
        }
        return *this;
    }
    ~History() { release(); }

    std::size_t size() const { return size_; }
    bool empty() const { return size_ == 0; }

    // The accessors are forced inline: each picks one of two forms, and the optimiser across
    // files otherwise kept them out of line, where the integration and the interpolation call
    // them for every entry they read (maize-nitrate ran a tenth slower).
    [[gnu::always_inline]] Time time(std::size_t i) const {
        if (plain_) return plainAt(i).time;
        return i + 1 == size_ ? newest_ : packedTime(i);
    }
    [[gnu::always_inline]] Value operator[](std::size_t i) const {
        return plain_ ? plainAt(i).get() : packedAt(i).get();
    }
    [[gnu::always_inline]] void set(std::size_t i, const Value& value) {
        if (plain_) {
            plainAt(i).set(value);
        } else {
            packedAt(i).set(value);
        }
    }

    Time newestTime() const { return newest_; }
    [[gnu::always_inline]] Value newest() const { return (*this)[size_ - 1]; }
    [[gnu::always_inline]] void setNewest(const Value& value) { set(size_ - 1, value); }
    std::size_t newestIndex() const { return size_ - 1; }

    /// The index of the first entry whose time is not below t, or size() if there is none.
    /// Requests come mostly for recent times, so the search starts at the newest end.
    std::size_t lowerBound(Time t) const {
        // The first probe of the search, at the newest entry, from the time kept for it.
        if (size_ == 0 || newest_ < t) return size_;
        if (plain_) return search([this, t](std::size_t i) { return plainAt(i).time < t; });
        return search([this, t](std::size_t i) { return packedTime(i) < t; });
    }

    /// Enters the value at time t, replacing an entry at exactly that time.
    void insert(Time t, const Value& value) {
        const std::size_t i = lowerBound(t);
        if (i < size_ && time(i) == t) {
            set(i, value);
            return;
        }
        if (!plain_ && !insertPacked(i, t, value)) toPlain();
        if (plain_) {
            openSlot<Record>(i, plainBytes);
            new (&plainAt(i)) Record(t, value);
        }
        if (i + 1 == size_) newest_ = t;
    }

    /// Removes the entries from index `first` on.
    void eraseFrom(std::size_t first) {
        size_ = static_cast<std::uint32_t>(first);
        refreshNewest();
    }
    /// Removes the entries before index `end`.
    void eraseBefore(std::size_t end) {
        if (end == 0) return;
        if (end >= size_) {
            size_ = 0;
            return;
        }
        if (plain_) {
            closeSlots<Record>(0, end);
        } else {
            const Time first = time(end);
            closeSlots<Packed>(0, end);
            header().firstTime = first;
        }
    }
    void erase(std::size_t i) {
        if (i == 0) {
            eraseBefore(1);
        } else if (plain_) {
            closeSlots<Record>(i, i + 1);
        } else {
            closeSlots<Packed>(i, i + 1);
        }
        refreshNewest();
    }
    void clear() { release(); }

    /// Gives back room after a cut, keeping it for an eighth more entries than the history
    /// `held` before the cut: between the collection's cuts a history takes in about as many
    /// entries as it held before the last one, so that room is used again, and the rest would
    /// lie empty until the end of the run. The eighth is for the number of entries between
    /// cuts, which varies a little: without it more histories outgrew their room, and each
    /// left the block it moved from as a hole in the heap. Meant for the collection's cut, never
    /// for an append.
    void fitRoomTo(std::size_t held) {
        if (!block_) return;
        const std::size_t overhead = plain_ ? 0 : headerBytes;
        const std::size_t entry = plain_ ? sizeof(Record) : sizeof(Packed);
        const auto bytes = plain_ ? &plainBytes : &packedBytes;
        const std::size_t fit = fitting(bytes(held + (held + 7) / 8), overhead, entry);
        if (capacity_ <= fit) return;
        // In place: the end of the block is freed where it lies.
        block_ = resizeBlock(block_, bytes(fit));
        capacity_ = static_cast<std::uint32_t>(fit);
    }
    /// The entries that the block has room for.
    std::size_t capacity() const { return capacity_; }

private:
    /// Gallops from the newest end, then searches as std::partition_point does; `below(i)` says
    /// whether entry i lies before the time searched for. The newest entry has been found not to
    /// (the galloping's first step).
    template <class Below>
    std::size_t search(Below below) const {
        std::size_t high = size_ - 1;
        std::size_t step = 2;
        while (high > 0 && !below(high - 1)) {
            const std::size_t low = high > step ? high - step : 0;
            if (below(low)) {
                std::size_t first = low;
                std::size_t length = high - low;
                while (length > 0) {
                    const std::size_t half = length / 2;
                    if (below(first + half)) {
                        first += half + 1;
                        length -= half + 1;
                    } else {
                        length = half;
                    }
                }
                return first;
            }
            high = low;
            step *= 2;
        }
        return high;
    }

    /// What a compact block holds before its entries.
    struct Header {
        Time firstTime;
        std::int32_t gridBase;
        std::int32_t hasBase;
    };
    static constexpr std::size_t headerBytes = (sizeof(Header) + 7) / 8 * 8;
    /// Codes give the step's distance from the base, shifted to be positive.
    static constexpr std::int64_t codeOffset = 1 << 13;
    static constexpr std::int64_t codeSteps = 1 << 14;
    static constexpr double stepsPerDay = 1 / timeGrid;

    static std::size_t packedBytes(std::size_t capacity) {
        return headerBytes + capacity * sizeof(Packed);
    }
    static std::size_t plainBytes(std::size_t capacity) { return capacity * sizeof(Record); }
    /// The entries that fit when `bytes` are rounded up to the allocator's steps of 16 bytes.
    /// (Not from the object pool: there the bean ran no faster and the blocks that growing gives
    /// back were kept for their size alone.)
    static std::size_t fitting(std::size_t bytes, std::size_t overhead, std::size_t entry) {
        const std::size_t block = poolGranules(bytes) * ObjectPool::granule;
        return (block - overhead) / entry;
    }

    /// Blocks come from malloc, so that they can shrink and grow where they lie.
    static std::byte* allocateBlock(std::size_t bytes) {
        void* const block = std::malloc(bytes);
        if (!block) throw std::bad_alloc();
        return static_cast<std::byte*>(block);
    }
    static std::byte* resizeBlock(std::byte* block, std::size_t bytes) {
        void* const resized = std::realloc(block, bytes);
        if (!resized) throw std::bad_alloc();
        return static_cast<std::byte*>(resized);
    }

    const Header& header() const { return *reinterpret_cast<const Header*>(block_); }
    Header& header() { return *reinterpret_cast<Header*>(block_); }
    const Packed& packedAt(std::size_t i) const {
        return reinterpret_cast<const Packed*>(block_ + headerBytes)[i];
    }
    Packed& packedAt(std::size_t i) { return reinterpret_cast<Packed*>(block_ + headerBytes)[i]; }
    const Record& plainAt(std::size_t i) const {
        return reinterpret_cast<const Record*>(block_)[i];
    }
    Record& plainAt(std::size_t i) { return reinterpret_cast<Record*>(block_)[i]; }

    Time gridTime(std::uint16_t code) const {
        const std::int64_t step = header().gridBase + (code >> 2) - codeOffset;
        return static_cast<double>(step) * timeGrid;
    }

    /// The code bits of time t (flags clear), or false when t is not a grid time that decodes to
    /// exactly the same bits within the base's reach. The first grid time sets the base.
    bool encode(Time t, std::uint16_t& code) {
        // A grid time is k * timeGrid for one integer k, and t / timeGrid lies within a few units
        // in the last place of k, so rounding the product with the inverse finds it; the exact
        // check below decides. (No division and no call of the library's rounding.)
        const double steps = t * stepsPerDay;
        if (!(std::abs(steps) < 1e9)) return false;
        const auto k = static_cast<std::int64_t>(steps + (steps < 0 ? -0.5 : 0.5));
        if (std::bit_cast<std::uint64_t>(static_cast<double>(k) * timeGrid) !=
            std::bit_cast<std::uint64_t>(t)) {
            return false;
        }
        Header& h = header();
        if (!h.hasBase) {
            h.gridBase = static_cast<std::int32_t>(k);
            h.hasBase = 1;
        }
        const std::int64_t offset = k - h.gridBase + codeOffset;
        if (offset < 0 || offset >= codeSteps) return false;
        code = static_cast<std::uint16_t>(offset << 2);
        return true;
    }

    /// Enters a new entry at place i in compact form; false, with nothing changed, when a time
    /// would not fit in a code.
    bool insertPacked(std::size_t i, Time t, const Value& value) {
        if (!block_) {
            reserveEmpty(packedBytes, headerBytes, sizeof(Packed));
            header() = Header{t, 0, 0};
        }
        // The new entry's time goes in a code unless it becomes the first; then the old first
        // entry's time needs one.
        std::uint16_t code = 0;
        if (i > 0 && !encode(t, code)) return false;
        std::uint16_t firstCode = 0;
        if (i == 0 && size_ > 0 && !encode(header().firstTime, firstCode)) return false;
        openSlot<Packed>(i, packedBytes);
        if (i == 0) {
            if (size_ > 1) {
                packedAt(1).code = static_cast<std::uint16_t>(firstCode | (packedAt(1).code & 3u));
            }
            header().firstTime = t;
        }
        packedAt(i).code = code;
        packedAt(i).set(value);
        return true;
    }

    /// Turns the entries into plain records, in a block of the size that a history kept plain
    /// from its start would have now, so that a long history allocates as it did before packing.
    /// (An exact fit, grown by half from there, took other sizes, at which glibc gave the heap
    /// back and faulted it in again at each long run of the integration step's benchmark: a
    /// third more time a step, none of it spent in this file.)
    void toPlain() {
        const std::size_t capacity = capacityFor(size_ + 1, &plainBytes, 0, sizeof(Record));
        std::byte* const records = allocateBlock(plainBytes(capacity));
        for (std::size_t i = 0; i < size_; ++i) {
            new (records + i * sizeof(Record)) Record(time(i), (*this)[i]);
        }
        const std::uint32_t size = size_;
        release();
        block_ = records;
        size_ = size;
        capacity_ = static_cast<std::uint32_t>(capacity);
        plain_ = 1;
    }

    /// A block's room after it grows by half (see openSlot).
    static std::size_t grown(std::size_t capacity, std::size_t (*bytes)(std::size_t),
                             std::size_t overhead, std::size_t entry) {
        return fitting(bytes(capacity + capacity / 2 + 1), overhead, entry);
    }
    /// The room that a history grown from empty has when it first holds n entries.
    static std::size_t capacityFor(std::size_t n, std::size_t (*bytes)(std::size_t),
                                   std::size_t overhead, std::size_t entry) {
        std::size_t capacity = fitting(bytes(1), overhead, entry);
        while (capacity < n) capacity = grown(capacity, bytes, overhead, entry);
        return capacity;
    }

    void reserveEmpty(std::size_t (*bytes)(std::size_t), std::size_t overhead, std::size_t entry) {
        const std::size_t capacity = fitting(bytes(1), overhead, entry);
        block_ = allocateBlock(bytes(capacity));
        capacity_ = static_cast<std::uint32_t>(capacity);
    }

    /// Moves the entries from place i on up by one, growing the block if need be; size() counts
    /// the new entry.
    template <class Entry>
    void openSlot(std::size_t i, std::size_t (*bytes)(std::size_t)) {
        const std::size_t overhead = bytes(0);
        if (!block_) reserveEmpty(bytes, overhead, sizeof(Entry));
        if (size_ == capacity_) {
            // Grows by half rather than doubling: the room left empty costs memory in every
            // history. (By a quarter saves 3 % of the dense bean's peak, but it ran 1.02 to 1.10
            // times main's time in the dense bean, by half 0.94 to 0.97.)
            const std::size_t capacity = grown(size_, bytes, overhead, sizeof(Entry));
            block_ = resizeBlock(block_, bytes(capacity));
            capacity_ = static_cast<std::uint32_t>(capacity);
        }
        std::byte* const entries = block_ + overhead;
        if (i < size_) {
            std::memmove(entries + (i + 1) * sizeof(Entry), entries + i * sizeof(Entry),
                         (size_ - i) * sizeof(Entry));
        }
        ++size_;
    }

    /// Removes the entries in [first, end).
    template <class Entry>
    void closeSlots(std::size_t first, std::size_t end) {
        std::byte* const entries = block_ + (plain_ ? 0 : headerBytes);
        std::memmove(entries + first * sizeof(Entry), entries + end * sizeof(Entry),
                     (size_ - end) * sizeof(Entry));
        size_ -= static_cast<std::uint32_t>(end - first);
    }

    Time packedTime(std::size_t i) const {
        return i == 0 ? header().firstTime : gridTime(packedAt(i).code);
    }
    Time storedTime(std::size_t i) const { return plain_ ? plainAt(i).time : packedTime(i); }
    void refreshNewest() {
        if (size_ > 0) newest_ = storedTime(size_ - 1);
    }

    void copyFrom(const History& other) {
        if (!other.block_) return;
        const std::size_t bytes =
            other.plain_ ? plainBytes(other.capacity_) : packedBytes(other.capacity_);
        block_ = allocateBlock(bytes);
        std::memcpy(block_, other.block_, bytes);
        size_ = other.size_;
        newest_ = other.newest_;
        capacity_ = other.capacity_;
        plain_ = other.plain_;
    }

    void release() {
        std::free(block_);
        block_ = nullptr;
        size_ = 0;
        capacity_ = 0;
        plain_ = 0;
    }

    std::byte* block_ = nullptr;
    Time newest_ = 0;  // the newest entry's time, read far more often than any other
    std::uint32_t size_ = 0;
    std::uint32_t capacity_ : 31 = 0;
    std::uint32_t plain_ : 1 = 0;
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
    const std::size_t held = history.size();
    history.eraseBefore(std::min(keepFrom, newestSureIndex(history)));
    if (history.size() < held) history.fitRoomTo(held);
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
