// Totals over one root and over the root system that hangs from it.
//
// A total's owner sits in a root, or in a label container (such as a nutrient's name) in a root.
// The owner's name tells what is added up: a root total "rootX" adds the per-segment objects
// "rootSegmentX" of the nodes and the tip; a root-system total "rootSystemX" adds the root's own
// total "rootX" and the branch roots' "rootSystemX". An owner that is a variable integrates the
// total, so the total then adds rates instead of values.

#include <algorithm>
#include <cstdint>
#include <memory>
#include <string>
#include <typeinfo>
#include <utility>
#include <vector>

#include "FunctionLibrary/PlantContext.h"
#include "FunctionLibrary/RootSystem/KnownChildren.h"
#include "engine/BaseClasses.h"
#include "engine/Database.h"
#include "engine/OstrelDynamic.h"
#include "engine/OstrelVariable.h"
#include "tools/Messages.h"
#include "tools/ProcessState.h"
#include "tools/Text.h"

namespace ostrel {
namespace {

const Name rootTypeName("rootType");
const Name dataPoints("dataPoints");
const Name growthpoint("growthpoint");
const Name branches("branches");
const Name includedRootClasses("includedRootClasses");

/// Whether the object is an OstrelVariable (its type text is "OstrelVariable"), asked without
/// building the type text: totals ask it of every segment they meet.
bool isVariable(const OstrelBase& object) { return typeid(object) == typeid(OstrelVariable); }

OstrelBase& rootAt(const OstrelDynamic& owner, unsigned level) {
    OstrelBase* const root = owner.getParent(level);
    if (!root) msg::error("RootTotal: " + owner.getPath() + " does not sit in a root");
    return *root;
}

/// Where a total sits and what it adds.
struct TotalPlace {
    explicit TotalPlace(OstrelDynamic& owner)
        : TotalPlace(owner, owner.getParent()->getChildren().existing(rootTypeName) ? 1u : 2u) {}

    /// The child of that name of `holder`; at level 2 through its child named by the label.
    OstrelBase& get(OstrelBase& holder, Name name) const {
        OstrelBase* place = &holder;
        if (level == 2) place = &place->getChildren().get(label, anyTime);
        return place->getChildren().get(name, anyTime);
    }
    /// As get(), but null when a step is missing.
    OstrelBase* existing(OstrelBase& holder, Name name) const {
        OstrelBase* place = &holder;
        if (level == 2) place = place->getChildren().existing(label);
        return place ? place->getChildren().existing(name) : nullptr;
    }
    /// The rate when adding rates, else the value.
    double contribution(OstrelBase& object, Time t) const {
        return rates ? object.rateAt(t) : object.valueAt(t);
    }
    /// The root, `level` above the total; not kept, as its totals find what they need of it
    /// when they are made.
    OstrelBase& root(const OstrelDynamic& owner) const { return *owner.getParent(level); }

    // A root has eight totals: one word.
    const Name label;
    const std::uint8_t level;  // 1 or 2
    const bool rates;

private:
    TotalPlace(OstrelDynamic& owner, std::uint8_t depth)
        : label(labelOf(owner, depth)), level(depth), rates(isVariable(owner)) {}

