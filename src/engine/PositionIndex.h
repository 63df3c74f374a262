#pragma once

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <unordered_map>
#include <utility>
#include <vector>

#include "tools/Coordinates.h"

namespace ostrel {

class OstrelBase;

/// Root nodes by their position at birth. They are kept twice: in (y, x, z) order, for walks and
/// slices through the whole index, and in cubic cells, so that a query of a small box visits only
/// the nodes near it however many there are. Queries return their hits in (y, x, z) order either
/// way, so that sums over them do not depend on how they were found.
///
/// The ordered form is one flat list, walked without chasing pointers: nodes are mostly entered
/// between the walks (the daily totals walk every node), so new ones wait in a list of their own
/// and are merged in when the order is next asked for. Equal positions keep the order in which
/// they were entered, as in an ordered multimap.
class PositionIndex {
public:
    using Entry = std::pair<Coordinate, OstrelBase*>;
    using Ordered = std::vector<Entry>;

    /// The side of a cell (cm): twice the search radius of the models that ask, so that a query
    /// visits 8 to 27 cells and reads few of them from far in memory.
    static constexpr double cellSize = 2;
    /// A box of more cells than this is searched in order instead.
    static constexpr std::int64_t largestCellSearch = 4096;

    void emplace(const Coordinate& position, OstrelBase* object) {
        pending_.emplace_back(position, object);
        cells_[keyOf(position)].emplace_back(position, object);
    }
    void clear() {
        ordered_.clear();
        pending_.clear();
        cells_.clear();
    }
    /// Every entry in (y, x, z) order; equal positions in the order entered.
    const Ordered& ordered() const {
        if (!pending_.empty()) mergePending();
        return ordered_;
    }
    std::size_t size() const { return ordered_.size() + pending_.size(); }

    /// Orders entries by position alone, as the walks and slices see them.
    static bool before(const Entry& a, const Entry& b) { return a.first < b.first; }

    /// Calls visit(entry) for every entry inside the box [low, high], in no particular order;
    /// false when the box is too large for the cells, and nothing was visited.
    template <class Visit>
    bool visitCells(const Coordinate& low, const Coordinate& high, Visit visit) const {
        const Key a = keyOf(low);
        const Key b = keyOf(high);
        const double count = (static_cast<double>(b.x - a.x) + 1) *
                             (static_cast<double>(b.y - a.y) + 1) *
                             (static_cast<double>(b.z - a.z) + 1);
        if (!(count <= static_cast<double>(largestCellSearch))) return false;
        for (std::int64_t y = a.y; y <= b.y; ++y) {
            for (std::int64_t x = a.x; x <= b.x; ++x) {
                for (std::int64_t z = a.z; z <= b.z; ++z) {
                    const auto found = cells_.find(Key{x, y, z});
                    if (found == cells_.end()) continue;
                    for (const Entry& entry : found->second) {
                        const Coordinate& p = entry.first;
                        if (p.x < low.x || p.x > high.x || p.y < low.y || p.y > high.y ||
                            p.z < low.z || p.z > high.z) {
                            continue;
                        }
                        visit(entry);
                    }
                }
            }
        }
        return true;
    }

private:
    struct Key {
        std::int64_t x, y, z;
        bool operator==(const Key&) const = default;
    };
    struct KeyHash {
        std::size_t operator()(const Key& k) const {
            std::uint64_t h = static_cast<std::uint64_t>(k.x) * 0x9E3779B97F4A7C15ULL;
            h ^= static_cast<std::uint64_t>(k.y) * 0xC2B2AE3D27D4EB4FULL + (h << 6) + (h >> 2);
            h ^= static_cast<std::uint64_t>(k.z) * 0x165667B19E3779F9ULL + (h << 6) + (h >> 2);
            return static_cast<std::size_t>(h);
        }
    };
    static std::int64_t cellOf(double v) {
        // Far-off coordinates share the outermost cells; the box test still sorts them out.
        constexpr double bound = 1e15;
        const double c = std::floor(v / cellSize);
        return static_cast<std::int64_t>(c < -bound ? -bound : (c > bound ? bound : c));
    }
    static Key keyOf(const Coordinate& p) { return {cellOf(p.x), cellOf(p.y), cellOf(p.z)}; }

    /// Sorts the waiting entries in after the ordered ones: both sorts are stable, so an entry
    /// comes after every equal one entered before it.
    void mergePending() const {
        std::stable_sort(pending_.begin(), pending_.end(), before);
        const auto middle = static_cast<std::ptrdiff_t>(ordered_.size());
        ordered_.insert(ordered_.end(), pending_.begin(), pending_.end());
        pending_.clear();
        std::inplace_merge(ordered_.begin(), ordered_.begin() + middle, ordered_.end(), before);
    }

    mutable Ordered ordered_;
    mutable std::vector<Entry> pending_;  // entered since the last ordered(), in that order
    std::unordered_map<Key, std::vector<Entry>, KeyHash> cells_;
};

}  // namespace ostrel
