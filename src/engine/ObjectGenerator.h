#pragma once

#include <string>

#include "tools/Name.h"
#include "tools/Time.h"

namespace ostrel {

class OstrelBase;

/// The base of every object generator: code that adds objects to the tree as time goes on.
/// A generator belongs to the children of one object. Its first run generates at the owner's
/// start time, whenever it is first asked; after that it generates whenever the children are
/// asked for at a later time. While it generates, no object integrates beyond the time it
/// generates for.
class ObjectGenerator {
public:
    explicit ObjectGenerator(OstrelBase* owner) : owner_(owner) {}
    ObjectGenerator(const ObjectGenerator&) = delete;
    ObjectGenerator& operator=(const ObjectGenerator&) = delete;
    virtual ~ObjectGenerator() = default;

    /// Prepares the first generation.
    virtual void initialize(Time) {}
    /// Adds the objects due at t.
    virtual void generate(Time t);
    /// The earliest time for which this generator may still read the model or make objects,
    /// whose own integration then reads the model from their start: garbage collection keeps
    /// every history from there on. Before the first run, the owner's start time; after it,
    /// the last run, unless the generator looks further back.
    virtual Time historyNeededFrom() const;
    /// An object whose history this generator reads further back than historyNeededFrom(),
    /// and the earliest time it reads there, such as the path of a parent root's tip.
    struct ReadBack {
        const OstrelBase* object = nullptr;  // none when null
        Time from = 0;
    };
    /// What the generator reads back alone: garbage collection keeps the history of that
    /// object and of all below it, and of its ancestors, on whose positions its own rests,
    /// from then on, and lets the rest of the model go as far as historyNeededFrom() allows.
    virtual ReadBack historyReadBack() const { return {}; }
    /// True for a generator that completes its owner's own settings: its first run comes
    /// before any child is looked up, with or without a time.
    virtual bool completesOwner() const { return false; }

    /// Catches up to t. May destroy this generator, if its work is done.
    void generateObjects(Time t);
    const std::string& getName() const { return name_.text(); }
    void setName(Name name) { name_ = name; }
    void stopUpdating() { updating_ = false; }

    /// Switches generation on, after loading.
    static void startUpdating();
    /// Lowers w to the time that the running generator generates for.
    static void getWallTime(Time& w);

protected:
    OstrelBase* const owner_;

private:
    /// generate(t), with memory that runs out reported as an error naming the owner.
    void generateNaming(Time t);

    // Made for every root and branch: the registered name, which all generators of a kind
    // share, is kept interned, and the two flags fill the rest of its word.
    Time lastUpdated_ = -1;
    Name name_ = Name("notSet");
    bool busy_ = false;
    bool updating_ = true;
};

}  // namespace ostrel
