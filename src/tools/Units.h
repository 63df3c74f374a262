#pragma once

#include <cstdint>
#include <iosfwd>
#include <string>
#include <string_view>

#include "tools/Name.h"

namespace ostrel {

/// A unit of measurement. Units are the same when their names are; values are never converted
/// behind the user's back.
struct Unit {
    Name name;
    Name order;     // the quantity measured ("length"), or "composite", "unknown" or "NA"
    double factor;  // size in the base unit of its order; -1 if unknown

    Unit() : Unit("NA", "noUnit", 1) {}
    /// A unit that the registry does not hear of.
    Unit(Name quantity, Name unitName, double size)
        : name(unitName), order(quantity), factor(size) {}
    /// The registry's unit of that name, such as "cm" or "umol/cm2/day".
    Unit(const char* unitName);
    Unit(const std::string& unitName);

    bool operator==(const Unit& other) const { return name == other.name; }
    bool operator<(const Unit& other) const { return name < other.name; }
    bool operator>(const Unit& other) const { return other < *this; }

    Unit operator/(const Unit& other) const;
    Unit operator*(const Unit& other) const;
    Unit& operator/=(const Unit& other) { return *this = *this / other; }
    Unit& operator*=(const Unit& other) { return *this = *this * other; }

    /// An error unless this is the unit in which `caller` expects `what`.
    void check(const Unit& expected, std::string_view what, std::string_view caller) const;

    /// What a value in this unit is multiplied by to give it in `target`.
    double getUnitConversionFactor(const Unit& target) const;

    /// The n-th part of a composite name, counted from 1.
    std::string element(unsigned n) const;

    /// The name with exponents, for axis labels: "g/cm2" gives "g cm^-2*".
    std::string formattedName() const;
};

/// The name only.
std::ostream& operator<<(std::ostream& out, const Unit& unit);
/// A word, as getWord() takes it, looked up in the registry.
std::istream& operator>>(std::istream& in, Unit& unit);

/// All units known to the process. References to them stay valid for the whole run.
class UnitRegistry {
public:
    /// Composes a name such as "cm/day" from its parts; a name it cannot place gives a warning.
    static const Unit& getUnit(Name name);
    static const Unit& getUnit(int id);
    /// The number of the registry's unit of that name (registered if new), for objects that
    /// keep a unit in four bytes; unitByNumber gives the unit back.
    static std::uint32_t numberOf(Name name);
    static const Unit& unitByNumber(std::uint32_t number);
    /// The number of noUnit().
    static constexpr std::uint32_t noUnitNumber = 1;
    /// Registers the unit if its name is new.
    static int getId(const Unit& unit);
    /// The unit of objects that were given none.
    static const Unit& noUnit();
    static void loadStandardUnits();
};

}  // namespace ostrel
