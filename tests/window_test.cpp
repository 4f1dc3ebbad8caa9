#include "program_fixture.h"

namespace {

// The window is found as the one that the program creates, not by its title,
// so that the title is what is checked.
TEST_F(ProgramTest, OneWindowTitledMyFirstAttemp)
{
    x_.watchForNewWindows();
    program_ = launch({}, server_.displayName());
    std::vector<harness::WindowId> created;
    ASSERT_TRUE(harness::pollUntil(
        [&] {
            created = x_.newWindows();
            return !created.empty() && x_.mappedTopLevelWindows() == created;
        },
        kBudget))
        << created.size() << " window(s) created, none mapped";
    ASSERT_TRUE(::showsPicture(x_, created.front(), 640, 480));
    EXPECT_EQ(x_.newWindows(), created) << "one window, and no other since";
    EXPECT_EQ(x_.title(created.front()), "my first attemp");
}

TEST_F(ProgramTest, WindowIs640By480At100And150)
{
    start();
    const auto place = x_.geometry(window_);
    ASSERT_TRUE(place);
    EXPECT_EQ(place->parent, x_.root()); // a top-level window: no window manager here
    EXPECT_EQ(harness::placementDifference(place->x, place->y, place->width, place->height), "");
}

// A window manager places and sizes a window as asked only when the request
// is marked as the user's own.
TEST_F(ProgramTest, PositionAndSizeAreAskedForAsTheUsers)
{
    start();
    const auto hints = x_.sizeHints(window_);
    ASSERT_TRUE(hints);
    EXPECT_TRUE(hints->userPosition);
    EXPECT_TRUE(hints->userSize);
}

TEST_F(ProgramTest, VisualIsSingleBufferedRgba)
{
    start();
    const auto visual = x_.glxVisual(window_);
    ASSERT_TRUE(visual) << "the window's visual has no OpenGL support";
    EXPECT_TRUE(visual->rgba);
    EXPECT_FALSE(visual->doubleBuffered);
    EXPECT_EQ(visual->colourBits, 24);
}

} // namespace
