// The commands a person runs, run as a person runs them: scripts/run with and
// without a display. They share the build directory, so CTest runs them one
// at a time.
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

struct MissingDisplay {
    const char *name;
    bool unserved; // DISPLAY names a dead display; else DISPLAY is unset
};

void PrintTo(const MissingDisplay &missing, std::ostream *out)
{
    *out << missing.name;
}

class RunWithoutDisplay : public ::testing::TestWithParam<MissingDisplay> {};

TEST_P(RunWithoutDisplay, SaysSoAndWritesASnapshot)
{
    const auto display =
        GetParam().unserved ? std::optional<std::string>(unservedDisplay()) : std::nullopt;
    const auto shot = buildDir() / "snapshot.png";
    std::filesystem::remove(shot);

    const auto result = run({(sourceDir() / "scripts" / "run").string()}, display);
    ASSERT_TRUE(result.status.exitedWith(0)) << result.status.describe() << ": " << result.error;
    const std::string why =
        display ? "display " + *display + " does not answer" : std::string("DISPLAY is unset");
    EXPECT_EQ(result.output, "run: no X display can be reached (" + why +
                                 "); here is a snapshot of the window instead: " + shot.string() +
                                 "\n");
    EXPECT_EQ(
        harness::describeDifference(harness::readPng(shot), harness::expectedPicture(640, 480)),
        "");
}

INSTANTIATE_TEST_SUITE_P(Displays, RunWithoutDisplay,
                         ::testing::Values(MissingDisplay{"Unset", false},
                                           MissingDisplay{"NobodyServes", true}),
                         [](const ::testing::TestParamInfo<MissingDisplay> &info) {
                             return std::string(info.param.name);
                         });

TEST(RunWithDisplay, StartsTheProgramThere)
{
    harness::XvfbServer server;
    harness::ChildProcess::Options options;
    options.argv = {(sourceDir() / "scripts" / "run").string()};
    options.environment = shellEnvironment(server.displayName());
    harness::ChildProcess script(options);
    harness::XClient x(server.displayName());
    const auto window = x.waitForWindow(harness::kWindowTitle, kScriptBudget);
    EXPECT_TRUE(showsPicture(x, window, 640, 480));
    EXPECT_TRUE(closesCleanly(x, window, script));
}

} // namespace
