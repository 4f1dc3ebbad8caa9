// The commands a person runs, run as a person runs them: every script
// answers --help before doing any work and refuses a wrong command line with
// its usage; scripts/run finds the display the program would use, or shows a
// snapshot without one. scripts/run builds in the tests' tree, so CTest runs
// these one at a time.
#include "cases.h"
#include "program_fixture.h"

#include <algorithm>
#include <iterator>

namespace {

constexpr xautomation::milliseconds kHelpBudget(30000); // time to build would mean it did work

// The scripts' shell environment, with every build tree they know moved to
// `trees`, which stays empty when they do no work.
std::vector<std::string> environmentWithTreesIn(const std::filesystem::path &trees)
{
    auto environment = shellEnvironment();
    environment.erase(std::remove_if(environment.begin(), environment.end(),
                                     [](const std::string &variable) {
                                         return variable.rfind("THREEPOINTS_BUILD_DIR=", 0) == 0;
                                     }),
                      environment.end());
    const std::vector<std::string> treeNames{"",          "TESTS_",   "SANITIZE_",      "BENCH_",
                                             "LINT_",     "WINDOWS_", "WINDOWS_TESTS_", "WEB_",
                                             "WEB_TESTS_"};
    std::transform(treeNames.begin(), treeNames.end(), std::back_inserter(environment),
                   [&](const std::string &tree) {
                       return "THREEPOINTS_" + tree + "BUILD_DIR=" + (trees / tree).string() +
                              "tree";
                   });
    return environment;
}

xautomation::Completed runScript(const std::string &script,
                                 const std::vector<std::string> &arguments,
                                 const std::filesystem::path &trees)
{
    xautomation::ChildProcess::Options options;
    options.argv = {(sourceDir() / "scripts" / script).string()};
    options.argv.insert(options.argv.end(), arguments.begin(), arguments.end());
    options.environment = environmentWithTreesIn(trees);
    return xautomation::runToEnd(options, kHelpBudget);
}

struct ScriptCall : cases::Row {
    const char *script;
    std::vector<std::string> arguments;
    const char *says; // for a misuse: what the first line says after "SCRIPT: "
};

class ScriptHelp : public ::testing::TestWithParam<ScriptCall> {};

// -h and --help: the header comment on stdout, status 0, no build tree made.
TEST_P(ScriptHelp, PrintsWhatItDoesAndItsOptionsBeforeAnyWork)
{
    const std::string script = GetParam().script;
    for (const char *help : {"-h", "--help"}) {
        const auto trees = xautomation::makeTemporaryDirectory("threepoints-help");
        auto arguments = GetParam().arguments;
        arguments.emplace_back(help);
        const auto result = runScript(script, arguments, trees);
        EXPECT_TRUE(result.status.exitedWith(0)) << help << ": " << result.status.describe() << "\n"
                                                 << result.error;
        EXPECT_EQ(result.error, "") << help;
        EXPECT_NE(result.output.find("\n  scripts/" + script), std::string::npos)
            << help << " shows no synopsis:\n"
            << result.output;
        EXPECT_TRUE(std::filesystem::is_empty(trees)) << help << ": it started to build";
        std::filesystem::remove_all(trees);
    }
}

INSTANTIATE_TEST_SUITE_P(
    EveryScript, ScriptHelp,
    ::testing::Values(ScriptCall{{"Bench"}, "bench", {"--quick"}, ""},
                      ScriptCall{{"BuildWeb"}, "build-web", {}, ""},
                      ScriptCall{{"BuildWindows"}, "build-windows", {}, ""},
                      ScriptCall{{"Fuzz"}, "fuzz", {"--vectors", "5"}, ""},
                      ScriptCall{{"Icons"}, "icons", {}, ""}, ScriptCall{{"Lint"}, "lint", {}, ""},
                      // Not handed to the program, which would open its window.
                      ScriptCall{{"Run"}, "run", {"-gldebug"}, ""},
                      ScriptCall{{"Setup"}, "setup", {"--test"}, ""},
                      ScriptCall{{"Snapshot"}, "snapshot", {"out.png"}, ""},
                      // After ctest's options, as after a mode.
                      ScriptCall{{"Test"}, "test", {"-R", "Picture", "--sanitize"}, ""}),
    cases::RowName());

class ScriptMisuse : public ::testing::TestWithParam<ScriptCall> {};

// A wrong command line: what is wrong and the synopsis on stderr, status 2,
// no build tree made.
TEST_P(ScriptMisuse, SaysWhatIsWrongAndShowsItsUsage)
{
    const std::string script = GetParam().script;
    const auto trees = xautomation::makeTemporaryDirectory("threepoints-misuse");
    const auto result = runScript(script, GetParam().arguments, trees);
    EXPECT_TRUE(result.status.exitedWith(2)) << result.status.describe() << "\n" << result.error;
    EXPECT_EQ(result.output, "");
    EXPECT_EQ(result.error.substr(0, result.error.find('\n')), script + ": " + GetParam().says);
    EXPECT_NE(result.error.find("\nusage:\n  scripts/" + script), std::string::npos)
        << result.error;
    EXPECT_TRUE(std::filesystem::is_empty(trees)) << "it started to build";
    std::filesystem::remove_all(trees);
}

INSTANTIATE_TEST_SUITE_P(
    EveryScript, ScriptMisuse,
    ::testing::Values(
        ScriptCall{{"BenchUnknownOption"}, "bench", {"--fast"}, "unknown option '--fast'"},
        ScriptCall{{"BenchJsonWithoutFile"}, "bench", {"--quick", "--json"}, "--json needs a FILE"},
        ScriptCall{{"BuildWebArgument"}, "build-web", {"page"}, "takes no arguments"},
        ScriptCall{{"BuildWindowsArgument"}, "build-windows", {"zip"}, "takes no arguments"},
        ScriptCall{{"IconsTwoDirectories"},
                   "icons",
                   {"a", "b"},
                   "takes one argument at most, the directory to write to"},
        ScriptCall{{"FuzzVectorsNotANumber"},
                   "fuzz",
                   {"--vectors", "many"},
                   "--vectors takes a whole number"},
        ScriptCall{{"FuzzUnknownOption"}, "fuzz", {"--fast"}, "unknown argument '--fast'"},
        ScriptCall{{"LintArgument"}, "lint", {"src"}, "takes no arguments"},
        ScriptCall{{"SetupUnknownRole"}, "setup", {"--test", "--gpu"}, "unknown role '--gpu'"},
        ScriptCall{{"SnapshotWithoutFile"}, "snapshot", {}, "needs the PNG to write"},
        ScriptCall{{"SnapshotOnlyOptions"},
                   "snapshot",
                   {"--expect", "--program", "threepoints", "--", "out.png"},
                   "needs the PNG to write"},
        // Modes are found anywhere among ctest's options.
        ScriptCall{{"TestTwoModes"},
                   "test",
                   {"-R", "Picture", "--web", "--sanitize"},
                   "one of --sanitize, --windows and --web at a time"}),
    cases::RowName());

constexpr xautomation::milliseconds kScriptBudget(120000); // may build first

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

class RunScript : public ::testing::TestWithParam<RunCase> {};

TEST_P(RunScript, UsesTheDisplayTheProgramWould)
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
    CommandLines, RunScript,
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
                              "-display parameter must be followed by display name"}),
    cases::RowName());

} // namespace