    /// The owner's parent's name, once it is known that the root is there.
    static Name labelOf(OstrelDynamic& owner, std::uint8_t depth) {
        rootAt(owner, depth);
        return owner.getParent()->name();
    }
};

/// rootX gives rootSegmentX.
std::string withSegment(const std::string& name, const OstrelBase& owner, const char* who) {
    if (name.size() < 4) {
        msg::error(std::string(who) + ": the name of " + owner.getPath() +
                   " is too short to tell the summed objects from it");
    }
    return name.substr(0, 4) + "Segment" + name.substr(4);
}

/// Names made from the names of totals, kept by those names: totals are made for every new
/// root, and making a name builds a text and looks it up.
struct DerivedNames {
    std::vector<std::pair<Name, Name>> withSegment;  // rootX: rootSegmentX
    std::vector<std::pair<Name, Name>> ownTotal;     // rootSystemX: rootX
};
ProcessState<DerivedNames> derivedNames;

/// The name kept for `from`, else the name of make(text of `from`), which is then kept.
template <class Make>
Name derivedName(std::vector<std::pair<Name, Name>>& known, Name from, Make make) {
    for (const auto& [key, value] : known) {
        if (key == from) return value;
    }
    const Name made(make(from.text()));
    known.emplace_back(from, made);
    return made;
}

Name segmentName(Name name, const OstrelBase& owner, const char* who) {
    return derivedName(derivedNames->withSegment, name,
                       [&](const std::string& text) { return withSegment(text, owner, who); });
}

/// The total of one root: its nodes alive at t, in order, then its tip.
class RootTotal final : public DerivativeBase {
public:
    explicit RootTotal(OstrelDynamic* owner)
        : DerivativeBase(owner),
          place_(*owner),
          segment_(segmentName(owner->name(), *owner, "RootTotal")),
          nodes_(place_.root(*owner_).getChildren().get(dataPoints, anyTime)),
          tip_(place_.get(place_.root(*owner_).getChildren().get(growthpoint, anyTime), segment_)) {
    }

    void calculate(Time t, double& total) override {
        total = 0;
        nodes_.refresh(t);
        const std::size_t count = nodes_.size();
        for (std::size_t i = 0; i < count && i < nodes_.size(); ++i) {
            if (!nodes_[i].child->evaluateTime(t)) continue;
            if (!nodes_[i].found) nodes_[i].found = &place_.get(*nodes_[i].child, segment_);
            OstrelBase& segment = *nodes_[i].found;
            total += contribution(segment, place_.rates && isVariable(segment), t);
        }
        total += contribution(tip_, place_.rates && isVariable(tip_), t);
    }
    std::string getName() const override { return "rootTotal"; }

private:
    /// Only a variable has a rate worth adding; other objects add their values.
    double contribution(OstrelBase& object, bool variable, Time t) const {
        return place_.rates && variable ? object.rateAt(t) : object.valueAt(t);
    }

    const TotalPlace place_;
    const Name segment_;
    KnownChildren<OstrelBase*> nodes_;  // with the segment object of each, once found
    OstrelBase& tip_;
};

/// The same total, found by following the chain from the first node to the tip.
class RootTotal2 final : public DerivativeBase {
public:
    explicit RootTotal2(OstrelDynamic* owner)
        : DerivativeBase(owner),
          place_(*owner),
          segment_(withSegment(owner->getName(), *owner, "RootTotal2")),
          first_(firstObject()),
          tip_(place_.get(place_.root(*owner_).getChildren().get(growthpoint, anyTime), segment_)) {
        owner->checkUnit(tip_.unit());
    }

    void calculate(Time t, double& total) override {
        total = 0;
        for (OstrelBase* object = &first_; object;) {
            total += place_.contribution(*object, t);
            if (object == &tip_) break;
            object = object->followChain(t);
        }
    }
    std::string getName() const override { return "rootTotal.v2"; }

private:
    OstrelBase& firstObject() {
        Database& nodes = place_.root(*owner_).getChildren().get(dataPoints, anyTime).getChildren();
        OstrelBase* const node = nodes.getFirst(owner_->getStartTime());
        if (!node) {
            msg::error("RootTotal2: " + owner_->getPath() +
                       " has no root node to start from at its start time");
        }
        OstrelBase& first = place_.get(*node, segment_);
        owner_->checkUnit(first.unit());
        return first;
    }

    const TotalPlace place_;
    const Name segment_;
    OstrelBase& first_;
    OstrelBase& tip_;
};

/// A root's own total plus the same-named totals of its branch roots, which add theirs in turn.
class RootSystemTotal final : public DerivativeBase {
public:
    explicit RootSystemTotal(OstrelDynamic* owner)
        : DerivativeBase(owner),
          place_(*owner),
          own_(ownTotal()),
          groups_(place_.root(*owner_).getChildren().get(branches, anyTime)) {
        if (own_ && !includesOwnClass()) own_ = nullptr;
    }

