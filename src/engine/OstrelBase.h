#pragma once

#include <cstddef>
#include <cstdint>
#include <limits>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "engine/PredictorList.h"
#include "tools/CallStack.h"
#include "tools/Coordinates.h"
#include "tools/Name.h"
#include "tools/ObjectPool.h"
#include "tools/TextWriter.h"
#include "tools/Time.h"
#include "tools/Units.h"

namespace ostrel {

class Database;

/// An object of the model tree. Used directly it is a plain container; its kinds answer the
/// typed requests that they simulate, and the base versions end the run with a message naming
/// the object and the kind of value asked for.
///
/// Ownership: each object enters its parent's children while it is constructed and leaves them
/// while it is destroyed; the children list deletes what it still holds when it goes. A failed
/// constructor therefore leaves nothing behind.
/// Made by the hundred thousand, its objects come from the object pool.
class OstrelBase : public Pooled {
public:
    /// An object stored nowhere, named "noNameSet".
    OstrelBase();
    /// Stored in the parent's children. Only "origin" may lack a parent.
    OstrelBase(Name name, OstrelBase* parent, const Unit& unit, Time startTime, Time endTime = 0);
    /// Named with a fresh unique name.
    OstrelBase(OstrelBase* parent, const Unit& unit, Time startTime);
    /// A copy of `source` below `parent`, starting at t, with copies of all its descendants.
    OstrelBase(OstrelBase* parent, Time t, const OstrelBase& source);
    OstrelBase(const OstrelBase&) = delete;
    OstrelBase& operator=(const OstrelBase&) = delete;
    virtual ~OstrelBase();

    virtual void releaseDependents() {}
    virtual std::string getType() const { return "OstrelBase"; }
    /// The nearest ancestor (or this object) that has a position of its own.
    virtual OstrelBase* getReference();
    /// News of a new root node or point, for objects that asked for it.
    virtual void databaseSignalingHook(OstrelBase* object);

    // Requests at a time.
    virtual void get(Time t, int& out);
    virtual void get(Time t, std::string& out);
    virtual void getRate(Time t, double& out);
    virtual void get(Time t, Coordinate& out);
    virtual void get(Time t, MovingCoordinate& out);
    virtual void getAbsolute(Time t, Coordinate& out);
    /// The absolute position of the frame in which this object's position is given.
    virtual void getBase(Time t, Coordinate& out);
    virtual void getRate(Time t, Coordinate& out);
    virtual void getAbsolute(Time t, MovingCoordinate& out);
    // Requests without a time, for constants.
    virtual void get(int& out);
    virtual void get(std::string& out);
    virtual void get(bool& out);
    virtual void get(Time t, double& out);
    virtual void get(double& out);
    // Requests at a time and a place.
    virtual void get(Time t, const Coordinate& position, double& out);
    virtual void get(Time t, const Coordinate& position, Coordinate& out);
    virtual void getRate(Time t, const Coordinate& position, double& out);
    virtual void get(Coordinate& out);

    virtual void getAverageRate(Time t1, Time t2, double& out);
    virtual void getAverageRate(Time t1, Time t2, Coordinate& out);
    /// Enters a row into a table.
    virtual void set(double x, double y);
    /// The next object of a chain along a root.
    virtual OstrelBase* followChain(Time t);
    /// The time, between lower and upper, at which the value reaches the target; t brings a
    /// first guess in and takes the answer out.
    virtual void getTime(const Coordinate& target, Time& t, Time lower, Time upper);
    virtual void getTime(double target, Time& t, Time lower, Time upper);
    virtual Unit getUnit() { return unit(); }

    virtual Time& minTimeStep();
    virtual Time& maxTimeStep();
    virtual Time& preferedTimeStep();
    virtual Time lastTimeStep();
    /// Lets old history go; see the garbage collection module.
    virtual void collectGarbage(Time) {}
    /// What the garbage collection needs of an object, in one call: whether collectGarbage()
    /// may let anything go (so unless a kind knows that it keeps nothing), and the earliest
    /// time that its next integration reads from (infinity when it reads from none).
    struct HistoryUse {
        bool mayCollect = true;
        Time readsFrom = std::numeric_limits<Time>::infinity();
    };
    virtual HistoryUse historyUse() const { return {}; }
    virtual void keepEstimate(bool& flag);
    virtual void unLockDependency();
    virtual bool setDependent(OstrelBase*) { return false; }
    /// Where this object stands on the calling order (0 the outermost), or `notCalling`.
    virtual std::uint32_t callingPosition() const { return notCalling; }
    static constexpr std::uint32_t notCalling = 0xffffffffu;
    /// Writes the object as an element of the model language.
    virtual void dumpXML(TextWriter& out);
    /// A copy below `parent`, starting at t, owned by the parent's children.
    virtual OstrelBase* createAcopy(OstrelBase* parent, Time t) const;

