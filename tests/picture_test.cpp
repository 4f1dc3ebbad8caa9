// The pixels of the window: the exact picture at the first size, stretched
// over the window after resizes of every shape, painted afresh at each size
// and after being covered and uncovered.
#include "cases.h"
#include "program_fixture.h"

namespace {

struct WindowSize : cases::Row {
    int width;
    int height;
};

TEST_F(ProgramTest, PictureIsExactAtTheFirstSize)
{
    start();
    EXPECT_TRUE(showsPicture(640, 480));
}

class PictureAfterResize : public ProgramTest, public ::testing::WithParamInterface<WindowSize> {};

TEST_P(PictureAfterResize, IsStretchedOverTheWindow)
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
    Sizes, PictureAfterResize,
    ::testing::Values(WindowSize{{"Double"}, 1280, 960}, WindowSize{{"Half"}, 320, 240},
                      WindowSize{{"OneWiderOneLower"}, 641, 479},
                      WindowSize{{"TallerThanWide"}, 333, 777}, WindowSize{{"Wide"}, 1000, 200},
                      WindowSize{{"Tall"}, 97, 1100}, WindowSize{{"Tiny"}, 7, 5},
                      WindowSize{{"OnePixel"}, 1, 1}),
    cases::RowName());

TEST_F(ProgramTest, NothingCarriesOverFromOneSizeToTheNext)
{
    start();
    ASSERT_TRUE(showsPicture(640, 480));
    for (const auto &[width, height] :
         {std::pair{1280, 960}, std::pair{200, 150}, std::pair{900, 700}, std::pair{640, 480}}) {
        x_.resize(window_, width, height);
        ASSERT_TRUE(showsPicture(width, height));
    }
}

struct Cover : cases::Row {
    int x, y, width, height; // within the program's window, from its top-left
};

class PictureAfterCover : public ProgramTest, public ::testing::WithParamInterface<Cover> {};

TEST_P(PictureAfterCover, IsPaintedAgain)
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

INSTANTIATE_TEST_SUITE_P(Covers, PictureAfterCover,
                         ::testing::Values(Cover{{"Whole"}, -10, -10, 660, 500},
                                           Cover{{"OverThePoints"}, 60, 280, 150, 160}),
                         cases::RowName());

} // namespace
