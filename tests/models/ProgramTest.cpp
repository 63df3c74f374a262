// The program as a user runs it: command lines, whole model files, exit codes, signals and the
// files left behind.

#include <fcntl.h>
#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <sys/ioctl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <csignal>
#include <filesystem>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "support/Paths.h"
#include "support/ScratchDirectory.h"

namespace ostrel {
namespace {

namespace fs = std::filesystem;
using testing::EndsWith;
using testing::HasSubstr;
using testing::Not;
using testing::StartsWith;

const std::string esc = "\x1b";

/// How a run of the program ended, and what it wrote.
struct Outcome {
    int exitCode = -1;  // -1 when a signal ended it
    int signal = 0;
    std::string out;
    std::string err;
};

/// A notice of a sanitizer that the program was built with is not the program's own.
std::string withoutSanitizerNotices(std::string err) {
    while (err.starts_with("==") && err.find('\n') != std::string::npos) {
        err.erase(0, err.find('\n') + 1);
    }
    return err;
}

/// The program started in the working directory, with `input` on its standard input.
class Program {
public:
    explicit Program(const std::vector<std::string>& arguments, const std::string& input = "") {
        writeTextFile("stdin.txt", input);
        pid_ = fork();
        if (pid_ != 0) return;
        const int in = open("stdin.txt", O_RDONLY);
        const int out = open("stdout.txt", O_WRONLY | O_CREAT | O_TRUNC, 0644);
        const int err = open("stderr.txt", O_WRONLY | O_CREAT | O_TRUNC, 0644);
        dup2(in, 0);
        dup2(out, 1);
        dup2(err, 2);
        // A test runner that ignores interrupts must not pass that on.
        std::signal(SIGINT, SIG_DFL);
        std::signal(SIGTERM, SIG_DFL);
        const std::string program = programPath().string();
        std::vector<char*> argv{const_cast<char*>(program.c_str())};
        for (const std::string& argument : arguments)
            argv.push_back(const_cast<char*>(argument.c_str()));
        argv.push_back(nullptr);
        execv(argv[0], argv.data());
        _exit(127);
    }

    void send(int signal) const { kill(pid_, signal); }