    // Short forms for model functions: read into named values, one request a statement.
    /// The value of a constant, which is read without a time.
    double fixedValue() {
        double value = 0;
        get(value);
        return value;
    }
    double valueAt(Time t) {
        double value = 0;
        get(t, value);
        return value;
    }
    double rateAt(Time t) {
        double rate = 0;
        getRate(t, rate);
        return rate;
    }
    Coordinate positionAt(Time t) {
        Coordinate position;
        get(t, position);
        return position;
    }
    Coordinate absolutePositionAt(Time t) {
        Coordinate position;
        getAbsolute(t, position);
        return position;
    }
    std::string textAt(Time t) {
        std::string text;
        get(t, text);
        return text;
    }

    // Names and places.
    Name name() const { return name_; }
    const std::string& getName() const { return name_.text(); }
    void setName(Name name);
    /// The name spelled as words: "rootDiameter" gives "root diameter".
    std::string getPrettyName() const;
    /// "/origin/a/b" for b below a below the root.
    std::string getPath() const;
    OstrelBase* getParent() const { return parent_; }
    /// The ancestor n levels up; 0 and 1 both give the parent. Null above the root.
    OstrelBase* getParent(unsigned n) const;
    void setParent(OstrelBase* parent);
    void changeParent(OstrelBase* parent);
    /// References are found afresh at each request (an ancestor may gain a position), so
    /// there is nothing to recompute.
    void setReference() {}
    /// The children, created empty on first use.
    Database& getChildren();
    /// The children, or null when none were ever asked for.
    Database* hasChildren() const { return children_.get(); }

    // Lifetime and unit.
    Time getStartTime() const { return startTime_; }
    /// 0 when the object has no end.
    Time getEndTime() const { return hasEndTime_ ? keptEndTime() : 0; }
    void setStartTime(Time t) { startTime_ = t; }
    void setEndTime(Time t);
    /// Alive at t: not before the start and, if there is an end (not 0), not after it.
    bool evaluateTime(Time t) const {
        return t >= startTime_ && (!hasEndTime_ || t <= keptEndTime());
    }
    const Unit& unit() const { return UnitRegistry::unitByNumber(unitNumber_); }
    void setUnit(const Unit& unit);
    void checkUnit(const Unit& unit);
    /// Gives this object copies of the children (and generator) of `source`.
    void copyAttributes(Time t, OstrelBase& source);
    /// Turns this object into a copy of `source` below `parent`.
    void copy(OstrelBase* parent, Time t, const OstrelBase& source);

    // The predictor list: objects that answered with an estimate during the present request.
    static void addToPredictorList(OstrelBase* object);
    static std::size_t getPredictorSize();
    /// Cuts the list to its first n + 1 entries when it is longer than that.
    static void clearPredictions(std::size_t n);
    static PredictorList& predictorOrder();
    static std::int64_t numberOfInstantiations();
    /// How often an object has left its place in the tree: destroyed, renamed or moved. While
    /// the count stays the same, an object found by name is still the one that the same lookup
    /// finds, so a pointer kept with the count it was found at can be checked before use.
    static std::uint64_t treeChanges();

protected:
    /// Ends the run when requests nest so deeply that the stack would run out: an object that
    /// depends on itself.
    void guardStack() const {
        if (stackIsNearlyFull()) failOnDeepRecursion();
    }
    [[noreturn]] void failOnDeepRecursion() const;

private:
    OstrelBase& referenceOrFail();
    void storeInParent();
    void copyChildren(Time t, const OstrelBase& source);

    Time keptEndTime() const;

    // A run holds millions of objects, most of them copies of a template's children: the name
    // and the unit are kept by their numbers, last, so that the first small fields of the
    // derived classes fill the rest of the word. Few objects end: an end time is kept beside the
    // tree (see Framework.h), and a bit tells which objects have one.
    Time startTime_ = 0;
    OstrelBase* parent_ = nullptr;
    std::unique_ptr<Database> children_;
    Name name_;
    std::uint16_t unitNumber_ : 15;
    std::uint16_t hasEndTime_ : 1 = 0;
};

/// The root object, "origin", at (0, 0, 0); absolute paths begin at it.
OstrelBase*& originObject();

}  // namespace ostrel
