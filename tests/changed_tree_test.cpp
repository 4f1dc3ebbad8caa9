// A copy of this tree changed as a newcomer changes it (another title, a
// point moved) still gets what it shows from scripts/run where no display
// answers, and from scripts/snapshot: the tools serve the program as it is,
// not as it was.
#include "program_fixture.h"
#include "xautomation/pictures/difference.h"
#include "xautomation/pictures/png_file.h"
#include "xautomation/system/files.h"

#include <fstream>

namespace {

// Configures and builds the copy from scratch: some seconds here, a minute or
// two on a small loaded machine.
constexpr xautomation::milliseconds kBuildBudget(120000);

// Replaces the one occurrence of `from` in the file; fails the test if there
// is none, since then the copy would not be changed.
void change(const std::filesystem::path &path, const std::string &from, const std::string &to)
{
    std::string text = xautomation::readFile(path);
    const auto at = text.find(from);
    ASSERT_NE(at, std::string::npos) << path << " has no " << from;
    text.replace(at, from.size(), to);
    std::ofstream(path) << text;
}

class ChangedTree : public ::testing::Test {
  protected:
    void SetUp() override
    {
        // The sources, without builds or history.
        for (const auto &entry : std::filesystem::directory_iterator(sourceDir())) {
            const std::string name = entry.path().filename().string();
            if (name.rfind("build", 0) == 0 || name == ".git")
                continue;
            std::filesystem::copy(entry.path(), copy_ / name,
                                  std::filesystem::copy_options::recursive);
        }
        change(copy_ / "src" / "main.cpp", "\"my first attemp\"", "\"my changed copy\"");
        change(copy_ / "src" / "scene.cpp", "glVertex2i(150, 130);", "glVertex2i(300, 300);");
    }
    void TearDown() override { std::filesystem::remove_all(copy_); }

    xautomation::Completed runScript(const std::string &script,
                                     const std::vector<std::string> &arguments)
    {
        xautomation::ChildProcess::Options options;
        options.argv = {(copy_ / "scripts" / script).string()};
        options.argv.insert(options.argv.end(), arguments.begin(), arguments.end());
        options.environment = shellEnvironment();
        for (auto &setting : options.environment)
            if (setting.rfind("THREEPOINTS_BUILD_DIR=", 0) == 0)
                setting = "THREEPOINTS_BUILD_DIR=" + build().string();
        return xautomation::runToEnd(options, kBuildBudget);
    }

    std::filesystem::path build() const { return copy_ / "build"; }

    // The program's picture with its third point moved to (300, 300).
    static xautomation::Image changedPicture()
    {
        xautomation::Image picture = threepoints::expectedPicture(640, 480);
        for (int y = 0; y < 10; ++y) {
            for (int x = 0; x < 10; ++x) {
                picture.set(145 + x, 125 + y, threepoints::kRed);
                picture.set(295 + x, 295 + y, threepoints::kGreen);
            }
        }
        return picture;
    }

    std::filesystem::path copy_ = xautomation::makeTemporaryDirectory("threepoints-changed");
};

TEST_F(ChangedTree, RunWithoutDisplayAndSnapshotSaveWhatItShows)
{
    const auto run = runScript("run", {});
    ASSERT_TRUE(run.status.exitedWith(0)) << run.status.describe() << ": " << run.error;
    const auto shot = build() / "snapshot.png";
    EXPECT_EQ(run.output, "run: no X display can be reached (DISPLAY is unset); here is a "
                          "snapshot of the window instead: " +
                              shot.string() + "\n");
    EXPECT_EQ(xautomation::describeDifference(xautomation::readPng(shot), changedPicture()), "");

    // Built already: the snapshot only draws, and --expect tells it apart
    // from the program's own window, in its title and its picture.
    const auto checked = runScript("snapshot", {(copy_ / "checked.png").string(), "--expect"});
    EXPECT_EQ(checked.status.code, 1) << checked.status.describe();
    EXPECT_EQ(checked.error,
              "snapshot: wrote " + (copy_ / "checked.png").string() +
                  " (640x480), which differs from threepoints' own window:\n"
                  "  its title is \"my changed copy\", not \"my first attemp\"\n"
                  "  its picture differs in 200 pixel(s): missing green at 145..154 \u00d7 "
                  "125..134 and green where red was expected at 295..304 \u00d7 295..304, counted "
                  "from the lower-left corner; " +
                  (copy_ / "checked.expected.png").string() + " holds what was expected and " +
                  (copy_ / "checked.diff.png").string() +
                  " where they differ\n"
                  "  its size and place match\n");
    EXPECT_EQ(xautomation::readPng(copy_ / "checked.png"), xautomation::readPng(shot));
}

// A class that runs scripts/snapshot at once in one fresh checkout: the
// first configures and builds while the others wait for it, and each saves
// the picture.
TEST_F(ChangedTree, SnapshotsStartedAtOnceAllSaveWhatItShows)
{
    constexpr int kAtOnce = 4;
    std::vector<std::unique_ptr<xautomation::ChildProcess>> snapshots;
    for (int i = 0; i < kAtOnce; ++i) {
        xautomation::ChildProcess::Options options;
        options.argv = {(copy_ / "scripts" / "snapshot").string(),
                        (copy_ / ("shot" + std::to_string(i) + ".png")).string()};
        options.environment = shellEnvironment();
        for (auto &setting : options.environment)
            if (setting.rfind("THREEPOINTS_BUILD_DIR=", 0) == 0)
                setting = "THREEPOINTS_BUILD_DIR=" + build().string();
        snapshots.push_back(std::make_unique<xautomation::ChildProcess>(options));
    }
    for (int i = 0; i < kAtOnce; ++i) {
        const auto status = snapshots[i]->waitForExit(kBuildBudget);
        ASSERT_TRUE(status) << "snapshot " << i << " did not end";
        EXPECT_TRUE(status->exitedWith(0)) << "snapshot " << i << ": " << status->describe() << ": "
                                           << snapshots[i]->standardError();
        if (status->exitedWith(0)) {
            EXPECT_EQ(xautomation::describeDifference(
                          xautomation::readPng(copy_ / ("shot" + std::to_string(i) + ".png")),
                          changedPicture()),
                      "");
        }
    }
}

} // namespace