    Outcome wait() const {
        int status = 0;
        waitpid(pid_, &status, 0);
        Outcome outcome;
        if (WIFEXITED(status)) outcome.exitCode = WEXITSTATUS(status);
        if (WIFSIGNALED(status)) outcome.signal = WTERMSIG(status);
        outcome.out = readTextFile("stdout.txt");
        outcome.err = withoutSanitizerNotices(readTextFile("stderr.txt"));
        return outcome;
    }

private:
    pid_t pid_ = -1;
};

Outcome run(const std::vector<std::string>& arguments, const std::string& input = "") {
    return Program(arguments, input).wait();
}

/// Waits until the run's progress line has reached that day; false after 20 s. The output files
/// are written in blocks, so only the terminal shows how far the run is.
bool waitForDay(int day) {
    const std::string progress = std::to_string(day) + ".0/";
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(20);
    while (std::chrono::steady_clock::now() < deadline) {
        if (fs::exists("stdout.txt") &&
            readTextFile("stdout.txt").find(progress) != std::string::npos) {
            return true;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }
    return false;
}

/// One row of the value table.
struct Row {
    std::string name;
    double time = 0;
    double value = 0;
    std::string rate;
    std::string unit;
    std::string path;
};

std::string unquoted(std::string field) {
    while (!field.empty() && field.back() == ' ') field.pop_back();
    EXPECT_GE(field.size(), 2u);
    EXPECT_EQ(field.front(), '"');
    EXPECT_EQ(field.back(), '"');
    return field.size() >= 2 ? field.substr(1, field.size() - 2) : field;
}

/// The rows of a complete table: the header, one row per line, and the final line end.
std::vector<Row> tableRows(const std::string& text) {
    EXPECT_THAT(text, StartsWith("name                    \ttime\tvalue\trate\tunit\tpath\n"));
    EXPECT_THAT(text, EndsWith("\n"));
    std::vector<Row> rows;
    std::istringstream lines(text);
    std::string line;
    std::getline(lines, line);  // the header
    while (std::getline(lines, line)) {
        if (line.empty()) continue;
        std::vector<std::string> fields;
        std::istringstream cells(line);
        for (std::string cell; std::getline(cells, cell, '\t');) fields.push_back(cell);
        EXPECT_EQ(fields.size(), 6u) << line;
        if (fields.size() != 6) continue;
        rows.push_back({unquoted(fields[0]), std::stod(fields[1]), std::stod(fields[2]), fields[3],
                        unquoted(fields[4]), unquoted(fields[5])});
    }
    return rows;
}

/// A model file complete from the XML prologue to its closing root tag.
void expectCompleteDump(const fs::path& path) {
    const std::string text = readTextFile(path);
    EXPECT_THAT(text, StartsWith("<?xml")) << path;
    EXPECT_THAT(text, EndsWith("</SimulationModel>\n")) << path;
}

// The model: "length" starts at 1 cm and grows at its sibling "lengthRate", 1.5 cm/day scaled by
// a multiplier of 2, so length(t) = 1 + 3 t; "height" is a table through (0, 2) and (4, 10), so
// height(t) = 2 + 2 t. They come from an entity, an include file and a directive.
const char* const mainFile = R"(<?xml version="1.0"?>
<!DOCTYPE SimulationModel [
<!ENTITY growth SYSTEM "growth.xml">
]>
<SimulationModel>
<OstrelBase name="simulationControls">
  <OstrelBase name="integrationParameters"/>
  <OstrelBase name="outputParameters">
    <OstrelBase name="table">
      <OstrelConstant name="startTime">0</OstrelConstant>
      <OstrelConstant name="endTime">4</OstrelConstant>
      <OstrelConstant name="timeInterval">1</OstrelConstant>
      <OstrelConstant name="searchingDepth" type="integer">3</OstrelConstant>
      <OstrelConstant name="requestedVariables" type="string">length, height</OstrelConstant>
    </OstrelBase>
    <OstrelBase name="modelDump">
      <OstrelConstant name="startTime">4</OstrelConstant>
      <OstrelConstant name="endTime">4</OstrelConstant>
    </OstrelBase>
  </OstrelBase>
</OstrelBase>
<OstrelBase name="plant">&growth;</OstrelBase>
<OstrelIncludeFile fileName="shoot.xml"/>
<OstrelDirective path="plant">
  <OstrelConstant name="lengthRate" unit="cm/day">1.5
    <OstrelConstant name="multiplier">2</OstrelConstant>
  </OstrelConstant>
</OstrelDirective>
</SimulationModel>
)";

const char* const growthFile = R"(<SimulationModelIncludeFile>
  <OstrelVariable name="length" unit="cm" function="useDerivative">1</OstrelVariable>
</SimulationModelIncludeFile>
)";

const char* const shootFile = R"(<SimulationModelIncludeFile>
<OstrelBase name="shoot">
  <OstrelTable name_column1="time" unit_column1="day" name_column2="height" unit_column2="cm">
    0 2
    4 10
  </OstrelTable>
</OstrelBase>
</SimulationModelIncludeFile>
)";

void writeModel(const fs::path& folder = ".") {
    writeTextFile(folder / "m.xml", mainFile);
    writeTextFile(folder / "growth.xml", growthFile);
    writeTextFile(folder / "shoot.xml", shootFile);
}

/// The table of the model, checked against the closed forms, row by row up to `lastDay`.
void expectClosedForms(const std::vector<Row>& rows, int lastDay) {
    ASSERT_EQ(rows.size(), 2u * static_cast<std::size_t>(lastDay + 1));
    for (int day = 0; day <= lastDay; ++day) {
        // The walk goes in name order: "plant" before "shoot".
        const Row& length = rows[2 * day];
        const Row& height = rows[2 * day + 1];
        EXPECT_EQ(height.name, "height");
        EXPECT_EQ(height.time, day);
        EXPECT_NEAR(height.value, 2 + 2.0 * day, 1e-8);
        EXPECT_EQ(height.rate, "NA");
        EXPECT_EQ(height.path, "//shoot");
        EXPECT_EQ(length.name, "length");
        EXPECT_EQ(length.time, day);
        EXPECT_NEAR(length.value, 1 + 3.0 * day, 1e-8);
        EXPECT_NEAR(std::stod(length.rate), 3, 1e-8);
        EXPECT_EQ(length.unit, "cm");
        EXPECT_EQ(length.path, "//plant");
    }
}

class ProgramTest : public testing::Test {
protected:
    ScratchDirectory scratch;
};

