#include "program_fixture.h"

namespace {

TEST_F(ProgramTest, SilentFromStartToCloseAndEndsWithStatusZero)
{
    start();
    ASSERT_TRUE(showsPicture(640, 480));
    x_.resize(window_, 1280, 960);
    ASSERT_TRUE(showsPicture(1280, 960));
    const auto cover = x_.createCover(0, 0, 1600, 1200, harness::Rgb{0, 0, 255});
    x_.destroy(cover);
    ASSERT_TRUE(showsPicture(1280, 960));
    ASSERT_TRUE(program_->running());

    x_.requestClose(window_);
    const auto status = program_->waitForExit(kBudget);
    ASSERT_TRUE(status) << "still running after the window was closed";
    EXPECT_TRUE(status->exitedWith(0)) << status->describe();
    EXPECT_EQ(program_->standardOutput(), "");
    EXPECT_EQ(program_->standardError(), "");
    EXPECT_EQ(x_.findWindows(harness::kWindowTitle), std::vector<harness::WindowId>{});
}

} // namespace
