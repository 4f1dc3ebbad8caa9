#include "program_fixture.h"

namespace {

TEST_F(ProgramTest, OneWindowTitledMyFirstAttemp)
{
    start();
    EXPECT_EQ(x_.title(window_), "my first attemp");
    EXPECT_EQ(x_.findWindows(harness::kWindowTitle).size(), 1U);
    EXPECT_EQ(x_.mappedTopLevelWindows(), std::vector<harness::WindowId>{window_});
}

TEST_F(ProgramTest, WindowIs640By480At100And150)
{
    start();
    const auto place = x_.geometry(window_);
    ASSERT_TRUE(place);
    EXPECT_EQ(place->parent, x_.root()); // a top-level window: no window manager here
    EXPECT_EQ(place->x, 100);
    EXPECT_EQ(place->y, 150);
    EXPECT_EQ(place->width, 640);
    EXPECT_EQ(place->height, 480);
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