TEST_F(ProgramTest, AModelOfIncludesEntitiesAndDirectivesGivesItsClosedFormsAndADumpThatLoads) {
    writeModel();
    const Outcome first = run({"m.xml"});
    ASSERT_EQ(first.exitCode, 0) << first.out << first.err;
    EXPECT_THAT(first.out, HasSubstr("Trying to load model from file: m.xml: "));
    EXPECT_THAT(first.out, HasSubstr("There are no warnings."));
    expectClosedForms(tableRows(readTextFile("tabled_output.tab")), 4);
    expectCompleteDump("modelDump4.xml");

    // The dump is a main file of its own, and its run gives the same table.
    fs::create_directory("again");
    fs::copy_file("modelDump4.xml", "again/dump.xml");
    fs::current_path("again");
    const Outcome second = run({"dump.xml"});
    ASSERT_EQ(second.exitCode, 0) << second.out << second.err;
    expectClosedForms(tableRows(readTextFile("tabled_output.tab")), 4);
    fs::current_path("..");
}

TEST_F(ProgramTest, ALoadErrorNamesItsFileAndLineAndEndsWithCodeOne) {
    writeModel();
    writeTextFile("shoot.xml",
                  "<SimulationModelIncludeFile>\n<OstrelBase name='shoot'>\n"
                  "<OstrelThing name='x'/>\n</OstrelBase>\n</SimulationModelIncludeFile>\n");
    const Outcome outcome = run({"m.xml"});
    EXPECT_EQ(outcome.exitCode, 1);
    EXPECT_THAT(outcome.out, HasSubstr(esc + "[31;47m" + esc + "[800C" + esc + "[3DFAIL"));
    EXPECT_THAT(outcome.out, HasSubstr("tag2object: unidentified tag: <OstrelThing>\nLine 3 in "
                                       "'shoot.xml' reads:"));
    EXPECT_FALSE(fs::exists("tabled_output.tab"));  // nothing ran
}

TEST_F(ProgramTest, UsageTextEndsWithCodeZeroAndTheExitReport) {
    for (const std::vector<std::string>& arguments : {std::vector<std::string>{},
                                                      {"-h"},
                                                      {"--help"},
                                                      {"/?"},
                                                      {"?", "m.xml"},
                                                      {"m.xml", "-h"}}) {
        const Outcome outcome = run(arguments);
        const std::string shown = arguments.empty() ? "(none)" : arguments[0];
        EXPECT_EQ(outcome.exitCode, 0) << shown;
        EXPECT_THAT(outcome.out, StartsWith("Usage: Simulate [OPTIONS] [FILE]\n"
                                            "Simulate simulates a model defined in FILE\n\n"))
            << shown;
        EXPECT_THAT(outcome.out, HasSubstr("  simulate Quorvel.xml   Runs the Quorvel model \n\n"
                                           "Report bugs to <"));
        EXPECT_THAT(outcome.out, Not(HasSubstr("Trying to load")));
        // The exit handler still reports and gives the terminal back.
        EXPECT_THAT(outcome.out, HasSubstr("\nThere are no warnings.\n"));
        EXPECT_THAT(outcome.out, HasSubstr("Simulation took (hours:minutes:seconds): 0:0:"));
        EXPECT_THAT(outcome.out, EndsWith(esc + "[0m\n")) << shown;
    }
}

TEST_F(ProgramTest, TheCommandLineChoosesTheModelFile) {
    writeModel();
    struct Case {
        std::vector<std::string> arguments;
        std::string file;  // the file that loading names
    };
    const std::vector<Case> cases{
        {{"m.xml", "-v"}, "m.xml"},
        {{"-f", "m.xml", "-q"}, "m.xml"},
        {{"--file", "m.xml", "x.xml"}, "m.xml"},
        {{"-f", "m.xml", "--file", "x.xml"}, "m.xml"},
        {{"-q", "m.xml", "-v"}, "m.xml"},
        {{"x.xml", "m.xml"}, "m.xml"},
        {{"-f", "x.xml", "m.xml"}, "x.xml"},
        {{"-v"}, "-v"},
        {{"m.xml", "-f"}, ""},
    };
    for (const Case& c : cases) {
        const Outcome outcome = run(c.arguments);
        const std::string shown = testing::PrintToString(c.arguments);
        EXPECT_THAT(outcome.out, HasSubstr("Trying to load model from file: " + c.file + ": "))
            << shown;
        if (c.file == "m.xml") {
            EXPECT_EQ(outcome.exitCode, 0) << shown;
        } else {
            EXPECT_EQ(outcome.exitCode, 1) << shown;
            EXPECT_THAT(outcome.out, HasSubstr("readModelFile: Failed to open " + c.file + esc))
                << shown;
        }
    }
}

