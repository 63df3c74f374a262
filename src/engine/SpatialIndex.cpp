// The index of root-node positions and the news of new objects.

#include <algorithm>
#include <cmath>
#include <limits>

#include "engine/Database.h"
#include "engine/Framework.h"
#include "engine/OstrelBase.h"
#include "tools/Messages.h"

namespace ostrel {
namespace {

/// A node registered this long (day) after the tree was last walked may have been missed by
/// queries made in between.
constexpr Time lateRegistration = defaultMaxTimeStep + timeTolerance;

/// The bounds in x and z of a slice through the whole index (cm).
constexpr double sliceBound = 9e10;

// Hits go into a multimap, which sorts them, or into a list, which is sorted after a search of
// the cells; either way in (y, x, z) order, and equal positions in the order found.
void add(Database::Positions& out, const PositionIndex::Entry& entry) { out.insert(entry); }
void add(Database::PositionList& out, const PositionIndex::Entry& entry) { out.push_back(entry); }
// In order: at the end is where insert() would put it, without the search.
void append(Database::Positions& out, const PositionIndex::Entry& entry) {
    out.emplace_hint(out.end(), entry);
}
void append(Database::PositionList& out, const PositionIndex::Entry& entry) {
    out.push_back(entry);
}
// Lists of all nodes, or of a slice of them, are taken every day and hold most of the index:
// made at their length, they never hold their entries twice while they grow.
void reserve(Database::Positions&, std::size_t) {}
void reserve(Database::PositionList& out, std::size_t entries) { out.reserve(entries); }
void sortFound(Database::Positions&) {}
void sortFound(Database::PositionList& out) {
    std::stable_sort(out.begin(), out.end(),
                     [](const auto& a, const auto& b) { return a.first < b.first; });
}

/// Copies the entries from `low` to `high` in (y, x, z) order that lie inside the box and are
/// alive at t.
template <class Out>
void collectBox(Time t, const Coordinate& low, const Coordinate& high, Out& out) {
    if (high.y < low.y) return;
    const PositionIndex& index = framework().positions;
    const bool small = index.visitCells(low, high, [&](const PositionIndex::Entry& entry) {
        if (entry.second->evaluateTime(t)) add(out, entry);
    });
    if (small) {
        sortFound(out);
        return;
    }
    const auto& positions = index.ordered();
    const auto end = std::upper_bound(
        positions.begin(), positions.end(), high,
        [](const Coordinate& c, const PositionIndex::Entry& e) { return c < e.first; });
    const auto begin = std::lower_bound(
        positions.begin(), positions.end(), low,
        [](const PositionIndex::Entry& e, const Coordinate& c) { return e.first < c; });
    // A slice keeps most of the entries between its bounds: room for all of them at once.
    if (begin < end) reserve(out, static_cast<std::size_t>(end - begin));
    for (auto entry = begin; entry < end; ++entry) {
        const Coordinate& p = entry->first;
        if (p.x < low.x || p.x > high.x || p.z < low.z || p.z > high.z) continue;
        if (entry->second->evaluateTime(t)) append(out, *entry);
    }
}

template <class Out>
void allPositions(Time t, Out& out) {
    Database::updateAll(t);
    out.clear();
    const auto& positions = framework().positions.ordered();
    reserve(out, positions.size());
    for (const auto& entry : positions) {
        if (entry.second->evaluateTime(t)) append(out, entry);
    }
}

template <class Out>
void ySlice(Time t, double y1, double y2, Out& out) {
    Database::updateAll(t);
    out.clear();
    const Coordinate low(-sliceBound, std::min(y1, y2), -sliceBound);
    const Coordinate high(sliceBound, std::max(y1, y2), sliceBound);
    collectBox(t, low, high, out);
}

}  // namespace

void Database::signalMeAboutNewObjects(OstrelBase* listener) {
    framework().hooks.push_back(listener);
}

void Database::broadcast(OstrelBase* object) {
    // A listener may sign up another one while it hears the news; those hear the next.
    const std::size_t listeners = framework().hooks.size();
    for (std::size_t i = 0; i < listeners; ++i) {
        framework().hooks[i]->databaseSignalingHook(object);
    }
}

void Database::storePosition(OstrelBase* object) {
    Coordinate position;
    object->getAbsolute(object->getStartTime(), position);
    if (position.estimate) msg::error("Database::storePosition: Storing estimated position");
    if (position.hasNaN()) {
        msg::error("Database::storePosition: the position of " + object->getPath() +
                   " is not a number");
    }
    if (framework().updatedAll - object->getStartTime() > lateRegistration) {
        msg::warning("Database::storePosition: registering element with name " + object->getPath() +
                     " created more than MAXTIMESTEP days before the last time the list was "
                     "updated. See code for comments.");
    }
    framework().positions.emplace(position, object);
    broadcast(object);
}

void Database::getPositions(Time t, const Coordinate& position, Positions& out) {
    updateAll(t);
    out.clear();
    const auto& positions = framework().positions.ordered();
    const auto [first, last] =
        std::equal_range(positions.begin(), positions.end(),
                         PositionIndex::Entry(position, nullptr), PositionIndex::before);
    for (auto entry = first; entry != last; ++entry) {
        if (entry->second->evaluateTime(t)) out.insert(*entry);
    }
}

void Database::getAllPositions(Time t, Positions& out) { allPositions(t, out); }
void Database::getAllPositions(Time t, PositionList& out) { allPositions(t, out); }

void Database::getAllPositions(Positions& out) {
    out.clear();
    for (const auto& entry : framework().positions.ordered()) out.emplace_hint(out.end(), entry);
}

void Database::getYSlice(Time t, double y1, double y2, Positions& out) { ySlice(t, y1, y2, out); }
void Database::getYSlice(Time t, double y1, double y2, PositionList& out) {
    ySlice(t, y1, y2, out);
}

void Database::getPositionsInsideBox(Time t, const Coordinate& low, const Coordinate& high,
                                     Positions& out) {
    updateAll(t);
    out.clear();
    collectBox(t, low, high, out);
}

void Database::getPositionsWithinRadius(Time t, const Coordinate& centre, double radius,
                                        Positions& out) {
    updateAll(t);
    const Coordinate low = centre - State(radius);
    const Coordinate high = centre + State(radius);
    auto within = [&](const Coordinate& p) { return (p - centre).length() < radius; };
    const bool small =
        framework().positions.visitCells(low, high, [&](const PositionIndex::Entry& entry) {
            if (entry.second->evaluateTime(t) && within(entry.first)) out.insert(entry);
        });
    if (small) return;
    Positions box;
    collectBox(t, low, high, box);
    for (const auto& entry : box) {
        if (within(entry.first)) out.insert(entry);
    }
}

}  // namespace ostrel
