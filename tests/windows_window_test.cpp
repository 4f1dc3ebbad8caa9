// The Windows program's window as Windows sees it, started from cmd and as
// Explorer starts it: one window, titled and placed as the program asks, and
// a close that ends the program cleanly.
#include "expected/expected_window.h"
#include "program_fixture.h"
#include "windows_fixture.h"

#include <gtest/gtest.h>

#include <sstream>
#include <string>

namespace {

class WindowsLaunch : public WindowsProgram, public ::testing::WithParamInterface<Launch> {};

// Windows places the outer frame, title bar included, where the program
// asks, and makes the client area the size it asks for; and the picture's
// window is all there is: no console window beside it.
TEST_P(WindowsLaunch, ShowsOneWindowTitledRightWithItsFrameAt100And150)
{
    start(GetParam());
    const auto listed = windowsListedByWindows();
    ASSERT_EQ(listed.size(), 1U) << "visible windows: " << ::testing::PrintToString(listed);
    std::istringstream line(listed.front());
    int left = 0, top = 0, right = 0, bottom = 0, width = 0, height = 0;
    std::string title;
    ASSERT_FALSE((line >> left >> top >> right >> bottom >> width >> height).fail())
        << listed.front();
    std::getline(line >> std::ws, title);
    EXPECT_EQ(title, threepoints::kWindowTitle);
    EXPECT_EQ(threepoints::placementDifference(left, top, width, height), "");
}

TEST_P(WindowsLaunch, ClosingTheWindowEndsItWithStatus0AndSilence)
{
    start(GetParam());
    EXPECT_TRUE(closesCleanly(x_, window_, *program_));
}

INSTANTIATE_TEST_SUITE_P(Starts, WindowsLaunch,
                         ::testing::Values(Launch::FromCmd, Launch::AsExplorerDoes),
                         [](const ::testing::TestParamInfo<Launch> &info) {
                             return info.param == Launch::FromCmd ? "FromCmd" : "AsExplorerDoes";
                         });

} // namespace