TEST_F(ProgramTest, QuietAndVerboseMoveTheWarningThreshold) {
    // Without "lackTime" the garbage collection warns at level 0.
    std::string model = mainFile;
    const std::string settings = "<OstrelBase name=\"outputParameters\">";
    model.replace(model.find(settings), settings.size(),
                  settings +
                      "<OstrelBase name=\"garbageCollection\"><OstrelConstant name=\"endTime\">"
                      "1</OstrelConstant><OstrelConstant name=\"timeInterval\">1</OstrelConstant>"
                      "</OstrelBase>");
    writeModel();
    writeTextFile("m.xml", model);
    const std::string warning = "GarbageCollection: no 'lackTime' given.";
    EXPECT_THAT(run({"m.xml"}).out, HasSubstr(warning));
    const Outcome quiet = run({"m.xml", "-q"});  // threshold -1
    EXPECT_THAT(quiet.out, Not(HasSubstr(warning)));
    EXPECT_THAT(quiet.out, HasSubstr("There are no warnings."));
    EXPECT_THAT(run({"-q", "m.xml", "-v"}).out, HasSubstr(warning));  // threshold 9
}

// A run long enough to be interrupted: length is integrated in steps of 1e-4 day.
void writeSlowModel() {
    std::string model = mainFile;
    const std::string end = "<OstrelConstant name=\"endTime\">4</OstrelConstant>";
    model.replace(model.find(end), end.size(),
                  "<OstrelConstant name=\"endTime\">20</OstrelConstant>");
    // A dump every day, so that a stop may find one being written.
    const std::string dump = "<OstrelConstant name=\"startTime\">4</OstrelConstant>";
    model.replace(model.find(dump), dump.size(),
                  "<OstrelConstant name=\"startTime\">0</OstrelConstant>"
                  "<OstrelConstant name=\"timeInterval\">1</OstrelConstant>");
    const std::string dumpEnd = "<OstrelConstant name=\"endTime\">4</OstrelConstant>";
    model.replace(model.find(dumpEnd), dumpEnd.size(),
                  "<OstrelConstant name=\"endTime\">20</OstrelConstant>");
    writeModel();
    writeTextFile("m.xml", model);
    std::string growth = growthFile;
    const std::string variable = "function=\"useDerivative\"";
    growth.replace(
        growth.find(variable), variable.size(),
        variable + " preferedTimeStep=\"1e-4\" minTimeStep=\"1e-5\" maxTimeStep=\"1e-4\"");
    writeTextFile("growth.xml", growth);
    std::string shoot = shootFile;
    shoot.replace(shoot.find("4 10"), 4, "20 42");  // the same line, on to day 20
    writeTextFile("shoot.xml", shoot);
}

/// The files that a stopped run leaves must be complete, and what they hold must be right.
void expectCompleteOutput() {
    const std::vector<Row> rows = tableRows(readTextFile("tabled_output.tab"));
    ASSERT_GE(rows.size(), 2u);
    ASSERT_EQ(rows.size() % 2, 0u);
    expectClosedForms(rows, static_cast<int>(rows.size() / 2) - 1);
    for (const auto& entry : fs::directory_iterator(".")) {
        if (entry.path().filename().string().starts_with("modelDump")) {
            expectCompleteDump(entry.path());
        }
    }
}

const std::string prompt = "\nSigInt: Do you want to exit? Y/n:";

TEST_F(ProgramTest, AnInterruptAnsweredYesCompletesTheFilesAndAborts) {
    writeSlowModel();
    const Program program({"m.xml"}, "y");
    ASSERT_TRUE(waitForDay(1));
    program.send(SIGINT);
    const Outcome outcome = program.wait();
    EXPECT_EQ(outcome.signal, SIGABRT);
    EXPECT_EQ(outcome.err, prompt);
    EXPECT_THAT(outcome.out, HasSubstr("There are no warnings."));
    EXPECT_THAT(outcome.out, HasSubstr("Simulation took (hours:minutes:seconds): "));
    EXPECT_THAT(outcome.out, EndsWith(esc + "[0m\n"));
    expectCompleteOutput();
    EXPECT_FALSE(fs::exists("modelDump20.xml"));  // it did stop early
}

