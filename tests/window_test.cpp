// The window the program makes: one, titled "my first attemp", 640x480 at
// (100, 150), asked for as the user's, single-buffered RGBA.
#include "program_fixture.h"
#include "xautomation/pictures/difference.h"
#include "xautomation/windows/window_facts.h"
#include "xautomation/x/connection.h"

#include <algorithm>
#include <array>
#include <string>
#include <utility>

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

// The icons that the window carries at 16 and 32 pixels, as drawn on whole
// pixels: red, and each square pure green, `side` pixels wide, its corner
// (from the top left) where the window shows its points: top left, top right
// and bottom left.
struct IconSquares {
    const char *name = nullptr;
    int size = 0;
    int side = 0;
    std::array<std::pair<int, int>, 3> corners{};
};
constexpr IconSquares kIconSquares[] = {
    {"SixteenPixels", 16, 2, {{{4, 2}, {10, 2}, {4, 12}}}},
    {"ThirtyTwoPixels", 32, 3, {{{9, 5}, {20, 5}, {9, 24}}}},
};

// _NET_WM_ICON goes to the X server at every start, over ssh -X as well: the
// window carries small icons only, 16 KB at most on the wire (4 bytes a
// word), and at the sizes that task bars show the squares stay pure green.
TEST_F(Window, CarriesSmallIconsWithPureGreenSquares)
{
    start();
    xautomation::XConnection connection(server_.displayName());
    const auto property = connection.property(window_, "_NET_WM_ICON", "CARDINAL");
    ASSERT_TRUE(property && property->format == 32) << "no _NET_WM_ICON of 32-bit words";
    EXPECT_LE(property->items.size() * 4, 16U * 1024U)
        << "_NET_WM_ICON holds " << property->items.size() << " words";
    const auto icons = xautomation::identityOf(server_.displayName(), window_).icons;
    ASSERT_TRUE(icons) << "_NET_WM_ICON is malformed";
    for (const auto &row : kIconSquares) {
        const auto icon = std::find_if(icons->begin(), icons->end(),
                                       [&](const auto &one) { return one.width() == row.size; });
        ASSERT_NE(icon, icons->end()) << row.name << ": no icon " << row.size << " pixels wide";
        xautomation::Image expected(row.size, row.size, {255, 0, 0});
        for (const auto &[x, y] : row.corners)
            for (int down = y; down < y + row.side; ++down)
                std::fill_n(expected.row(down) + x, row.side, xautomation::Rgb{0, 255, 0});
        EXPECT_EQ(xautomation::describeDifference(*icon, expected), "") << row.name;
    }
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
