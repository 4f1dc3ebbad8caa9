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

struct MissingDisplay : cases::Row {
    bool unserved; // DISPLAY names a dead display; else DISPLAY is unset
};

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
                         ::testing::Values(MissingDisplay{{"Unset"}, false},
                                           MissingDisplay{{"NobodyServes"}, true}),
                         cases::RowName());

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