TEST_F(ProgramTest, AnInterruptAnsweredNoLetsTheRunFinish) {
    writeSlowModel();
    // A wrong answer first: one re-prompt, then "n".
    const Program program({"m.xml"}, "xn");
    ASSERT_TRUE(waitForDay(1));
    program.send(SIGINT);
    const Outcome outcome = program.wait();
    EXPECT_EQ(outcome.exitCode, 0) << outcome.out;
    EXPECT_EQ(outcome.err, prompt + "\nWrong input, answer with Y or N (1 try):");
    // The summary of the interrupt, and the one at the end.
    const std::string summary = "There are no warnings.";
    const std::size_t first = outcome.out.find(summary);
    ASSERT_NE(first, std::string::npos);
    EXPECT_NE(outcome.out.find(summary, first + 1), std::string::npos);
    expectClosedForms(tableRows(readTextFile("tabled_output.tab")), 20);
    expectCompleteDump("modelDump20.xml");
}

TEST_F(ProgramTest, AnInterruptWithNoAnswerStopsAfterSixRePrompts) {
    writeSlowModel();
    const Program program({"m.xml"});  // standard input is empty
    ASSERT_TRUE(waitForDay(1));
    program.send(SIGINT);
    const Outcome outcome = program.wait();
    EXPECT_EQ(outcome.signal, SIGABRT);
    std::string expected = prompt;
    for (int i = 1; i <= 6; ++i) {
        expected += "\nWrong input, answer with Y or N (" + std::to_string(i) + " try):";
    }
    EXPECT_EQ(outcome.err, expected);
    expectCompleteOutput();
}

TEST_F(ProgramTest, TerminationCompletesTheFilesAndAborts) {
    writeSlowModel();
    const Program program({"m.xml"});
    ASSERT_TRUE(waitForDay(2));
    program.send(SIGTERM);
    const Outcome outcome = program.wait();
    EXPECT_EQ(outcome.signal, SIGABRT);
    EXPECT_EQ(outcome.err, "\nSigTerm:");
    EXPECT_THAT(outcome.out, HasSubstr("There are no warnings."));
    EXPECT_THAT(outcome.out, EndsWith(esc + "[0m\n"));
    expectCompleteOutput();
}

// A model that takes a while to load: the signal finds the program loading. It must
// neither wait for the output modules to start, which replace the files of an earlier run, nor
// be lost when the load fails.
TEST_F(ProgramTest, TerminationWhileTheModelLoadsStopsBeforeAnyOutput) {
    writeModel();
    std::string bulk = "<OstrelBase name=\"bulk\">\n";
    for (int i = 0; i < 100000; ++i) {
        bulk += "<OstrelConstant name=\"c" + std::to_string(i) + "\">1</OstrelConstant>\n";
    }
    bulk += "</OstrelBase>\n";
    std::string model = mainFile;
    model.insert(model.find("<OstrelBase name=\"plant\">"), bulk);
    for (const bool loads : {true, false}) {
        writeTextFile("m.xml", loads ? model : model + "<broken");
        writeTextFile("tabled_output.tab", "from before");
        fs::remove("stdout.txt");  // the wait below must see this run's
        const Program program({"m.xml"});
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(20);
        while (!(fs::exists("stdout.txt") &&
                 readTextFile("stdout.txt").find("Trying to load") != std::string::npos)) {
            ASSERT_LT(std::chrono::steady_clock::now(), deadline);
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        }
        program.send(SIGTERM);
        const Outcome outcome = program.wait();
        EXPECT_EQ(outcome.signal, SIGABRT) << outcome.out;
        EXPECT_EQ(outcome.err, "\nSigTerm:");
        EXPECT_THAT(outcome.out, Not(HasSubstr("Running modules")));
        EXPECT_EQ(readTextFile("tabled_output.tab"), "from before");
    }
}

TEST_F(ProgramTest, AFullDeviceEndsTheRunWithCodeOneNamingTheFile) {
    writeModel();
    fs::create_symlink("/dev/full", "tabled_output.tab");
    const Outcome outcome = run({"m.xml"});
    EXPECT_EQ(outcome.exitCode, 1);
    EXPECT_THAT(outcome.out + outcome.err, HasSubstr("tabled_output.tab"));
    EXPECT_THAT(outcome.out, HasSubstr("FAIL"));
}

