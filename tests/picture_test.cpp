// The pixels of the window: the exact picture at the first size, stretched
// over the window after resizes of every shape and after a storm of them,
// painted afresh at each size and after being covered and uncovered, and
// painted only when something asks for it.
#include "cases.h"
#include "program_fixture.h"
#include "xautomation/system/proc.h"

#include <random>

namespace {

class Picture : public ProgramTest {};

TEST_F(Picture, IsExactAtTheFirstSize)
{
    start();
    EXPECT_TRUE(showsPicture(640, 480));
}

struct WindowSize : cases::Row {
    int width;
    int height;
};

class AfterAResize : public ProgramTest, public ::testing::WithParamInterface<WindowSize> {};

TEST_P(AfterAResize, IsStretchedOverTheWindow)
{
    start();
    ASSERT_TRUE(showsPicture(640, 480));
    x_.resize(window_, GetParam().width, GetParam().height);
    EXPECT_TRUE(showsPicture(GetParam().width, GetParam().height));
}

// Larger and smaller, odd, lopsided and tiny. Sizes whose stretched centres
// fall exactly on half a pixel (widths of 16 mod 32, heights of 24 mod 48) are
// left out: there the rounding is down to the rasteriser's arithmetic.
INSTANTIATE_TEST_SUITE_P(
    Picture, AfterAResize,
    ::testing::Values(WindowSize{{"Double"}, 1280, 960}, WindowSize{{"Half"}, 320, 240},
                      WindowSize{{"OneWiderOneLower"}, 641, 479},
                      WindowSize{{"TallerThanWide"}, 333, 777}, WindowSize{{"Wide"}, 1000, 200},
                      WindowSize{{"Tall"}, 97, 1100}, WindowSize{{"Tiny"}, 7, 5},
                      WindowSize{{"OnePixel"}, 1, 1}),
    cases::RowName());

TEST_F(Picture, CarriesNothingOverFromOneSizeToTheNext)
{
    start();
    ASSERT_TRUE(showsPicture(640, 480));
    for (const auto &[width, height] :
         {std::pair{1280, 960}, std::pair{200, 150}, std::pair{900, 700}, std::pair{640, 480}}) {
        x_.resize(window_, width, height);
        ASSERT_TRUE(showsPicture(width, height));
    }
}

TEST_F(Picture, IsExactAfterAStormOfResizesAndTheProgramDoesNotGrow)
{
    start();
    ASSERT_TRUE(showsPicture(640, 480));
    // The largest size first, so that what the driver keeps for it is already
    // counted before the storm.
    constexpr int kLargestWidth = 1900, kLargestHeight = 1380;
    x_.resize(window_, kLargestWidth, kLargestHeight);
    ASSERT_TRUE(showsPicture(kLargestWidth, kLargestHeight));
    const long long before = xautomation::readCounters(program_->pid()).residentKiB;
    ASSERT_GT(before, 0);

    // A fixed seed, so that a failure can be replayed.
    std::mt19937 random(20261222); // NOLINT(cert-msc32-c,cert-msc51-cpp)
    std::uniform_int_distribution<int> width(1, kLargestWidth), height(1, kLargestHeight),
        tiny(1, 4);
    for (int i = 0; i < 500; ++i) {
        const bool small = i % 10 == 0;
        x_.resize(window_, small ? tiny(random) : width(random),
                  small ? tiny(random) : height(random));
    }
    x_.resize(window_, 777, 555);
    ASSERT_TRUE(showsPicture(777, 555));

    const long long after = xautomation::readCounters(program_->pid()).residentKiB;
    // One more window-sized buffer at the largest size is 10 MiB; a leak per
    // resize would be hundreds of times that.
    EXPECT_LT(after - before, 16 * 1024) << before << " KiB before, " << after << " KiB after";

    // Closing makes the program exit, which is where a sanitizer build looks
    // for leaks, small ones included.
    EXPECT_TRUE(closesCleanly(x_, window_, *program_));
}

struct Cover : cases::Row {
    int x, y, width, height; // within the program's window, from its top-left
};

class AfterBeingCovered : public ProgramTest, public ::testing::WithParamInterface<Cover> {};

TEST_P(AfterBeingCovered, IsPaintedAgain)
{
    start();
    ASSERT_TRUE(showsPicture(640, 480));
    const Cover cover = GetParam();
    const auto place = x_.geometry(window_);
    ASSERT_TRUE(place);
    const xautomation::Rgb blue{0, 0, 255};
    const xautomation::WindowId covering =
        x_.createCover(place->x + cover.x, place->y + cover.y, cover.width, cover.height, blue);

    // The cover really hides the picture before it goes away.
    const auto hidden =
        x_.capture(x_.root(), place->x + cover.x, place->y + cover.y, cover.width, cover.height);
    ASSERT_TRUE(hidden);
    ASSERT_EQ(*hidden, xautomation::Image(cover.width, cover.height, blue));

    x_.destroy(covering);
    EXPECT_TRUE(showsPicture(640, 480));
}

INSTANTIATE_TEST_SUITE_P(Picture, AfterBeingCovered,
                         ::testing::Values(Cover{{"Whole"}, -10, -10, 660, 500},
                                           Cover{{"OverThePoints"}, 60, 280, 150, 160}),
                         cases::RowName());

// Once shown, the picture stays as it is until something asks for a new one:
// no paint while nothing happens, at the first size and after a resize.
TEST_F(Picture, IsPaintedOnlyWhenAsked)
{
    start();
    EXPECT_TRUE(staysStill());
    x_.resize(window_, 800, 600);
    ASSERT_TRUE(showsPicture(800, 600));
    EXPECT_TRUE(staysStill());
}

} // namespace
