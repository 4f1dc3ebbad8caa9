// The program on the desktops and drivers that users have: under a
// reparenting window manager, under XWayland, and on another Mesa driver.
#include "harness/desktops.h"
#include "harness/renderer.h"
#include "program_fixture.h"

namespace {

// The private server, managed by openbox.
class WithOpenbox : public ProgramTest {
  protected:
    void SetUp() override
    {
        openbox_ = std::make_unique<harness::Openbox>(server_.displayName(), x_, kBudget);
    }

    std::unique_ptr<harness::Openbox> openbox_;
};

// The program started there.
class UnderOpenbox : public WithOpenbox {
  protected:
    void SetUp() override
    {
        WithOpenbox::SetUp();
        start();
    }
};

TEST_F(UnderOpenbox, FrameIsPlacedAt100And150AroundA640By480Window)
{
    // The window manager honours the position because it is the user's.
    const auto hints = x_.sizeHints(window_);
    ASSERT_TRUE(hints);
    EXPECT_TRUE(hints->userPosition);
    EXPECT_TRUE(hints->userSize);

    std::optional<harness::WindowGeometry> frame;
    const bool placed = harness::pollUntil(
        [&] {
            const auto ancestor = x_.topLevelAncestor(window_);
            frame = ancestor && *ancestor != window_ ? x_.geometry(*ancestor) : std::nullopt;
            const auto client = x_.geometry(window_);
            return frame && client &&
                   harness::placementDifference(frame->x, frame->y, client->width, client->height)
                       .empty();
        },
        kBudget);
    ASSERT_TRUE(frame) << "the window was not put into a frame";
    const auto client = x_.geometry(window_);
    ASSERT_TRUE(client);
    EXPECT_TRUE(placed) << harness::placementDifference(frame->x, frame->y, client->width,
                                                        client->height);
    EXPECT_GE(client->x, frame->x); // inside the frame's borders and title bar
    EXPECT_GT(client->y, frame->y);
}

TEST_F(UnderOpenbox, PictureIsExact)
{
    EXPECT_TRUE(showsPicture(640, 480));
}

TEST_F(UnderOpenbox, WindowManagersCloseEndsTheProgramWithStatusZero)
{
    ASSERT_TRUE(showsPicture(640, 480));
    x_.requestCloseThroughWindowManager(window_);
    const auto status = program_->waitForExit(kBudget);
    ASSERT_TRUE(status) << "still running after the window manager closed the window";
    EXPECT_TRUE(status->exitedWith(0)) << status->describe();
    EXPECT_EQ(program_->standardError(), "");
}

// -iconic: the window starts iconified, and shows its picture once the user
// restores it. It takes a window manager to iconify a window.
TEST_F(WithOpenbox, IconicOptionStartsTheWindowIconified)
{
    program_ = launch({"-iconic"}, server_.displayName());
    std::vector<harness::WindowId> windows;
    ASSERT_TRUE(harness::pollUntil(
        [&] {
            windows = x_.findWindows(harness::kWindowTitle);
            return windows.size() == 1 && x_.iconified(windows.front()) == true;
        },
        kBudget))
        << "no iconified window titled \"" << harness::kWindowTitle << "\"";
    const harness::WindowId window = windows.front();
    EXPECT_EQ(x_.asksToStartIconic(window), true);
    const auto place = x_.geometry(window);
    ASSERT_TRUE(place);
    EXPECT_FALSE(place->viewable);

    x_.requestActivate(window);
    EXPECT_TRUE(::showsPicture(x_, window, 640, 480));
    EXPECT_EQ(x_.iconified(window), false);
    EXPECT_TRUE(closesCleanly(x_, window, *program_));
}

TEST(UnderXwayland, WindowIs640By480AndThePictureIsExact)
{
    harness::WestonWithXwayland weston(kBudget);
    const auto program = harness::startProgram({THREEPOINTS_BINARY, {}, weston.displayName(), {}});
    harness::XClient x(weston.displayName());
    const auto window = x.waitForWindow(harness::kWindowTitle, kBudget);
    const auto place = x.geometry(window);
    ASSERT_TRUE(place);
    EXPECT_EQ(place->width, 640);
    EXPECT_EQ(place->height, 480);
    EXPECT_TRUE(showsPicture(x, window, 640, 480)) << weston.log();

    EXPECT_TRUE(closesCleanly(x, window, *program));
}

TEST_F(ProgramTest, PictureIsExactOnMesasSoftpipeDriver)
{
    const std::vector<std::string> softpipe{"GALLIUM_DRIVER=softpipe"};
    // Else the test would pass on the default driver without saying so.
    ASSERT_NE(harness::rendererOn(server_.displayName(), softpipe).find("softpipe"),
              std::string::npos);

    program_ = harness::startProgram({THREEPOINTS_BINARY, {}, server_.displayName(), softpipe});
    window_ = x_.waitForWindow(harness::kWindowTitle, kBudget);
    EXPECT_TRUE(showsPicture(640, 480));
    x_.resize(window_, 1280, 960);
    EXPECT_TRUE(showsPicture(1280, 960));
    EXPECT_EQ(program_->standardError(), "");
}

} // namespace