/// The model with `from` replaced by `to` in its main file.
void writeModelWith(const std::string& from, const std::string& to) {
    writeModel();
    std::string model = mainFile;
    model.replace(model.find(from), from.size(), to);
    writeTextFile("m.xml", model);
}

TEST_F(ProgramTest, AConsoleOnAFullDeviceEndsTheRunWithCodeOne) {
    writeModel();
    const pid_t pid = fork();
    if (pid == 0) {
        dup2(open("/dev/full", O_WRONLY), 1);
        dup2(open("stderr.txt", O_WRONLY | O_CREAT | O_TRUNC, 0644), 2);
        const std::string program = programPath().string();
        execl(program.c_str(), program.c_str(), "m.xml", nullptr);
        _exit(127);
    }
    int status = 0;
    waitpid(pid, &status, 0);
    ASSERT_TRUE(WIFEXITED(status));
    EXPECT_EQ(WEXITSTATUS(status), 1);
    EXPECT_THAT(readTextFile("stderr.txt"),
                HasSubstr("failed to write the console output to the standard output"));
    // The files themselves are complete.
    expectClosedForms(tableRows(readTextFile("tabled_output.tab")), 4);
}

TEST_F(ProgramTest, OutputTimesThatCannotBeMeantEndWithCodeOneNamingTheSetting) {
    const std::string interval = "<OstrelConstant name=\"timeInterval\">1</OstrelConstant>";
    const std::string end = "<OstrelConstant name=\"endTime\">4</OstrelConstant>";
    struct Case {
        std::string from, to, message;  // message "" : the run succeeds
    };
    const std::vector<Case> cases{
        {interval, "<OstrelConstant name=\"timeInterval\">0</OstrelConstant>",
         "ExportLibrary: the timeInterval of the output module table is 0 day; it must be "
         "positive"},
        {interval, "<OstrelConstant name=\"timeInterval\">-1</OstrelConstant>",
         "ExportLibrary: the timeInterval of the output module table is -1 day; it must be "
         "positive"},
        {end, "<OstrelConstant name=\"endTime\" unit=\"hour\">4</OstrelConstant>",
         "ExportBase: /origin/simulationControls/outputParameters/table/endTime is given in "
         "'hour'; output times are read in days"},
        {interval, "<OstrelConstant name=\"timeInterval\" unit=\"cm\">1</OstrelConstant>",
         "ExportBase: /origin/simulationControls/outputParameters/table/timeInterval is given "
         "in 'cm'"},
        {end, "<OstrelConstant name=\"endTime\" unit=\"day\">4</OstrelConstant>", ""},
    };
    for (const Case& c : cases) {
        writeModelWith(c.from, c.to);
        const Outcome outcome = run({"m.xml"});
        if (c.message.empty()) {
            EXPECT_EQ(outcome.exitCode, 0) << c.to << outcome.out;
            expectClosedForms(tableRows(readTextFile("tabled_output.tab")), 4);
        } else {
            EXPECT_EQ(outcome.exitCode, 1) << c.to;
            EXPECT_THAT(outcome.out,
                        HasSubstr("FAIL" + esc + "[30;47m" + esc + "[31;47m" + c.message))
                << c.to;
        }
    }
}

TEST_F(ProgramTest, ARequestedNameThatMatchesNothingIsWarnedOfOnce) {
    const std::string list = "length, height</OstrelConstant>";
    writeModelWith(list,
                   "length, lenght, height</OstrelConstant>"
                   "</OstrelBase><OstrelBase name=\"probeAllObjects\">"
                   "<OstrelConstant name=\"endTime\">4</OstrelConstant>"
                   "<OstrelConstant name=\"timeInterval\">1</OstrelConstant>"
                   "<OstrelConstant name=\"requestedVariables\" type=\"string\">"
                   "length, hieght</OstrelConstant>");
    const Outcome outcome = run({"m.xml"});
    ASSERT_EQ(outcome.exitCode, 0) << outcome.out;
    expectClosedForms(tableRows(readTextFile("tabled_output.tab")), 4);
    // Only the misspelt names, each once; the names that matched give no word.
    EXPECT_EQ(readTextFile("warnings.txt"),
              "\nTHE MODEL PUT OUT WARNINGS:\n"
              "ProbeAllObjects: requestedVariables names 'hieght', but no object of that name "
              "was found during the run\t1x\n"
              "generateTable: requestedVariables names 'lenght', but no object of that name was "
              "found during the run\t1x\n");
}