    void calculate(Time t, double& total) override {
        total = own_ ? place_.contribution(*own_, t) : 0;
        groups_.refresh(t);
        const std::size_t count = groups_.size();
        for (std::size_t g = 0; g < count && g < groups_.size(); ++g) {
            if (!groups_[g].child->evaluateTime(t)) continue;
            if (!groups_[g].found) {
                groups_[g].found = std::make_unique<KnownChildren<OstrelBase*>>(*groups_[g].child);
            }
            total += sumOfGroup(*groups_[g].found, t);
        }
    }
    std::string getName() const override { return "rootSystemTotal"; }

private:
    using Roots = KnownChildren<OstrelBase*>;

    double sumOfGroup(Roots& roots, Time t) {
        double sum = 0;
        roots.refresh(t);
        const std::size_t count = roots.size();
        for (std::size_t r = 0; r < count && r < roots.size(); ++r) {
            if (!roots[r].child->evaluateTime(t)) continue;
            // A root may lack the total; it then adds nothing. Looked for again at each call.
            if (!roots[r].found) roots[r].found = place_.existing(*roots[r].child, owner_->name());
            OstrelBase* const object = roots[r].found;
            if (object) sum += place_.contribution(*object, t);
        }
        return sum;
    }

    /// rootSystemX;detail gives rootX: six letters after the fourth go, and the rest from the
    /// first ';' after the fourth.
    std::string ownTotalName() const {
        const std::string& name = owner_->getName();
        if (name.size() < 4) {
            msg::error("RootSystemTotal: the name of " + owner_->getPath() +
                       " is too short to tell the summed objects from it");
        }
        std::string own = name.substr(0, 4) + name.substr(std::min<std::size_t>(name.size(), 10));
        const std::size_t cut = own.find(';', 4);
        if (cut != std::string::npos) own.resize(cut);
        return own;
    }

    /// Beside the owner, else at the tip as rootX or rootSegmentX.
    OstrelBase* ownTotal() {
        const Name name = derivedName(derivedNames->ownTotal, owner_->name(),
                                      [this](const std::string&) { return ownTotalName(); });
        OstrelBase* own = owner_->getParent()->getChildren().existing(name);
        if (own) return own;
        OstrelBase& tip = place_.root(*owner_).getChildren().get(growthpoint, anyTime);
        OstrelBase* holder = &tip;
        if (place_.level == 2) holder = &holder->getChildren().get(place_.label, anyTime);
        own = holder->getChildren().existing(name);
        const Name segment = segmentName(name, *owner_, "RootSystemTotal");
        if (!own) own = holder->getChildren().existing(segment);
        if (!own) msg::error("RootSystemTotal: can't find object with name " + segment.text());
        owner_->checkUnit(own->unit());
        return own;
    }

    /// Whether "includedRootClasses", when given, lists the root's class.
    bool includesOwnClass() {
        // Asked of every root's totals, which mostly have no children: no empty list made.
        const Database* const own = owner_->hasChildren();
        OstrelBase* const included = own ? own->existing(includedRootClasses) : nullptr;
        if (!included) return true;
        std::string list;
        included->get(list);
        const std::string type = rootType(place_.root(*owner_));
        if (list.empty()) return false;
        const std::vector<std::string> classes = splitWords(list, ',');
        return std::find(classes.begin(), classes.end(), type) != classes.end();
    }

    const TotalPlace place_;
    OstrelBase* own_;
    KnownChildren<std::unique_ptr<Roots>> groups_;
};

const AutoRegister registered{{"rootTotal", newInstantiation<RootTotal>},
                              {"rootTotal.v2", newInstantiation<RootTotal2>},
                              {"rootTotalRates", newInstantiation<RootTotal>},
                              {"rootNutrientTotal", newInstantiation<RootTotal>},
                              {"rootSystemTotal", newInstantiation<RootSystemTotal>},
                              {"rootSystemNutrientTotal", newInstantiation<RootSystemTotal>},
                              {"rootSystemTotalRates", newInstantiation<RootSystemTotal>}};

}  // namespace
}  // namespace ostrel
