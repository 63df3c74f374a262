// Counts of what the branching and tillering generators have made.

#include <string>
#include <vector>

#include "engine/BaseClasses.h"
#include "engine/Database.h"
#include "engine/OstrelDynamic.h"
#include "tools/Messages.h"

namespace ostrel {
namespace {

/// The number of children of a container alive at t, after its generator has caught up to t.
class ChildCount : public DerivativeBase {
public:
    ChildCount(OstrelDynamic* owner, OstrelBase& container)
        : DerivativeBase(owner), container_(container) {}

    void calculate(Time t, double& out) override { out = count(t); }
    void calculate(Time t, int& out) override { out = count(t); }

private:
    int count(Time t) {
        std::vector<OstrelBase*> alive;
        container_.getChildren().getAll(alive, t);
        return static_cast<int>(alive.size());
    }

    OstrelBase& container_;
};

/// The plant's tillers: the sibling "tillers" holds them.
class NumberOfTillers final : public ChildCount {
public:
    explicit NumberOfTillers(OstrelDynamic* owner)
        : ChildCount(owner, owner->getParent()->getChildren().get(Name("tillers"), anyTime)) {}
    std::string getName() const override { return "numberOfTillers"; }
};

/// The roots of one class that branch off the plant's hypocotyl: an object named numberOfX, in
/// the plant, counts the class X.
class NumberOfRoots final : public ChildCount {
public:
    explicit NumberOfRoots(OstrelDynamic* owner) : ChildCount(owner, container(*owner)) {}
    std::string getName() const override { return "numberOfRoots"; }

private:
    static OstrelBase& container(OstrelDynamic& owner) {
        const std::string& name = owner.getName();
        if (name.size() < 8) {
            msg::error("NumberOfRoots: the name of " + owner.getPath() +
                       " should be numberOf followed by a root class");
        }
        OstrelBase* object = owner.getParent();
        for (const char* step : {"plantPosition", "hypocotyl", "branches"}) {
            object = &object->getChildren().get(Name(step), anyTime);
        }
        return object->getChildren().get(Name(name.substr(8)), anyTime);
    }
};

const AutoRegister registered{{"numberOfTillers", newInstantiation<NumberOfTillers>},
                              {"numberOfRoots", newInstantiation<NumberOfRoots>}};

}  // namespace
}  // namespace ostrel