// A requested table without rows is found: it is written as not simulated, and is not also
// reported as a name that matched nothing.
TEST_F(ProgramTest, ARequestedTableWithoutRowsIsNotWarnedOfAsMatchingNothing) {
    writeModelWith("length, height</OstrelConstant>", "length, height, depth</OstrelConstant>");
    std::string shoot = shootFile;
    const std::string close = "</OstrelBase>";
    shoot.insert(shoot.rfind(close),
                 "<OstrelTable name_column1=\"time\" unit_column1=\"day\" "
                 "name_column2=\"depth\" unit_column2=\"cm\"/>");
    writeTextFile("shoot.xml", shoot);
    const Outcome outcome = run({"m.xml"});
    ASSERT_EQ(outcome.exitCode, 0) << outcome.out;
    std::vector<Row> rows = tableRows(readTextFile("tabled_output.tab"));
    std::vector<Row> depths;
    for (auto it = rows.begin(); it != rows.end();) {
        if (it->name != "depth") {
            ++it;
            continue;
        }
        depths.push_back(*it);
        it = rows.erase(it);
    }
    expectClosedForms(rows, 4);
    ASSERT_EQ(depths.size(), 5u);
    for (const Row& row : depths) EXPECT_EQ(row.value, 0) << row.time;
    EXPECT_EQ(readTextFile("warnings.txt"),
              "\nTHE MODEL PUT OUT WARNINGS:\n"
              "generateTable: Data is not simulated entering 0 in the list\t1x\n");
}

// The run's terminal is a pipe that nobody reads for a while: the program waits in a write when
// the interrupt comes. Answered "n", the run goes on and writes all it would have written.
TEST_F(ProgramTest, AnInterruptDuringAWriteToAFullPipeLosesNoOutput) {
    // A progress line at every clock step: far more than the pipe holds.
    writeModelWith("<OstrelConstant name=\"timeInterval\">1</OstrelConstant>",
                   "<OstrelConstant name=\"timeInterval\">0.01</OstrelConstant>");
    writeTextFile("stdin.txt", "n");
    int pipeEnds[2];
    ASSERT_EQ(pipe(pipeEnds), 0);
    const int capacity = fcntl(pipeEnds[1], F_SETPIPE_SZ, 4096);
    ASSERT_GT(capacity, 0);
    const pid_t pid = fork();
    if (pid == 0) {
        dup2(open("stdin.txt", O_RDONLY), 0);
        dup2(pipeEnds[1], 1);
        dup2(open("stderr.txt", O_WRONLY | O_CREAT | O_TRUNC, 0644), 2);
        close(pipeEnds[0]);
        std::signal(SIGINT, SIG_DFL);
        const std::string program = programPath().string();
        execl(program.c_str(), program.c_str(), "m.xml", nullptr);
        _exit(127);
    }
    close(pipeEnds[1]);
    // Held in its write: the pipe is nearly full (a write that does not fit waits whole), and
    // stays so.
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(20);
    for (int queued = 0, before = -1; queued != before || queued < capacity / 2;) {
        ASSERT_LT(std::chrono::steady_clock::now(), deadline);
        before = queued;
        std::this_thread::sleep_for(std::chrono::milliseconds(200));
        ioctl(pipeEnds[0], FIONREAD, &queued);
    }
    kill(pid, SIGINT);
    std::this_thread::sleep_for(std::chrono::milliseconds(200));
    std::string out;
    char buffer[4096];
    for (ssize_t n; (n = read(pipeEnds[0], buffer, sizeof buffer)) > 0;) out.append(buffer, n);
    close(pipeEnds[0]);
    int status = 0;
    waitpid(pid, &status, 0);
    ASSERT_TRUE(WIFEXITED(status));
    EXPECT_EQ(WEXITSTATUS(status), 0);
    EXPECT_EQ(withoutSanitizerNotices(readTextFile("stderr.txt")), prompt);
    EXPECT_THAT(out, HasSubstr("4.0/4.0 days."));
    EXPECT_THAT(out, HasSubstr("Finalizing output:"));
    EXPECT_THAT(out, HasSubstr("Simulation took (hours:minutes:seconds): "));
    EXPECT_THAT(out, EndsWith(esc + "[0m\n"));
}

}  // namespace
}  // namespace ostrel
