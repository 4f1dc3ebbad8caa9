// The Windows program's picture under Wine, from the X side: exact at the
// first size and after a resize, and still once painted.
#include "cases.h"
#include "expected/expected_picture.h"
#include "program_fixture.h"
#include "windows_fixture.h"
#include "xautomation/desktops/desktop.h"

#include <gtest/gtest.h>

#include <memory>

namespace {

struct WindowSize : cases::Row {
    int width;
    int height;
};

class WindowsPicture : public WindowsProgram, public ::testing::WithParamInterface<WindowSize> {};

// The exact picture, and then no paint while nothing asks for one. The window
// is resized as a user resizes it, through a window manager: Wine 10 takes no
// resize of its window from the X side without one (Windows goes on reporting
// the old size, and the picture stays at it), where Wine 8 took it.
TEST_P(WindowsPicture, IsExactAndStaysStill)
{
    const int width = GetParam().width, height = GetParam().height;
    const bool resized = width != threepoints::kWindowWidth || height != threepoints::kWindowHeight;
    std::unique_ptr<xautomation::Desktop> openbox;
    if (resized)
        openbox = xautomation::startDesktop(xautomation::Desktop::Kind::Openbox, kBudget,
                                            {server_.displayName()});
    start();
    ASSERT_TRUE(showsPicture(x_, window_, threepoints::kWindowWidth, threepoints::kWindowHeight));
    EXPECT_TRUE(staysStill(x_, window_));
    if (!resized)
        return;
    x_.resize(window_, width, height);
    ASSERT_TRUE(showsPicture(x_, window_, width, height));
    EXPECT_TRUE(staysStill(x_, window_));
}

INSTANTIATE_TEST_SUITE_P(Sizes, WindowsPicture,
                         ::testing::Values(WindowSize{{"FirstSize"}, 640, 480},
                                           WindowSize{{"Double"}, 1280, 960}),
                         cases::RowName());

} // namespace
