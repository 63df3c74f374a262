/*
 * Checks how unit names resolve to a name, an order and a factor, and how units are then combined,
 * compared, converted and printed. A name goes through the registry, which maps aliases to one
 * stored name and adds composite or unknown names on first use. Registry and warnings are shared
 * state that grows with such names, so the expected ids and warning counts hold only when a test
 * starts from an untouched registry. Within a test, the order of the calls matters for the same
 * reason.
 */
#include "tools/Units.h"

#include <sstream>

#include "support/Expect.h"
#include "tools/FreshProcess.h"

namespace ostrel {
namespace {

using Units = FreshProcess;

// Serves as the start of a lookup key into the warnings, so it must match the emitted text letter
// for letter, capitals included.
constexpr const char* unknownUnit = "Unitregistry::getUnit: registering unknown unit with name ";

// The name is streamed into the later two checks because an order or a factor alone would not tell
// which unit failed.
void expectUnit(const Unit& unit, const char* name, const char* order, double factor) {
    EXPECT_EQ(unit.name.text(), name);
    EXPECT_EQ(unit.order.text(), order) << name;
    EXPECT_DOUBLE_EQ(unit.factor, factor) << name;
}

TEST_F(Units, StandardTableAndAliases) {
    expectUnit(UnitRegistry::noUnit(), "noUnit", "NA", 1);
    // Id 1 also yields noUnit, without a warning, although looking up the id of noUnit gives 2.
    expectUnit(UnitRegistry::getUnit(1), "noUnit", "NA", 1);
    EXPECT_EQ(UnitRegistry::getId(Unit("noUnit")), 2);
    EXPECT_EQ(UnitRegistry::getId(Unit("na")), 3);
    EXPECT_EQ(UnitRegistry::getId(Unit("cm")), 10);
    EXPECT_EQ(UnitRegistry::getId(Unit("day")), 33);
    EXPECT_EQ(UnitRegistry::getId(Unit("W")), 51);
    // The factor carries the power: a cm is 0.01, so cm4 is 0.01^4 = 1e-8.
    expectUnit(UnitRegistry::getUnit(20), "cm4", "4D", 1e-8);
    expectUnit(Unit("degrees"), "degrees", "angle", 57.295779513);
    expectUnit(Unit("l"), "l", "volume", 1);
    expectUnit(Unit("100%"), "100%", "fraction", 0.01);
    expectUnit(Unit("hPa"), "hPa", "pressure", 100);

    // An alias takes over the stored name, so "second" reports itself as "s" and compares equal to
    // it. "J/s" is such an alias too and becomes W instead of a composite.
    expectUnit(Unit("second"), "s", "time", 1);
    EXPECT_EQ(Unit("second"), Unit("s"));
    expectUnit(Unit("J/s"), "W", "energypertime", 1);
    expectUnit(Unit("uMol"), "umol", "amount", 1e-6);
    expectUnit(Unit("percent100"), "100%", "fraction", 0.01);
    expectUnit(Unit("C"), "degreesC", "temperature", 1);
    EXPECT_EQ(warningCount(), 0);

    // 55 names are known, so the first new unit gets id 56.
    EXPECT_EQ(UnitRegistry::getId(Unit("length", "furlong", 201.168)), 56);
    expectUnit(UnitRegistry::getUnit(56), "furlong", "length", 201.168);
}

TEST_F(Units, CompositesAreComposedOnce) {
    // Kept as a reference so that its address can be compared below: a second lookup has to return
    // the same stored object, not a new entry.
    const Unit& speed = UnitRegistry::getUnit("cm/day");
    expectUnit(speed, "cm/day", "composite", 0.01 / 86400);
    const int id = UnitRegistry::getId(speed);
    EXPECT_EQ(&UnitRegistry::getUnit("cm/day"), &speed);
    EXPECT_EQ(UnitRegistry::getId(Unit("cm/day")), id);

    // Each slash divides by the part that follows it, from left to right.
    expectUnit(Unit("umol/cm2/day"), "umol/cm2/day", "composite", 1e-6 / 1e-4 / 86400);
    // Star, space and dot all mean multiplication and are stored as a dot, so the different
    // spellings share one id.
    expectUnit(Unit("degreesC*day"), "degreesC.day", "composite", 86400);
    EXPECT_EQ(UnitRegistry::getId(Unit("degreesC*day")), UnitRegistry::getId(Unit("degreesC.day")));
    expectUnit(Unit("g cm"), "g.cm", "composite", 0.01);
    expectUnit(Unit("cm/"), "cm", "length", 0.01);  // a slash at the end is ignored
    EXPECT_EQ(warningCount(), 0);
}

TEST_F(Units, UnknownNamesAreRegisteredWithOneWarning) {
    expectUnit(Unit("bananas"), "bananas", "unknown", -1);
    // The second use finds the entry registered by the first, which keeps the warning count at 1.
    Unit again("bananas");
    EXPECT_EQ(msg::getWarnings().at(std::string(unknownUnit) + "bananas. "), 1);

    // An empty part, between two slashes, is an unknown unit without a name.
    expectUnit(Unit("g//day"), "g//day", "composite", 1 / -1.0 / 86400);
    // With an empty name nothing stands between the prefix and the closing ". " of the key.
    EXPECT_EQ(msg::getWarnings().at(std::string(unknownUnit) + ". "), 1);
}

TEST_F(Units, OnlyNamesCount) {
    // Equal order and factor do not make units equal, and a different factor does not make them
    // differ. Ordering goes by name as well, so "cm" sorts before "cm2".
    EXPECT_FALSE(Unit("length", "mm", 0.01) == Unit("cm"));
    EXPECT_TRUE(Unit("length", "cm", 5) == Unit("cm"));
    EXPECT_TRUE(Unit("cm") != Unit("m"));
    EXPECT_TRUE(Unit("cm") < Unit("cm2"));
    EXPECT_TRUE(Unit("m") > Unit("cm"));
    expectUnit(Unit(), "noUnit", "NA", 1);

    // A cm3 counts as 1e-6, so dividing by it gives 1 / 1e-6 = 1e6.
    expectUnit(Unit("g") / Unit("cm3"), "g/cm3", "composite", 1e6);
    expectUnit(Unit("g") * Unit("cm"), "g.cm", "composite", 0.01);
    Unit u("mol");
    u /= Unit("l");
    u *= Unit("s");
    expectUnit(u, "mol/l.s", "composite", 1);
}

TEST_F(Units, CheckNamesBothUnits) {
    // Matching names pass silently. In the error the argument is the wanted unit and the object is
    // the one found.
    Unit("cm").check(Unit("cm"), "rootLength", "Database::get");
    EXPECT_EQ(errorOf([] { Unit("g").check(Unit("cm"), "rootLength", "Database::get"); }),
              "Unit::check: Database::get wants 'rootLength' in cm' but it has unit 'g");
}

TEST_F(Units, ConversionFactors) {
    // Multiplying a value in the first unit by the result gives the value in the second: 5 cm *
    // 0.01 = 0.05 m.
    EXPECT_DOUBLE_EQ(Unit("cm").getUnitConversionFactor(Unit("m")), 0.01);
    EXPECT_DOUBLE_EQ(Unit("day").getUnitConversionFactor(Unit("hour")), 24);
    EXPECT_DOUBLE_EQ(Unit("degrees").getUnitConversionFactor(Unit("radians")), 57.295779513);
    EXPECT_DOUBLE_EQ(Unit("apples").getUnitConversionFactor(Unit("pears")), 1);
    EXPECT_ERROR(Unit("cm").getUnitConversionFactor(Unit("s")),
                 "Unit::getUnitConversionFactor: Can't convert 'cm' to 's' as they are of "
                 "different order.");
    EXPECT_ERROR(Unit("cm/day").getUnitConversionFactor(Unit("m/s")),
                 "Unit::getUnitConversionFactor: Can't convert composite units yet.");
    // A rod has the same order as cm, so the order check lets it through, and the negative factor
    // is what raises the error.
    EXPECT_ERROR(Unit("length", "rod", -5).getUnitConversionFactor(Unit("cm")),
                 "Unit:::getUnitConversiontFactor: factor unknown for units rod into cm");
}

TEST_F(Units, ElementsAndDisplayForm) {
    // Elements count from 1, and a number out of range returns a message as the text instead of
    // raising an error.
    const Unit u("cm3/cm2/day");
    EXPECT_EQ(u.element(1), "cm3");
    EXPECT_EQ(u.element(2), "cm2");
    EXPECT_EQ(u.element(3), "day");
    EXPECT_EQ(u.element(4), "element 4 in name cm3/cm2/day not found");
    EXPECT_EQ(u.element(0), "element 0 in name cm3/cm2/day not found");

    // Digits after a name become an exponent closed by a star, and a part after a slash gets a
    // negative one, -1 if it has no digits. The leading digits of "100%" stay as they are.
    const std::pair<const char*, const char*> cases[] = {
        {"g/cm2", "g cm^-2*"},
        {"cm/day", "cm day^-1*"},
        {"cm2", "cm^2*"},
        {"cm3/cm2/day", "cm^3* cm^-2* day^-1*"},
        {"100%", "100%"},
        {"noUnit", ""},
        {"g", "g"},
    };
    for (const auto& [name, shown] : cases) EXPECT_EQ(Unit(name).formattedName(), shown) << name;
}

TEST_F(Units, LookupByUnknownId) {
    // An id that was never given out falls back to noUnit with a warning, so callers get no error
    // to catch.
    expectUnit(UnitRegistry::getUnit(99), "noUnit", "NA", 1);
    EXPECT_EQ(warningCount("UnitRegistry: unit not found, returning 0"), 1);
}

TEST_F(Units, StreamsUseTheName) {
    // Reading stops at white space, so the trailing "x" is not part of the unit name.
    std::istringstream in("cm/day x");
    Unit unit;
    in >> unit;
    EXPECT_EQ(unit, Unit("cm/day"));
    std::ostringstream out;
    out << Unit("second");
    EXPECT_EQ(out.str(), "s");
}

}  // namespace
}  // namespace ostrel
