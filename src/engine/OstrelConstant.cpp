/*
 * Answers requests from one stored value, with the branch for each value type chosen while
 * compiling. A request that does not fit the type goes to the OstrelBase version, which mostly
 * ends the run with a message. Two types do more than return the value: a number is multiplied by
 * what its "multiplier" child gives, and a position adds its parent's absolute position, step by
 * step up to the root. The multiplier found is kept in the shared FrameworkState under the
 * constant's address, so the destructor has to remove it.
 */
#include "engine/OstrelConstant.h"

#include "engine/Database.h"
#include "engine/Framework.h"

namespace ostrel {
namespace {

// Made once: every root node is a position.
const Name centimetresName("cm");
const Name multiplierName("multiplier");

// A function, so the registry is asked when a position is made and not while the globals of this
// file are set up.
const Unit& centimetres() { return UnitRegistry::getUnit(centimetresName); }

}  // namespace

// The value starts as T{}, such as 0 or an empty text, until it is filled in through value().
template <class T, bool I>
OstrelConstant<T, I>::OstrelConstant(Name name, OstrelBase* parent, const Unit& unit,
                                     Time startTime) requires(!std::is_same_v<T, Coordinate>)
    : OstrelBase(name, parent, unit, startTime) {}

template <class T, bool I>
OstrelConstant<T, I>::OstrelConstant(Name name, OstrelBase* parent, const T& value,
                                     const Unit& unit,
                                     Time startTime) requires(!std::is_same_v<T, Coordinate>)
    : OstrelBase(name, parent, unit, startTime), value_(value) {}

template <class T, bool I>
OstrelConstant<T, I>::OstrelConstant(Name name, OstrelBase* parent, Time startTime,
                                     Time endTime) requires(std::is_same_v<T, Coordinate>)
    : OstrelBase(name, parent, centimetres(), startTime, endTime) {}

template <class T, bool I>
OstrelConstant<T, I>::OstrelConstant(Name name, OstrelBase* parent, const T& value,
                                     Time startTime) requires(std::is_same_v<T, Coordinate>)
    : OstrelBase(name, parent, centimetres(), startTime), value_(value) {}

// The base constructor has already copied the children, a "multiplier" among them. multiplier_ is
// deliberately not copied: it starts as notLookedFor, so the copy finds its own child and not the
// source's.
template <class T, bool I>
OstrelConstant<T, I>::OstrelConstant(OstrelBase* parent, Time t, const OstrelConstant& source)
    : OstrelBase(parent, t, source), value_(source.value_) {}

template <class T, bool I>
OstrelConstant<T, I>::~OstrelConstant() {
    // The byte spares most constants a search in the shared map. This runs before the base
    // destructor deletes the children, so the entry goes before the multiplier it points to.
    if (multiplier_ == Multiplier::found) framework().multipliers.erase(this);
}

template <class T, bool I>
OstrelBase* OstrelConstant<T, I>::createAcopy(OstrelBase* parent, Time t) const {
    return new OstrelConstant(parent, t, *this);
}

template <class T, bool I>
OstrelBase* OstrelConstant<T, I>::getReference() {
    // Returning itself ends the climb of OstrelBase::getReference() for everything below this
    // position.
    if constexpr (isPosition) {
        return this;
    } else {
        return OstrelBase::getReference();
    }
}

// A failed search is remembered as well, so a constant without a multiplier pays for one lookup
// and afterwards for a test of one byte.
template <class T, bool I>
OstrelBase* OstrelConstant<T, I>::findMultiplier() {
    if (multiplier_ == Multiplier::notLookedFor) {
        // A "multiplier" added later is never seen.
        OstrelBase* const found = hasChildren() ? hasChildren()->existing(multiplierName) : nullptr;
        multiplier_ = found ? Multiplier::found : Multiplier::none;
        if (found) framework().multipliers[this] = found;
    }
    return multiplier_ == Multiplier::found ? framework().multipliers.at(this) : nullptr;
}

// A stored 3 with a multiplier worth 0.5 at t gives 1.5. Only a double counts as a number here: an
// int constant asked for a double ends the run.
template <class T, bool I>
void OstrelConstant<T, I>::get(Time t, double& out) {
    if constexpr (isNumber) {
        // The multiplier may itself lead back to this constant; the guard turns such a loop into a
        // message before the stack runs out.
        guardStack();
        out = value_;
        if (OstrelBase* factor = findMultiplier()) out *= factor->valueAt(t);
    } else {
        OstrelBase::get(t, out);
    }
}

template <class T, bool I>
void OstrelConstant<T, I>::get(double& out) {
    if constexpr (isNumber) {
        guardStack();
        out = value_;
        if (OstrelBase* factor = findMultiplier()) {
            double scale = 0;
            // Asked without a time, so the multiplier must be able to answer as a constant; one
            // that only answers at a time ends the run here.
            factor->get(scale);
            out *= scale;
        }
    } else {
        OstrelBase::get(out);
    }
}

// Time and place play no part, and the multiplier too is asked without a time: kept on purpose.
template <class T, bool I>
void OstrelConstant<T, I>::get(Time t, const Coordinate& position, double& out) {
    if constexpr (isNumber) {
        get(out);
    } else {
        OstrelBase::get(t, position, out);
    }
}

template <class T, bool I>
void OstrelConstant<T, I>::getRate(Time t, double& out) {
    if constexpr (isPosition) {
        OstrelBase::getRate(t, out);
    } else {
        out = 0;
    }
}

template <class T, bool I>
void OstrelConstant<T, I>::getRate(Time t, const Coordinate& position, double& out) {
    // Stricter than the rate without a place: integers, truth values and texts are refused here,
    // though they give 0 there.
    if constexpr (isNumber) {
        out = 0;
    } else {
        OstrelBase::getRate(t, position, out);
    }
}

template <class T, bool I>
void OstrelConstant<T, I>::get(Time t, int& out) {
    // The type must match exactly; nothing is converted, so a double constant holding 2 does not
    // answer as an integer.
    if constexpr (std::is_same_v<T, int>) {
        out = value_;
    } else {
        OstrelBase::get(t, out);
    }
}

template <class T, bool I>
void OstrelConstant<T, I>::get(int& out) {
    if constexpr (std::is_same_v<T, int>) {
        out = value_;
    } else {
        OstrelBase::get(out);
    }
}

template <class T, bool I>
void OstrelConstant<T, I>::get(bool& out) {
    if constexpr (std::is_same_v<T, bool>) {
        out = value_;
    } else {
        OstrelBase::get(out);
    }
}

template <class T, bool I>
void OstrelConstant<T, I>::get(Time t, std::string& out) {
    if constexpr (std::is_same_v<T, std::string>) {
        out = value_;
    } else {
        OstrelBase::get(t, out);
    }
}

template <class T, bool I>
void OstrelConstant<T, I>::get(std::string& out) {
    if constexpr (std::is_same_v<T, std::string>) {
        out = value_;
    } else {
        OstrelBase::get(out);
    }
}

template <class T, bool I>
void OstrelConstant<T, I>::get(Coordinate& out) {
    if constexpr (isPosition) {
        out = value_;
    } else {
        OstrelBase::get(out);
    }
}

// Gives the position relative to the parent; getAbsolute() gives the one relative to the root.
template <class T, bool I>
void OstrelConstant<T, I>::get(Time t, Coordinate& out) {
    if constexpr (isPosition) {
        out = value_;
    } else {
        OstrelBase::get(t, out);
    }
}

template <class T, bool I>
void OstrelConstant<T, I>::get(Time t, MovingCoordinate& out) {
    if constexpr (isPosition) {
        out = MovingCoordinate(value_);
    } else {
        OstrelBase::get(t, out);
    }
}

// Adds the offsets on the way up: with "origin" at (0, 0, 0), a at (0, 0, -5) and b below it at
// (1, 0, -2), b gives (1, 0, -7). A plain parent in between passes the request to its own
// reference and adds nothing.
template <class T, bool I>
void OstrelConstant<T, I>::getAbsolute(Time t, Coordinate& out) {
    if constexpr (isPosition) {
        guardStack();
        out = value_;
        // Without a parent, as for "origin", the stored value is already absolute and the climb
        // ends.
        if (OstrelBase* parent = getParent()) out += parent->absolutePositionAt(t);
    } else {
        OstrelBase::getAbsolute(t, out);
    }
}

template <class T, bool I>
void OstrelConstant<T, I>::getAbsolute(Time t, MovingCoordinate& out) {
    if constexpr (isPosition) {
        guardStack();
        out = MovingCoordinate(value_);
        if (OstrelBase* parent = getParent()) {
            out += MovingCoordinate(parent->absolutePositionAt(t));
        }
    } else {
        OstrelBase::getAbsolute(t, out);
    }
}

// The member definitions are visible only in this file, so a new value type needs its own line
// here, or code that uses it will not link.
template class OstrelConstant<double>;
template class OstrelConstant<int>;
template class OstrelConstant<bool>;
template class OstrelConstant<std::string>;
template class OstrelConstant<Coordinate>;

}  // namespace ostrel
