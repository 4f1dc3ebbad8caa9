// scripts/run as a person runs it: it finds the display the program would
// use (the -display option, else DISPLAY) and opens the window there, shows a
// snapshot instead where no display answers, and hands GLUT's options on.
// scripts/run builds in the tests' tree, so CTest runs these one at a time.
#include "cases.h"
#include "program_fixture.h"
#include "xautomation/pictures/difference.h"
#include "xautomation/pictures/png_file.h"
#include "xautomation/system/proc.h"

#include <algorithm>
#include <fstream>

#include <csignal>

namespace {

// It builds first, in the tests' tree, which is built already.
constexpr xautomation::milliseconds kScriptBudget(30000);

// scripts/run's command line: the display it finds the program's way (the
// -display option, else DISPLAY), and what it hands on to the program.
enum class RunOutcome {
    Window,      // the program's window on the private server
    Snapshot,    // no display answers: a snapshot instead, saying why
    GlutRefuses, // GLUT's own message and a failure status
};

struct RunCase : cases::Row {
    const char *displayVariable;        // "{server}", "{unserved}", or nullptr for unset
    std::vector<std::string> arguments; // with the same placeholders
    RunOutcome outcome;
    const char *said; // why no display answers, or what GLUT's message says
};

class CommandLine : public ::testing::TestWithParam<RunCase> {};

TEST_P(CommandLine, UsesTheDisplayTheProgramWould)
{
    const RunCase &row = GetParam();
    xautomation::XvfbServer server;
    xautomation::XClient x(server.displayName());
    x.watchForNewWindows();
    const cases::Placeholders placeholders{{"{server}", server.displayName()},
                                           {"{unserved}", unservedDisplay()}};
    xautomation::ChildProcess::Options options;
    options.argv = cases::substitute(row.arguments, placeholders);
    options.argv.insert(options.argv.begin(), (sourceDir() / "scripts" / "run").string());
    options.environment =
        shellEnvironment(row.displayVariable != nullptr
                             ? std::optional(cases::substitute(row.displayVariable, placeholders))
                             : std::nullopt);
    const auto shot = buildDir() / "snapshot.png";
    std::filesystem::remove(shot);
    xautomation::ChildProcess script(options);

    if (row.outcome == RunOutcome::Window) {
        const auto first = xautomation::waitForFirstPicture(x, script, kScriptBudget);
        EXPECT_TRUE(isPicture(first.picture, 640, 480));
        EXPECT_TRUE(closesCleanly(x, first.window, script));
        return;
    }
    const auto status = script.waitForExit(kScriptBudget);
    ASSERT_TRUE(status) << "scripts/run did not end";
    const std::string said = cases::substitute(row.said, placeholders);
    if (row.outcome == RunOutcome::Snapshot) {
        ASSERT_TRUE(status->exitedWith(0)) << status->describe() << ": " << script.standardError();
        EXPECT_EQ(script.standardOutput(),
                  "run: no X display can be reached (" + said +
                      "); here is a snapshot of the window instead: " + shot.string() + "\n");
        EXPECT_EQ(xautomation::describeDifference(xautomation::readPng(shot),
                                                  threepoints::expectedPicture(640, 480)),
                  "");
    } else {
        EXPECT_EQ(status->signal, 0) << status->describe();
        EXPECT_NE(status->code, 0);
        EXPECT_NE(script.standardError().find(said), std::string::npos) << script.standardError();
        EXPECT_EQ(script.standardOutput(), "");
    }
    // Where DISPLAY names the private server, a script that looked past
    // -display would have opened the window there.
    EXPECT_EQ(x.newWindows(), std::vector<xautomation::WindowId>{});
}

INSTANTIATE_TEST_SUITE_P(
    RunScript, CommandLine,
    ::testing::Values(RunCase{{"DisplayVariable"}, "{server}", {}, RunOutcome::Window, ""},
                      RunCase{{"DisplayOptionWithoutVariable"},
                              nullptr,
                              {"-display", "{server}"},
                              RunOutcome::Window,
                              ""},
                      RunCase{
                          {"DisplayUnset"}, nullptr, {}, RunOutcome::Snapshot, "DISPLAY is unset"},
                      RunCase{{"DisplayNobodyServes"},
                              "{unserved}",
                              {},
                              RunOutcome::Snapshot,
                              "display {unserved} does not answer"},
                      RunCase{{"DisplayOptionNobodyServes"},
                              "{server}",
                              {"-display", "{unserved}"},
                              RunOutcome::Snapshot,
                              "display {unserved} does not answer"},
                      RunCase{{"DisplayOptionWithoutValue"},
                              "{server}",
                              {"-display"},
                              RunOutcome::GlutRefuses,
                              "-display parameter must be followed by display name"},
                      RunCase{{"DisplayOptionWithoutValueOrVariable"},
                              nullptr,
                              {"-display"},
                              RunOutcome::GlutRefuses,
                              "-display parameter must be followed by display name"},
                      // GLUT takes the word after -geometry as its value,
                      // whatever it is: DISPLAY is the one opened.
                      RunCase{{"GeometryTakesTheDisplayOption"},
                              "{server}",
                              {"-geometry", "-display", "{unserved}"},
                              RunOutcome::Window,
                              ""},
                      RunCase{{"LastDisplayOptionWins"},
                              nullptr,
                              {"-display", "{unserved}", "-display", "{server}"},
                              RunOutcome::Window,
                              ""},
                      // The snapshot's program is on the tool's own server,
                      // whatever the options name.
                      RunCase{{"LastDisplayOptionNobodyServes"},
                              "{server}",
                              {"-display", "{server}", "-display", "{unserved}"},
                              RunOutcome::Snapshot,
                              "display {unserved} does not answer"}),
    cases::RowName());

// The display probe that scripts/run asks, as a person would run it.
xautomation::Completed runProbe(const std::vector<std::string> &arguments)
{
    xautomation::ChildProcess::Options options;
    options.argv = {(buildDir() / "tools" / "threepoints-display-reachable").string()};
    options.argv.insert(options.argv.end(), arguments.begin(), arguments.end());
    options.environment = shellEnvironment();
    return xautomation::runToEnd(options, kScriptBudget);
}

TEST(DisplayProbe, HelpSaysWhatItAnswersAndExitsZero)
{
    for (const char *help : {"-h", "--help"}) {
        const auto result = runProbe({help});
        EXPECT_TRUE(result.status.exitedWith(0)) << help << ": " << result.status.describe();
        EXPECT_EQ(result.error, "");
        EXPECT_NE(
            result.output.find("\nusage: threepoints-display-reachable [-- GLUT options...]\n"),
            std::string::npos)
            << result.output;
    }
}

TEST(DisplayProbe, TakesGlutsOptionsAfterTheSeparatorOnly)
{
    const auto result = runProbe({":0"});
    EXPECT_TRUE(result.status.exitedWith(2)) << result.status.describe();
    EXPECT_EQ(result.output, "");
    EXPECT_EQ(result.error, "display-reachable: takes GLUT's options after '--' only, not ':0'\n"
                            "usage:\n"
                            "  threepoints-display-reachable [-- GLUT options...]\n"
                            "  threepoints-display-reachable -h | --help\n");
}

// The name a process runs under (its comm), or "" once it is gone.
std::string processName(pid_t pid)
{
    std::ifstream comm("/proc/" + std::to_string(pid) + "/comm");
    std::string name;
    std::getline(comm, name);
    return name;
}

// Without a display, scripts/run hands its work to the snapshot tool, which
// brings an X server and the program; a kill of the script, as a person
// sends it to the pid they see, ends them all at once.
TEST(RunScript, KilledWithoutADisplayLeavesNothingRunning)
{
    xautomation::ChildProcess::Options options;
    options.argv = {(sourceDir() / "scripts" / "run").string()};
    options.environment = shellEnvironment(std::nullopt);
    xautomation::ChildProcess script(options);
    // The program runs once the tool has brought its server up.
    ASSERT_TRUE(xautomation::pollUntil(
        [&] {
            const auto processes = xautomation::processesOf(script);
            return std::any_of(processes.begin(), processes.end(),
                               [](pid_t pid) { return processName(pid) == "threepoints"; });
        },
        kScriptBudget))
        << "the program did not start";
    ASSERT_EQ(kill(script.pid(), SIGTERM), 0);
    const auto status = script.waitForExit(kScriptBudget);
    ASSERT_TRUE(status) << "scripts/run did not end";
    EXPECT_EQ(status->code, 128 + SIGTERM) << status->describe() << ": " << script.standardError();
    std::vector<std::string> left;
    for (const pid_t pid : xautomation::processesOf(script))
        if (pid != script.pid())
            left.push_back(processName(pid));
    EXPECT_EQ(left, std::vector<std::string>{});
}

} // namespace
