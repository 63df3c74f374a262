/*
 * Keeps one table of units per process, in which a unit has an order, a name and a factor for
 * conversion within that order. A lookup by name goes to the table first; an unknown name is split
 * at its separators, its parts are looked up in the same way, and the result is entered under both
 * the composed and the requested name. Access goes through tables(), which fills in the standard
 * units when it finds the table empty. Units made by arithmetic stay outside the table until
 * getId() is asked for them.
 */
#include "tools/Units.h"

#include <cctype>
#include <map>
#include <unordered_map>
#include <vector>

#include "tools/Messages.h"
#include "tools/ProcessState.h"

namespace ostrel {
namespace {

constexpr std::string_view separators = "*/. ";
constexpr int noUnitId = static_cast<int>(UnitRegistry::noUnitNumber);

struct StandardUnit {
    const char* order;
    const char* name;
    double factor;
    const char* alias = nullptr;
};

// The factors of "degrees", "l" and "100%" do not follow the rule of the others, on purpose.
// clang-format off
constexpr StandardUnit standardUnits[] = {
    {"NA", "noUnit", 1}, {"NA", "noUnit", 1}, {"NA", "na", 1}, {"NA", "1", 1},
    {"weight", "kg", 1000}, {"weight", "g", 1}, {"weight", "mg", 1e-3}, {"weight", "ug", 1e-6},
    {"length", "m", 1}, {"length", "cm", 0.01}, {"length", "km", 1000}, {"length", "mm", 1e-3},
    {"length", "um", 1e-6},
    {"area", "m2", 1}, {"area", "cm2", 1e-4}, {"area", "km2", 1e6}, {"area", "mm2", 1e-6},
    {"volume", "m3", 1}, {"volume", "cm3", 1e-6},
    {"4D", "cm4", 1e-8},
    {"volume", "km3", 1e9}, {"volume", "mm3", 1e-9}, {"volume", "l", 1}, {"volume", "ml", 1e-3},
    {"volume", "ul", 1e-6},
    {"count", "#", 1},
    {"concentration", "M", 1}, {"concentration", "mM", 1e-3}, {"concentration", "uM", 1e-6},
    {"time", "s", 1, "second"}, {"time", "minute", 60}, {"time", "hour", 3600},
    {"time", "day", 86400}, {"time", "week", 604800}, {"time", "year", 31536000},
    {"angle", "radians", 1}, {"angle", "degrees", 57.295779513},
    {"amount", "mol", 1}, {"amount", "mmol", 1e-3}, {"amount", "umol", 1e-6, "uMol"},
    {"energy", "J", 1}, {"energy", "kJ", 1000}, {"energy", "MJ", 1e6},
    {"fraction", "%", 1}, {"fraction", "100%", 0.01, "percent100"},
    {"pressure", "hPa", 100}, {"pressure", "Pa", 1}, {"pressure", "kPa", 1000},
    {"pressure", "MPa", 1e6},
    {"temperature", "degreesC", 1, "C"},
    {"energypertime", "W", 1, "J/s"},
};
// clang-format on

struct UnitTables {
    struct Entry {
        int id;
        const Unit* unit;
    };

    // A std::map never moves its nodes, so the pointers below and the references that getUnit()
    // returns survive later entries.
    std::map<int, Unit> unitsById;
    std::vector<const Unit*> byNumber;                        // the same units, by id
    std::unordered_map<const std::string*, Entry> idByUnits;  // keyed by interned name

    const Entry* find(Name name) const {
        // Compares addresses, not characters, which works because equal names share one interned
        // text.
        const auto entry = idByUnits.find(&name.text());
        return entry == idByUnits.end() ? nullptr : &entry->second;
    }
    // Counts names, not units, so ids can have gaps: with 60 names the next id is 61, and if that
    // unit brings two new names, the one after is 63. byNumber holds nullptr in a gap.
    int nextId() const { return static_cast<int>(idByUnits.size()) + 1; }

