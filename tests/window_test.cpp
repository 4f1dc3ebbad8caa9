// The window the program makes: one, titled "my first attemp", 640x480 at
// (100, 150), asked for as the user's, single-buffered RGBA.
#include "program_fixture.h"

namespace {

class Window : public ProgramTest {};

// The window is found as the one that the program's process made, not by its
// title, so that the title is what is checked.
TEST_F(Window, IsTheOnlyOneAndIsTitledMyFirstAttemp)
{
    x_.watchForNewWindows();
    start();
    EXPECT_EQ(x_.newWindows(), std::vector{window_}) << "one window, and no other";
    EXPECT_EQ(x_.mappedTopLevelWindows(), std::vector{window_});
    EXPECT_EQ(x_.title(window_), "my first attemp");
    EXPECT_TRUE(isPicture(firstPicture_, 640, 480));
}

// What desktops match the window to the desktop entry and its icon by: GLUT
// sets none of it, the program's X glue does.
TEST_F(Window, CarriesItsClassProcessUtf8TitleAndIcons)
{
    start();
    EXPECT_TRUE(carriesItsIdentity(server_.displayName(), window_, *program_));
}

TEST_F(Window, Is640By480At100And150)
{
    start();
    const auto place = x_.geometry(window_);
    ASSERT_TRUE(place);
    EXPECT_EQ(place->parent, x_.root()); // a top-level window: no window manager here
    EXPECT_EQ(threepoints::placementDifference(place->x, place->y, place->width, place->height),
              "");
}

// A window manager places and sizes a window as asked only when the request
// is marked as the user's own.
TEST_F(Window, AsksForItsPositionAndSizeAsTheUsers)
{
    start();
    const auto hints = x_.sizeHints(window_);
    ASSERT_TRUE(hints);
    EXPECT_TRUE(hints->userPosition);
    EXPECT_TRUE(hints->userSize);
}

TEST_F(Window, HasASingleBufferedRgbaVisual)
{
    start();
    const auto visual = x_.glxVisual(window_);
    ASSERT_TRUE(visual) << "the window's visual has no OpenGL support";
    EXPECT_TRUE(visual->rgba);
    EXPECT_FALSE(visual->doubleBuffered);
    EXPECT_EQ(visual->colourBits, 24);
}

} // namespace
