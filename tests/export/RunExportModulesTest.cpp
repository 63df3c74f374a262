/*
 * Runs the export modules from the settings in the tree to the files on disk, and checks console
 * text, exit code and output. A test builds its model and settings first and then calls run(),
 * which captures what runExportModules() prints. Two growth classes, registered by name, supply
 * the rate that a variable integrates, and one of them interrupts the process on the way. The dump
 * module is also driven directly, to check its file names.
 */
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <csignal>
#include <filesystem>

#include "engine/BaseClasses.h"
#include "engine/Database.h"
#include "engine/IntegrationBase.h"
#include "engine/OstrelVariable.h"
#include "export/ExitRoutines.h"
#include "export/ExportFixture.h"
#include "export/ExportLibrary.h"
#include "export/WriteModel2File.h"
#include "support/Expect.h"
#include "tools/Signals.h"

namespace ostrel {
namespace {

using testing::EndsWith;
using testing::HasSubstr;
using testing::IsEmpty;
using testing::StartsWith;

/// Grows by 2 cm a day.
class SteadyGrowth final : public DerivativeBase {
public:
    using DerivativeBase::DerivativeBase;
    void calculate(Time, double& rate) override { rate = 2; }
    std::string getName() const override { return "exportTestSteadyGrowth"; }
};

/// Grows like SteadyGrowth, and sends the process SIGTERM once a day has been integrated.
class StoppedGrowth final : public DerivativeBase {
public:
    using DerivativeBase::DerivativeBase;
    void calculate(Time t, double& rate) override {
        // The rate can be asked for many times from day 1 on; the flag keeps it to one signal.
        if (t >= 1 && !sent_) {
            sent_ = true;
            std::raise(SIGTERM);
        }
        rate = 2;
    }
    std::string getName() const override { return "exportTestStoppedGrowth"; }

private:
    bool sent_ = false;
};

// The names are the link to the tree: growing() passes one of them as text, so they must match
// exactly.
const AutoRegister registered{{"exportTestSteadyGrowth", newInstantiation<SteadyGrowth>},
                              {"exportTestStoppedGrowth", newInstantiation<StoppedGrowth>}};

class RunExportModulesTest : public ExportFixture {
protected:
    void growing(const char* function) {
        new OstrelVariable(Name("length"), &container("plant", origin()), function, "default",
                           Unit("cm"), 0);
    }

    OstrelBase& table(Time start, Time end, Time interval) {
        OstrelBase& settings = block("table", start, end, interval);
        integer(&settings, "searchingDepth", 2);
        text(&settings, "requestedVariables", "length");
        return settings;
    }

    /// The console output of the run.
    std::string run(int& exitCode) {
        testing::internal::CaptureStdout();
        runExportModules(exitCode);
        return testing::internal::GetCapturedStdout();
    }
};

const std::string header = "name                    \ttime\tvalue\trate\tunit\tpath";
// The cursor goes far right, stops at the edge and steps one back, so that OK ends at the margin;
// the four letters of FAIL need three steps.
const std::string ok = "\x1b[32;47m\x1b[800C\x1b[1DOK\x1b[30;47m";

TEST_F(RunExportModulesTest, DrivesTheModelThroughTheModulesAndFinalisesThem) {
    growing("exportTestSteadyGrowth");
    table(0.5, 1, 0.5);
    int exitCode = 0;
    const std::string console = run(exitCode);
    EXPECT_EQ(exitCode, 0);
    EXPECT_THAT(console, StartsWith("\x1b[30;47mRunning modules: "));
    EXPECT_THAT(console, EndsWith(ok + "\nFinalizing output:" + ok));
    EXPECT_THAT(modules(), IsEmpty());
    // length = 2 cm/day * t
    const std::string padding(35 - 7, ' ');
    // Start 0.5, end 1 and interval 0.5 give two rows, with lengths 2 * 0.5 = 1 and 2 * 1 = 2.
    EXPECT_EQ(fileText("tabled_output.tab"),
              header + "\n\"length\"" + padding +
                  "\t0.500\t1.00000000\t2.00000000\t\"cm\"\t\"//plant\"" + "\n\"length\"" +
                  padding + "\t1.000\t2.00000000\t2.00000000\t\"cm\"\t\"//plant\"\n");
}

TEST_F(RunExportModulesTest, AnErrorEndsTheRunWithFailAndFinalisesNothing) {
    // Start and end both at 0 are refused. Equal times alone are not the reason, as the last test
    // runs with 100 and 100.
    table(0, 0, 1);
    int exitCode = 0;
    EXPECT_THAT(run(exitCode),
                EndsWith("\x1b[31;47m\x1b[800C\x1b[3DFAIL\x1b[30;47m\x1b[31;47mExportBase:: Please "
                         "specify a valid start and end time for table\x1b[30;47m"));
    EXPECT_EQ(exitCode, 1);
    EXPECT_THAT(modules(), IsEmpty());
}

TEST_F(RunExportModulesTest, OutputLostToAFullDiskFailsTheRunNamingTheFile) {
    block("modelDump", 0, 1, 1);
    // On Linux /dev/full can be opened but refuses each write for lack of space, so the failure
    // comes from writing. Only the second dump is linked to it; the first one succeeds.
    std::filesystem::create_symlink("/dev/full", "modelDump1.xml");
    int exitCode = 0;
    EXPECT_THAT(run(exitCode), HasSubstr("FAIL\x1b[30;47m\x1b[31;47mOutputFile: failed to write "
                                         "'modelDump1.xml'"));
    EXPECT_EQ(exitCode, 1);
    EXPECT_TRUE(std::filesystem::exists("modelDump0.xml"));
}

TEST_F(RunExportModulesTest, DumpsTheTreeIntoAFileNamedWithSixDigitsOfTheTime) {
    block("modelDump", 0, 1, 1);
    ModelDump dump;
    // Six significant digits turn 2.0000001 into 2, so times that agree that far share a file
    // name.
    for (const Time t : {0.0, 10.5, 0.25, 1e-6, 2.0000001}) dump.run(t);
    for (const char* name : {"modelDump0.xml", "modelDump10.5.xml", "modelDump0.25.xml",
                             "modelDump1e-06.xml", "modelDump2.xml"}) {
        EXPECT_THAT(fileText(name), AllOf(StartsWith("<?xml version=\"1.0\" encoding=\"UTF-8\" ?>"),
                                          EndsWith("</SimulationModel>\n")))
            << name;
    }
    std::filesystem::create_directory("modelDump3.xml");
    EXPECT_ERROR(dump.run(3), "ModelDump: Failed to open modelDump3.xml");
}

// The signal arrives during one long request: the run stops there, not once the request is done.
TEST_F(RunExportModulesTest, SigtermDuringALongIntegrationCompletesTheOutputAndAborts) {
    growing("exportTestStoppedGrowth");
    // The only output time is 100, so a single request has to integrate 100 days, and the signal
    // falls inside it.
    table(100, 100, 1);
    // The block runs in a child process, so the signal does not end the test itself, which can
    // still read the file the child left. No row was reached, hence the header alone.
    EXPECT_DEATH(
        {
            defineSignals({writeWarnings, exitRoutine});
            int exitCode = 0;
            runExportModules(exitCode);
        },
        "SigTerm:");
    EXPECT_EQ(fileText("tabled_output.tab"), header + "\n");
}

}  // namespace
}  // namespace ostrel
