// The Windows program's picture under Wine, from the X side: exact at the
// first size and after a resize, and still once painted.
#include "cases.h"
#include "expected/expected_picture.h"
#include "program_fixture.h"
#include "windows_fixture.h"

#include <gtest/gtest.h>

namespace {

struct WindowSize : cases::Row {
    int width;
    int height;
};

class WindowsPicture : public WindowsProgram, public ::testing::WithParamInterface<WindowSize> {};

// The exact picture, and then no paint while nothing asks for one.
TEST_P(WindowsPicture, IsExactAndStaysStill)
{
    start();
    ASSERT_TRUE(showsPicture(x_, window_, threepoints::kWindowWidth, threepoints::kWindowHeight));
    EXPECT_TRUE(staysStill(x_, window_));
    const int width = GetParam().width, height = GetParam().height;
    if (width == threepoints::kWindowWidth && height == threepoints::kWindowHeight)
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
