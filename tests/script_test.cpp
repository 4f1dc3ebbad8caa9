// The commands a person runs, run as a person runs them: scripts/run with and
// without a display, cmake --install, and the Debian package. They share the
// build directory, so CTest runs them one at a time.
#include "cases.h"
#include "program_fixture.h"

#include <cstdlib>

namespace {

constexpr harness::milliseconds kScriptBudget(120000); // may configure and build first

std::filesystem::path sourceDir()
{
    return SOURCE_DIR;
}

std::filesystem::path buildDir()
{
    return BUILD_DIR;
}

// The environment of a person's shell, reduced to what the commands need; in
// a sanitizer build, with the settings that the program started by
// scripts/run needs. The scripts use the tests' build and install nothing:
// the suite's packages are there already.
std::vector<std::string> shellEnvironment(const std::optional<std::string> &display)
{
    std::vector<std::string> environment = harness::sanitizerEnvironment();
    environment.push_back("THREEPOINTS_BUILD_DIR=" + buildDir().string());
    environment.emplace_back("THREEPOINTS_NO_SETUP=1");
    for (const char *name : {"PATH", "HOME", "CI"})
        if (const char *value = std::getenv(name))
            environment.push_back(std::string(name) + "=" + value);
    if (display)
        environment.push_back("DISPLAY=" + *display);
    return environment;
}

harness::Completed run(std::vector<std::string> argv, const std::optional<std::string> &display)
{
    harness::ChildProcess::Options options;
    options.argv = std::move(argv);
    options.environment = shellEnvironment(display);
    return harness::runToEnd(options, kScriptBudget);
}

// Runs an installed copy of the program on a private server and checks its
// picture and its exit when the window is closed.
void expectWorkingProgram(const std::filesystem::path &binary)
{
    ASSERT_TRUE(std::filesystem::exists(binary)) << binary;
    harness::XvfbServer server;
    const auto program = harness::startProgram({binary, {}, server.displayName(), {}});
    harness::XClient x(server.displayName());
    const auto window = x.waitForWindow(harness::kWindowTitle, kScriptBudget);
    EXPECT_TRUE(showsPicture(x, window, 640, 480));
    EXPECT_TRUE(closesCleanly(x, window, *program));
}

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
    harness::XvfbServer server;
    harness::XClient x(server.displayName());
    x.watchForNewWindows();
    const cases::Placeholders placeholders{{"{server}", server.displayName()},
                                           {"{unserved}", unservedDisplay()}};
    harness::ChildProcess::Options options;
    options.argv = cases::substitute(row.arguments, placeholders);
    options.argv.insert(options.argv.begin(), (sourceDir() / "scripts" / "run").string());
    options.environment =
        shellEnvironment(row.displayVariable != nullptr
                             ? std::optional(cases::substitute(row.displayVariable, placeholders))
                             : std::nullopt);
    const auto shot = buildDir() / "snapshot.png";
    std::filesystem::remove(shot);
    harness::ChildProcess script(options);

    if (row.outcome == RunOutcome::Window) {
        const auto first = harness::waitForFirstPicture(x, script, kScriptBudget);
        EXPECT_TRUE(showsPicture(x, first.window, 640, 480));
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
        EXPECT_EQ(
            harness::describeDifference(harness::readPng(shot), harness::expectedPicture(640, 480)),
            "");
    } else {
        EXPECT_EQ(status->signal, 0) << status->describe();
        EXPECT_NE(status->code, 0);
        EXPECT_NE(script.standardError().find(said), std::string::npos) << script.standardError();
        EXPECT_EQ(script.standardOutput(), "");
    }
    // Where DISPLAY names the private server, a script that looked past
    // -display would have opened the window there.
    EXPECT_EQ(x.newWindows(), std::vector<harness::WindowId>{});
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

class Installation : public ::testing::Test {
  protected:
    void TearDown() override { std::filesystem::remove_all(directory_); }
    std::filesystem::path directory_ = harness::makeTemporaryDirectory("threepoints-install");
};

TEST_F(Installation, CmakeInstallPutsTheProgramAndItsManualUnderThePrefix)
{
    const auto result =
        run({CMAKE_COMMAND, "--install", buildDir().string(), "--prefix", directory_.string()},
            std::nullopt);
    ASSERT_TRUE(result.status.exitedWith(0)) << result.output << result.error;
    EXPECT_TRUE(std::filesystem::exists(directory_ / "share/man/man1/threepoints.1.gz"));
    expectWorkingProgram(directory_ / "bin/threepoints");
}

std::string packageField(const std::filesystem::path &package, const std::string &field)
{
    const auto result =
        run({"/usr/bin/dpkg-deb", "--field", package.string(), field}, std::nullopt);
    if (!result.status.exitedWith(0))
        throw std::runtime_error("dpkg-deb: " + result.error);
    return result.output;
}

TEST_F(Installation, DebianPackageDependsOnItsLibrariesAndWorksUnpacked)
{
    const auto made = run({CPACK_COMMAND, "-G", "DEB", "--config",
                           (buildDir() / "CPackConfig.cmake").string(), "-B", directory_.string()},
                          std::nullopt);
    ASSERT_TRUE(made.status.exitedWith(0)) << made.output << made.error;
    std::filesystem::path package;
    for (const auto &entry : std::filesystem::directory_iterator(directory_))
        if (entry.path().extension() == ".deb")
            package = entry.path();
    ASSERT_FALSE(package.empty()) << made.output;

    EXPECT_EQ(packageField(package, "Package"), "threepoints\n");
    // Worked out from the binary: GLUT, GLU and the OpenGL libraries.
    const std::string depends = packageField(package, "Depends");
    for (const char *library : {"libglut", "libglu1", "libopengl0", "libglx0"})
        EXPECT_NE(depends.find(library), std::string::npos) << library << " in " << depends;

    const auto root = directory_ / "root";
    const auto unpacked =
        run({"/usr/bin/dpkg-deb", "-x", package.string(), root.string()}, std::nullopt);
    ASSERT_TRUE(unpacked.status.exitedWith(0)) << unpacked.error;
    EXPECT_TRUE(std::filesystem::exists(root / "usr/share/man/man1/threepoints.1.gz"));
    expectWorkingProgram(root / "usr/bin/threepoints");
}

} // namespace
