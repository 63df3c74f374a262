/*
 * Builds a small object tree, lets the table module walk it and compares the whole of
 * tabled_output.tab with rows written out by hand. The fixture's constructor lays out the tree and
 * the settings block; a test then changes either, and after that initialises, runs and finalises a
 * Table. The failure tests check at which of these steps an error appears.
 */
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "engine/Database.h"
#include "export/ExportFixture.h"
#include "export/TabledOutput.h"
#include "support/Expect.h"

namespace ostrel {
namespace {

// Has no newline at its end, because a row begins with its own; the tests add the one that closes
// the file.
const std::string header = "name                    \ttime\tvalue\trate\tunit\tpath";

/// A row as the walk writes it, the name padded with its closing quote to 35 characters.
std::string row(const std::string& name, const std::string& rest) {
    // The opening quote stands outside the 35: inner has 6 characters with its closing quote and
    // gets 29 spaces. Without the size check, resize would cut a longer name.
    std::string quoted = name + "\"";
    if (quoted.size() < 35) quoted.resize(35, ' ');
    return "\n\"" + quoted + "\t" + rest;
}

class TabledOutputTest : public ExportFixture {
protected:
    TabledOutputTest() {
        OstrelBase& settings = block("table", 0, 1, 1);
        // Depth 2 lets the walk reach box/inner, but not box/deeper/tooDeep one level further
        // down.
        integer(&settings, "searchingDepth", 2);
        settings_ = &settings;
        number(&origin(), "length", 1.5, "cm");
        text(&origin(), "label", "text");
        new Recorder("growth", &origin(), "OstrelVariable", "cm/day");
        OstrelBase& box = container("box", origin());
        new Recorder("inner", &box, "OstrelDerivative<State>", "g");
        new Recorder("tooDeep", &container("deeper", box), "OstrelVariable");
        number(&container("plantTemplate", origin()), "hidden", 7);
        number(&container("rootTypeParameters", origin()), "hidden", 7);
    }

    // The file is read after finalize, since what run has written need not have reached the disk
    // before.
    std::string tableAt(Time t) {
        Table table;
        table.initialize();
        table.run(t);
        table.finalize();
        return fileText("tabled_output.tab");
    }

