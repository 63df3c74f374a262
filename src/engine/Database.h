#pragma once

#include <cstddef>
#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "engine/ChildList.h"
#include "tools/Coordinates.h"
#include "tools/Name.h"
#include "tools/ObjectPool.h"
#include "tools/TextWriter.h"
#include "tools/Time.h"
#include "tools/Units.h"

namespace ostrel {

class OstrelBase;
class ObjectGenerator;

/// The children of one object, in the byte order of their names, and at most one object
/// generator that adds children as time goes on.
///
/// Lookups that take a time let the generator catch up to that time first and find only
/// children alive then (a negative time finds any); lookups that take a unit check it. A read
/// of the model may add or remove children, so hold names, not positions, across one.
/// Made by the hundred thousand, its objects come from the object pool.
class Database : public Pooled {
public:
    using Positions = std::multimap<Coordinate, OstrelBase*>;
    /// The same hits in the same order, in a list that costs no allocation per hit.
    using PositionList = std::vector<std::pair<Coordinate, OstrelBase*>>;

    explicit Database(OstrelBase* owner = nullptr);
    Database(const Database&) = delete;
    Database& operator=(const Database&) = delete;
    /// Deletes the children, then the generator.
    ~Database();

    OstrelBase* getParent() const { return owner_; }
    void setParent(OstrelBase* owner) { owner_ = owner; }
    std::size_t size() const { return children_.size(); }
    /// Deletes every child.
    void clear();

    // By name, without running the generator. Unit "na" accepts any unit in get().
    OstrelBase& get(Name name, const Unit& unit) const;
    OstrelBase* existing(Name name, const Unit& unit) const;
    OstrelBase* existing(Name name) const;
    // By name at a time.
    OstrelBase& get(Name name, Time t);
    OstrelBase* existing(Name name, Time t);

    // Walks in name order.
    OstrelBase* getFirst() const;
    OstrelBase* getFirst(Time t);
    OstrelBase* getNext(Name name) const;
    OstrelBase* getNext(Name name, Time t);
    OstrelBase* getPrevious(Name name) const;
    OstrelBase* getPrevious(Name name, Time t);
    void getAll(std::vector<OstrelBase*>& out) const;
    /// The child at place i in name order (i < size()): good until the next read of the model.
    OstrelBase* at(std::size_t i) const { return children_[i]; }
    /// The name of the child at place i, read from the list without visiting the child.
    Name nameAt(std::size_t i) const { return children_.name(i); }
    void getAll(std::vector<OstrelBase*>& out, Time t);
    /// The child that started last; ties go to the first in name order.
    OstrelBase* getLatest() const;
    /// Whether no child is alive at t (false for a negative t when there are children).
    bool empty(Time t, bool update);
    /// Lets the generator catch up to t, as any lookup at t would first.
    void catchUp(Time t) { update(t); }

    // Paths: "/a/b" from the root, "../b" or "b/c" from the owner; null when ".." climbs above
    // the root. The get forms fail on a missing object, the existing forms answer null.
    OstrelBase* getPath(std::string_view path, Time t);
    OstrelBase* getPath(std::string_view path, const Unit& unit);
    OstrelBase* existingPath(std::string_view path, Time t);
    OstrelBase* existingPath(std::string_view path, const Unit& unit);

    /// Called by each object while it is constructed.
    void store(OstrelBase* object);
    /// Called by each object while it is destroyed; the object is not deleted.
    void erase(OstrelBase* object);
    /// Copies every child of `source`, and its generator, into this list at time t. The two
    /// lists come to share the children's names.
    void insertCopy(Time t, Database& source);
    /// Makes room for n children in all, for a caller that knows how many will come.
    void reserve(std::size_t n) { children_.reserve(n); }

    // The object generator.
    /// Replaces the generator by a new one of that registered name; "" leaves none.
    void setFunctionPointer(std::string_view name);
    std::string getObjectGeneratorName() const;
    /// Whether a generator is set: without one, a lookup at any time does nothing but search.
    bool hasGenerator() const { return generator_ != nullptr; }
    /// The generator, or null; for questions that run nothing.
    const ObjectGenerator* generator() const { return generator_.get(); }
    /// Whether a generator sits here or anywhere below.
    bool mayGenerate() const { return generator_ || generatingBelow_ > 0; }
    /// The generator's work is done: it goes at its next call.
    void stopUpdatefunction();
    /// Lets every generator below the owner catch up to t, except below templates.
    void updateRecursively(Time t);
    /// The same for the whole tree, at most once for each time.
    static void updateAll(Time t);

    /// A name that no child of `parent` bears yet.
    static Name uniqueName(OstrelBase* parent);

    // News of new objects and the index of root-node positions.
    static void signalMeAboutNewObjects(OstrelBase* listener);
    static void broadcast(OstrelBase* object);
    /// Enters a new root node into the index, and announces it.
    static void storePosition(OstrelBase* object);
    static void getPositions(Time t, const Coordinate& position, Positions& out);
    static void getAllPositions(Time t, Positions& out);
    static void getAllPositions(Positions& out);
    static void getAllPositions(Time t, PositionList& out);
    static void getYSlice(Time t, double y1, double y2, Positions& out);
    static void getYSlice(Time t, double y1, double y2, PositionList& out);
    static void getPositionsInsideBox(Time t, const Coordinate& low, const Coordinate& high,
                                      Positions& out);
    static void getPositionsWithinRadius(Time t, const Coordinate& centre, double radius,
                                         Positions& out);

    /// Writes the children as elements of the model language, one level deeper.
    void dump(TextWriter& out) const;

private:
    /// Lets the generator catch up to t; it may remove itself.
    void update(Time t);
    /// Lets a generator that completes the owner's settings run first, for lookups without a
    /// time.
    void completeFirst() const;
    std::size_t find(Name name) const;
    /// Where a child of that name is or would go in name order: a search by text.
    std::size_t placeOf(Name name) const;
    std::size_t findAlive(Name name, Time t, bool& allAlive) const;
    [[noreturn]] void failNotListed(Name name) const;
    /// Tells the list above the owner when mayGenerate() no longer answers `before`.
    void passOnChange(bool before);
    /// A child of this list now has a list that may generate, or no longer has one.
    void childChanged(const OstrelBase* child, bool generates);
    void countChild(bool generates);
    std::string childNames() const;
    template <class Step>
    OstrelBase* walk(std::string_view path, Step step);

    ChildList children_;  // sorted by name; see OstrelBase on ownership
    std::unique_ptr<ObjectGenerator> generator_;
    OstrelBase* owner_;
    std::size_t remember(std::size_t i) const {
        hint_ = static_cast<std::uint32_t>(i);
        return i;
    }

    mutable std::uint32_t hint_ = 0;  // where the last lookup ended, for walks in name order
    // How many of the children have lists where mayGenerate() holds. Kept up to date up the
    // tree, so that the walk of the generators passes by whole branches without a generator,
    // such as the nodes of a root, without visiting them.
    std::uint32_t generatingBelow_ = 0;
};

}  // namespace ostrel
