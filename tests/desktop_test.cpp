// The program on the desktops and drivers that users have: under a
// reparenting window manager (openbox), under XWayland on a headless Wayland
// compositor (weston), and on another Mesa driver (softpipe). Each of them is
// put to the same checks, a table of environments by checks: the exact
// picture in a 640x480 window, the exact picture after a resize, and a clean
// close. What only a window manager shows (the frame's place, its close
// button, -iconic) is checked under openbox. And how the X-automation library knows
// that a desktop is ready: once it manages a window.
#include "cases.h"
#include "desktop_table.h"
#include "program_fixture.h"
#include "xautomation/desktops/desktop.h"
#include "xautomation/windows/manager_readiness.h"

namespace {

using desktops::Each;
using Kind = xautomation::Desktop::Kind;

// The private server, managed by openbox.
class UnderOpenbox : public ProgramTest {
  protected:
    void SetUp() override
    {
        openbox_ = xautomation::startDesktop(Kind::Openbox, kBudget, {server_.displayName()});
    }

    std::unique_ptr<xautomation::Desktop> openbox_;
};

TEST_F(UnderOpenbox, FrameIsPlacedAt100And150AroundA640By480Window)
{
    // The window manager honours the position because the window asks for it
    // as the user's (Window.AsksForItsPositionAndSizeAsTheUsers).
    start();
    // The frame is mapped, and the window with it, once openbox has placed it.
    const auto ancestor = x_.topLevelAncestor(window_);
    ASSERT_TRUE(ancestor && *ancestor != window_) << "the window was not put into a frame";
    const auto frame = x_.geometry(*ancestor);
    const auto client = x_.geometry(window_);
    ASSERT_TRUE(frame && client);
    EXPECT_EQ(threepoints::placementDifference(frame->x, frame->y, client->width, client->height),
              "");
    EXPECT_GE(client->x, frame->x); // inside the frame's borders and title bar
    EXPECT_GT(client->y, frame->y);
}

TEST_F(UnderOpenbox, WindowManagersCloseEndsTheProgramWithStatusZero)
{
    start();
    ASSERT_TRUE(showsPicture(640, 480));
    x_.requestCloseThroughWindowManager(window_);
    const auto status = program_->waitForExit(kBudget);
    ASSERT_TRUE(status) << "still running after the window manager closed the window";
    EXPECT_TRUE(status->exitedWith(0)) << status->describe();
    EXPECT_EQ(program_->standardError(), "");
}

// -iconic: the window starts iconified, and shows its picture once the user
// restores it. It takes a window manager to iconify a window.
TEST_F(UnderOpenbox, IconicOptionStartsTheWindowIconified)
{
    x_.followWindowTree();
    program_ = launch({"-iconic"}, server_.displayName());
    // Openbox tells what it made of the window by putting WM_STATE on it.
    const auto deadline = xautomation::Deadline::after(kBudget);
    std::vector<xautomation::WindowId> windows;
    for (;;) {
        windows = x_.windowsOf(xautomation::processesOf(*program_));
        if (windows.size() == 1 && x_.iconified(windows.front()).has_value())
            break;
        ASSERT_TRUE(x_.waitForNews(deadline, program_->exitNotice()))
            << windows.size() << " window(s), none given a state by the window manager";
        ASSERT_TRUE(program_->running()) << program_->standardError();
    }
    const xautomation::WindowId window = windows.front();
    EXPECT_EQ(x_.iconified(window), true);
    EXPECT_EQ(x_.asksToStartIconic(window), true);
    const auto place = x_.geometry(window);
    ASSERT_TRUE(place);
    EXPECT_FALSE(place->viewable);

    x_.requestActivate(window);
    EXPECT_TRUE(::showsPicture(x_, window, 640, 480));
    EXPECT_EQ(x_.iconified(window), false);
    EXPECT_TRUE(closesCleanly(x_, window, *program_));
}

// The table of desktops (desktop_table.h) on the suite's own: openbox,
// weston's XWayland and softpipe; the desktops role adds the others
// (desktop_role_test.cpp).
// Each closes the window through its close button (WM_DELETE_WINDOW); the
// softpipe row's server has no window manager.
using desktops::OnDesktop;
using desktops::Placing;
const OnDesktop kOpenbox{{"Openbox"}, Kind::Openbox};
const OnDesktop kSoftpipe{{"Softpipe"}, Kind::None, "softpipe"};
INSTANTIATE_TEST_SUITE_P(Desktop, Each,
                         ::testing::Values(kOpenbox, OnDesktop{{"Xwayland"}, Kind::Weston},
                                           kSoftpipe),
                         cases::RowName());
INSTANTIATE_TEST_SUITE_P(Desktop, Placing, ::testing::Values(kOpenbox, kSoftpipe),
                         cases::RowName());

} // namespace

namespace {

// A window manager is ready when it manages a window, not when it has named
// itself on the root: the library maps a probe window and waits until it has
// been taken. Under window managers that name themselves first and manage
// later, a real one and stand-ins of the test's own.
struct LateManager : cases::Row {
    const char *mode;       // late_manager's
    bool managingWhenNamed; // whether it holds the root's maps once it has named itself
};

class NamesItselfEarly : public ::testing::TestWithParam<LateManager> {};

TEST_P(NamesItselfEarly, IsWaitedForUntilItManagesAWindow)
{
    xautomation::XvfbServer server;
    xautomation::XClient x(server.displayName());
    x.followWindowTree();
    xautomation::ChildProcess::Options options;
    options.argv = {LATE_MANAGER, GetParam().mode};
    options.environment = {"DISPLAY=" + server.displayName()};
    xautomation::ChildProcess manager(options);
    const auto deadline = xautomation::Deadline::after(kBudget);
    while (x.windowManagerName() != "Late")
        ASSERT_TRUE(x.waitForNews(deadline, manager.exitNotice())) << "it did not name itself";
    EXPECT_EQ(xautomation::someoneManages(server.displayName()), GetParam().managingWhenNamed);

    ASSERT_TRUE(xautomation::waitUntilManaging(server.displayName(), deadline, manager))
        << "the probe window was not managed";
    EXPECT_TRUE(xautomation::someoneManages(server.displayName()));
    EXPECT_TRUE(manager.running());
}

INSTANTIATE_TEST_SUITE_P(
    WindowManager, NamesItselfEarly,
    ::testing::Values(LateManager{{"ManagingOnceAWindowIsMapped"}, "adopts", false},
                      LateManager{{"LosingTheMapsWhileStarting"}, "loses", true},
                      LateManager{{"LosingTheMapsAndFallingSilent"}, "loses-quietly", true}),
    cases::RowName());

// A fresh machine: openbox builds its font caches as it starts, and names
// itself on the root before it manages any window.
TEST(OpenboxWithColdFontCaches, ManagesTheProgramsWindowFromItsFirstMap)
{
    xautomation::XvfbServer server;
    xautomation::XClient x(server.displayName());
    xautomation::Desktop::Options cold;
    cold.display = server.displayName();
    cold.coldFontCaches = true;
    const auto openbox = xautomation::startDesktop(Kind::Openbox, kBudget, cold);
    const auto program =
        xautomation::startProgram({THREEPOINTS_BINARY, {}, server.displayName(), {}});
    const auto window = xautomation::waitForProgramWindow(x, *program, kBudget);
    const auto ancestor = x.topLevelAncestor(window);
    ASSERT_TRUE(ancestor && *ancestor != window) << "the window was not put into a frame:\n"
                                                 << openbox->log();
}

} // namespace