    OstrelBase* settings_ = nullptr;
};

// Rows follow the names, a subtree standing at the place of its container: box with inner, then
// growth, then length. The recorder answers 10 times the time, here 20, and NA stands where an
// object has no rate.
TEST_F(TabledOutputTest, WritesEveryNumberAndVariableDownToTheSearchingDepth) {
    // Positions, texts, plain containers, templates and parameter sections give no row.
    EXPECT_EQ(tableAt(2), header + row("inner", "2.000\t20.00000000\tNA\t\"g\"\t\"//box\"") +
                              row("growth", "2.000\t20.00000000\t0.50000000\t\"cm/day\"\t\"/\"") +
                              row("length", "2.000\t1.50000000\tNA\t\"cm\"\t\"/\"") + "\n");
}

TEST_F(TabledOutputTest, WritesOnlyRequestedNamesWhereverTheyStandAndLeavesSkippedSubtreesOut) {
    // Blanks and newlines around a name are dropped, and the comma at the end asks for nothing
    // more. The name hidden is asked for but lies in the template and parameter sections, so it
    // gives no row.
    text(settings_, "requestedVariables", " length,\ninner ,tooDeep,hidden,");
    text(settings_, "skipTheseVariables", "deeper");
    new Recorder("inner", &container("other", origin()), "OstrelVariable", "g");
    integer(&container("deeper", origin()), "searchingDepth", 0);
    EXPECT_EQ(tableAt(0.25), header + row("inner", "0.250\t2.50000000\tNA\t\"g\"\t\"//box\"") +
                                 row("length", "0.250\t1.50000000\tNA\t\"cm\"\t\"/\"") +
                                 row("inner", "0.250\t2.50000000\t0.50000000\t\"g\"\t\"//other\"") +
                                 "\n");
}

TEST_F(TabledOutputTest, AddsSixDepthRowsForSoilTemperature) {
    new Recorder("soilTemperature", &container("environment", origin()), "OstrelBase", "g");
    // Matches no object, so the six depth rows are all that follows the header: they come without
    // being asked for.
    text(settings_, "requestedVariables", "nothing");
    std::string expected = header;
    // The value is 10 times the time less the depth in cm: at time 1 and 20 cm, 10 - 20 = -10. The
    // letters keep the rows apart and in order of depth.
    const std::vector<std::pair<std::string, std::string>> depths{
        {"a 0cm", "10.00000000"},   {"b 5cm", "5.00000000"},    {"c 10cm", "0.00000000"},
        {"d 20cm", "-10.00000000"}, {"e 50cm", "-40.00000000"}, {"f 200cm", "-190.00000000"}};
    for (const auto& [label, value] : depths) {
        expected += row("soilTemperature" + label,
                        "1.000\t" + value + "\t0.00000000\t\"g\"\t\"//environment\"");
    }
    EXPECT_EQ(tableAt(1), expected + "\n");
}

TEST_F(TabledOutputTest, PadsNamesOnlyUpTo35CharactersAndWritesOtherModulesRowsAsGiven) {
    // With its closing quote the name has 41 characters, so it is written whole and the tab
    // follows at once.
    const std::string longName(40, 'n');
    number(&origin(), longName, 2);
    text(settings_, "requestedVariables", longName);
    Table table;
    table.initialize();
    table.run(0);
    // A row handed in by another module is not padded, and its time need not be that of the last
    // run.
    table.writeLine("zone", 0.5, 1.25, -2, Unit("cm"), "/somewhere");
    table.finalize();
    EXPECT_EQ(fileText("tabled_output.tab"),
              header + "\n\"" + longName + "\"\t0.000\t2.00000000\tNA\t\"na\"\t\"/\"" +
                  "\n\"zone\"\t0.500\t1.25000000\t-2.00000000\t\"cm\"\t\"/somewhere\"\n");
}

TEST_F(TabledOutputTest, NeedsTheSearchingDepth) {
    delete settings_->getChildren().existing(Name("searchingDepth"));
    Table table;
    EXPECT_ERROR(table.initialize(), "Database::get: Object 'searchingDepth'");
}

TEST_F(TabledOutputTest, ANonFiniteValueOrRateStopsTheRunNamingTheObject) {
    text(settings_, "requestedVariables", "leafArea");
    number(&container("canopy", origin()), "leafArea", -std::numeric_limits<double>::infinity());
    Table table;
    table.initialize();
    EXPECT_ERROR(table.run(1), "generateTable: //canopy/leafArea has the value -inf at time 1");
    EXPECT_ERROR(table.writeLine("zone", 0.5, 1, std::nan(""), Unit("cm"), "/somewhere"),
                 "generateTable: /somewhere/zone has the rate nan at time 0.5");
    // The refused rows have left no part of themselves behind: the file holds the header and its
    // last newline.
    table.finalize();
    EXPECT_EQ(fileText("tabled_output.tab"), header + "\n");
}

TEST_F(TabledOutputTest, FailsNamingTheFileWhenItCannotBeWritten) {
    // Opening this device succeeds but writing to it fails for lack of space, so initialize and
    // run pass and the error comes out when finalize flushes.
    std::filesystem::create_symlink("/dev/full", "tabled_output.tab");
    Table table;
    table.initialize();
    table.run(1);
    EXPECT_ERROR(table.finalize(), "'tabled_output.tab'");
    std::filesystem::remove("tabled_output.tab");
    // A directory of that name cannot be opened as a file, which fails as early as initialize.
    std::filesystem::create_directory("tabled_output.tab");
    EXPECT_ERROR(Table().initialize(), "generateTable: Failed to open tabled_output.tab");
}

}  // namespace
}  // namespace ostrel