    /// Stores the unit under its own name and under `alias`.
    const Unit& enter(int id, const Unit& unit, Name alias) {
        // An id already in use is overwritten in place, so existing references to that unit see
        // the new contents.
        const Unit& stored = unitsById.insert_or_assign(id, unit).first->second;
        const auto at = static_cast<std::size_t>(id);
        if (byNumber.size() <= at) byNumber.resize(at + 1, nullptr);
        byNumber[at] = &stored;
        idByUnits[&unit.name.text()] = idByUnits[&alias.text()] = {id, &stored};
        return stored;
    }
    void loadStandardUnits() {
        int id = noUnitId;
        // Ids follow the order of the rows, so a row inserted in the middle shifts the ids of
        // those behind it.
        for (const auto& [order, name, factor, alias] : standardUnits) {
            enter(id++, Unit(order, name, factor), alias ? alias : name);
        }
    }
};

UnitTables& tables() {
    static ProcessState<UnitTables> state;
    // Tested at each call and not just at the first, so a table that has become empty is filled
    // again.
    if (state->unitsById.empty()) state->loadStandardUnits();
    return *state;
}

/// The unit that a name stands for which the registry has not met before.
Unit compose(std::string_view name) {
    std::size_t separator = name.find_first_of(separators);
    if (separator == std::string_view::npos) {
        msg::warning("Unitregistry::getUnit: registering unknown unit with name " +
                     std::string(name) + ". ");
        return {"unknown", name, -1};
    }
    const Unit& first = UnitRegistry::getUnit(name.substr(0, separator));
    // A separator at the very end is ignored: "m." is the unit "m" itself.
    if (separator + 1 == name.size()) return first;

    // Built as text: interning every intermediate product would be quadratic in a long name.
    std::string composite = first.name.text();
    double factor = first.factor;
    // Works from left to right, and a "/" applies only to the part right behind it. "kg/m2/day"
    // starts with 1000, divides by 1 and then by 86400, giving about 0.01157. The other separators
    // all become ".", so "kg*m2" and "kg m2" both end up as "kg.m2". After the last part
    // `separator` is npos, which ends the loop.
    while (separator < name.size() - 1) {
        const bool divides = name[separator] == '/';
        const std::size_t begin = separator + 1;
        separator = name.find_first_of(separators, begin);
        const Unit& part = UnitRegistry::getUnit(name.substr(begin, separator - begin));
        composite += divides ? '/' : '.';
        composite += part.name.text();
        factor = divides ? factor / part.factor : factor * part.factor;
    }
    return {"composite", composite, factor};
}

}  // namespace

Unit::Unit(const char* unitName) : Unit(UnitRegistry::getUnit(unitName)) {}

Unit::Unit(const std::string& unitName) : Unit(UnitRegistry::getUnit(unitName)) {}

// The result is not registered. For kg and m2 it is named "kg/m2" and has the factor 1000 / 1.
Unit Unit::operator/(const Unit& other) const {
    return {"composite", name.text() + "/" + other.name.text(), factor / other.factor};
}

Unit Unit::operator*(const Unit& other) const {
    // The "." is also what compose() writes, so kg times m2 has the same name as the registered
    // "kg*m2".
    return {"composite", name.text() + "." + other.name.text(), factor * other.factor};
}

void Unit::check(const Unit& expected, std::string_view what, std::string_view caller) const {
    if (*this == expected) return;
    msg::error("Unit::check: " + std::string(caller) + " wants '" + std::string(what) + "' in " +
               expected.name.text() + "' but it has unit '" + name.text());
}

double Unit::getUnitConversionFactor(const Unit& target) const {
    if (order != target.order) {
        msg::error("Unit::getUnitConversionFactor: Can't convert '" + name.text() + "' to '" +
                   target.name.text() + "' as they are of different order.");
    }
    // Sharing the order "composite" does not make units comparable: "kg/m2" and "m/day" both have
    // it.
    if (target.order.text() == "composite") {
        msg::error("Unit::getUnitConversionFactor: Can't convert composite units yet.");
    }
    // A value is multiplied by this to get it in the target unit: from cm to m it is 0.01 / 1 =
    // 0.01.
    const double conversion = factor / target.factor;
    if (conversion < 0) {
        msg::error("Unit:::getUnitConversiontFactor: factor unknown for units " + name.text() +
                   " into " + target.name.text());
    }
    return conversion;
}

// Parts count from 1: in "kg/m2/day" element 2 is "m2". A number without a part gives a text that
// says so, not an error.
std::string Unit::element(unsigned n) const {
    std::string part;
    unsigned current = 1;
    for (const char c : name.text()) {
        if (separators.find(c) != std::string_view::npos) {
            ++current;
        } else if (current == n) {
            part += c;
        }
    }
    if (!part.empty()) return part;
    return "element " + std::to_string(n) + " in name " + name.text() + " not found";
}

std::string Unit::formattedName() const {
    // The digits here are no exponents, and the loop would treat them as such.
    if (name.text() == "100%") return name.text();

    std::string formatted;
    bool inDenominator = false;
    bool lacksMinus = false;  // the current part is below the line and has no exponent yet
    // "kg/m2/day" becomes "kg m^-2* day^-1*": the digit of "m2" gets the minus, while "day" has no
    // digit and receives its "^-1*" at the end.
    for (const char c : name.text()) {
        if (c == '/' || c == '*') {
            formatted += lacksMinus ? "^-1* " : " ";
            inDenominator = inDenominator || c == '/';
            lacksMinus = inDenominator;
        } else if (std::isdigit(static_cast<unsigned char>(c))) {
            formatted += lacksMinus ? "^-" : "^";
            formatted += {c, '*'};
            lacksMinus = false;
        } else {
            formatted += c;
        }
    }
    if (lacksMinus) formatted += "^-1*";

    const std::string& none = UnitRegistry::noUnit().name.text();
    // A plain "noUnit" thus gives empty text.
    if (const auto at = formatted.find(none); at != std::string::npos) {
        formatted.erase(at, none.size());
    }
    return formatted;
}

const Unit& UnitRegistry::getUnit(Name name) {
    UnitTables& known = tables();
    if (const auto* entry = known.find(name)) return *entry->unit;

    // This has to come before nextId(), since looking up the parts may enter new units. If the
    // composed name is known, its id is reused and the requested spelling becomes one more alias,
    // found directly next time.
    const Unit unit = compose(name.text());
    const auto* sameUnit = known.find(unit.name);
    return known.enter(sameUnit ? sameUnit->id : known.nextId(), unit, name);
}

const Unit& UnitRegistry::getUnit(int id) {
    const auto& units = tables().unitsById;
    if (const auto entry = units.find(id); entry != units.end()) return entry->second;
    msg::warning("UnitRegistry: unit not found, returning 0");
    return noUnit();
}

// Goes by the name alone: if it is known, its id is returned whatever order and factor the given
// unit has.
int UnitRegistry::getId(const Unit& unit) {
    UnitTables& known = tables();
    if (!known.find(unit.name)) known.enter(known.nextId(), unit, unit.name);
    return known.find(unit.name)->id;
}

std::uint32_t UnitRegistry::numberOf(Name name) {
    // Registers the name if necessary, so that the find() below cannot return null.
    getUnit(name);
    return static_cast<std::uint32_t>(tables().find(name)->id);
}

// The number is not checked; it must be one that numberOf() or getId() returned.
const Unit& UnitRegistry::unitByNumber(std::uint32_t number) { return *tables().byNumber[number]; }

const Unit& UnitRegistry::noUnit() { return tables().unitsById.begin()->second; }

// Standard units are written again under their own ids; units added since then stay.
void UnitRegistry::loadStandardUnits() { tables().loadStandardUnits(); }

}  // namespace ostrel
