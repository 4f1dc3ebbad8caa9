#ifndef THREEPOINTS_TESTS_PROGRAM_FIXTURE_H
#define THREEPOINTS_TESTS_PROGRAM_FIXTURE_H

#include "expected/expected_picture.h"
#include "expected/expected_window.h"
#include "xautomation/programs/program.h"
#include "xautomation/servers/xvfb_server.h"
#include "xautomation/windows/x_client.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <vector>

// Generous: a loaded two-core machine rendering in software can be slow, and
// every wait ends as soon as its condition holds.
inline constexpr xautomation::milliseconds kBudget(15000);

// Waits for the window's painting to settle, then judges once whether it
// shows the exact picture at the given size; on failure, saves what the window
// showed as a PNG in the working directory.
::testing::AssertionResult showsPicture(xautomation::XClient &x, xautomation::WindowId window,
                                        int width, int height);
// The same judgement of a picture already taken.
::testing::AssertionResult isPicture(const xautomation::Image &shown, int width, int height);

// Once its picture has settled, a window changes only when something asks it
// to (an exposure, a resize): counts its paints over a spell (scaled) in
// which nothing does.
inline constexpr xautomation::milliseconds kStillSpell(1000);
::testing::AssertionResult staysStill(xautomation::XClient &x, xautomation::WindowId window);

// Closes `window` as a user would (WM_DELETE_WINDOW) and checks that the
// program then ends promptly with status 0 and has printed nothing.
::testing::AssertionResult closesCleanly(xautomation::XClient &x, xautomation::WindowId window,
                                         xautomation::ChildProcess &program);

// Whether the window carries what desktops know the program by: the class
// "threepoints" (WM_CLASS, which the desktop entry names), the program's
// process id, its title in UTF-8, and the small icons, 16, 32 and 48 pixels,
// each the committed file of its size (packaging/icons) pixel for pixel,
// opaque.
::testing::AssertionResult carriesItsIdentity(const std::string &display,
                                              xautomation::WindowId window,
                                              const xautomation::ChildProcess &program);

// A display that no server serves: high above the numbers that servers pick
// for themselves, and with neither a socket nor a lock file.
std::string unservedDisplay();

// The source tree, and the build that the tests run from.
inline std::filesystem::path sourceDir()
{
    return SOURCE_DIR;
}

inline std::filesystem::path buildDir()
{
    return BUILD_DIR;
}

// The environment of a person's shell, reduced to what the project's commands
// need, with DISPLAY when given; in a sanitizer build, with the settings that
// a program they start needs. The scripts use the tests' build and install
// nothing: the suite's packages are there already.
std::vector<std::string> shellEnvironment(const std::optional<std::string> &display = {});

// Each test gets a private X server of its own; the program is started on it
// with a clean environment.
class ProgramTest : public ::testing::Test {
  protected:
    // Starts the program without waiting for anything.
    static std::unique_ptr<xautomation::ChildProcess>
    launch(const std::vector<std::string> &arguments, const std::optional<std::string> &display);

    // Starts the program on the private server and waits for its window and
    // its first settled picture, after which it may be resized.
    void start(const std::vector<std::string> &arguments = {});

    // Waits for the program's window to settle and judges its picture once;
    // on failure, saves what the window showed as a PNG next to the test.
    ::testing::AssertionResult showsPicture(int width, int height);
    ::testing::AssertionResult staysStill();

    xautomation::XvfbServer server_;
    xautomation::XClient x_{server_.displayName()};
    std::unique_ptr<xautomation::ChildProcess> program_;
    xautomation::WindowId window_ = xautomation::kNoWindow;
    xautomation::Image firstPicture_;
};

#endif
