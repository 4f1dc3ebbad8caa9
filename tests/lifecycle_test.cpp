// One run from start to close as a user lives it: the picture, a resize, an
// uncovering, and silence with status 0 when the window is closed.
#include "program_fixture.h"

namespace {

TEST_F(ProgramTest, SilentFromStartToCloseAndEndsWithStatusZero)
{
    start();
    ASSERT_TRUE(showsPicture(640, 480));
    x_.resize(window_, 1280, 960);
    ASSERT_TRUE(showsPicture(1280, 960));
    const auto cover = x_.createCover(0, 0, 1600, 1200, xautomation::Rgb{0, 0, 255});
    x_.destroy(cover);
    ASSERT_TRUE(showsPicture(1280, 960));
    ASSERT_TRUE(program_->running());

    ASSERT_TRUE(closesCleanly(x_, window_, *program_));
    EXPECT_EQ(x_.findWindows(threepoints::kWindowTitle), std::vector<xautomation::WindowId>{});
}

} // namespace
