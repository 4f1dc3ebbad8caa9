// What differs between two pictures, in regions and in words, on small
// pictures made in the test: no X, no program.
#include "xautomation/pictures/difference.h"

#include <gtest/gtest.h>

namespace {

using xautomation::describeRegions;
using xautomation::DifferenceKind;
using xautomation::differingRegions;
using xautomation::Image;
using xautomation::Rgb;

constexpr Rgb kRed{255, 0, 0};
constexpr Rgb kGreen{0, 255, 0};
constexpr Rgb kBlue{0, 0, 255};
constexpr Rgb kOdd{1, 2, 3};

// Fills left..right x bottom..top (inclusive, from the lower-left corner).
void fill(Image &image, int left, int right, int bottom, int top, Rgb colour)
{
    for (int y = bottom; y <= top; ++y)
        for (int x = left; x <= right; ++x)
            image.set(x, y, colour);
}

// Red, 40x30, with a green square at 5..9 x 10..14.
Image expectedPicture()
{
    Image image(40, 30, kRed);
    fill(image, 5, 9, 10, 14, kGreen);
    return image;
}

TEST(DifferingRegions, NoneBetweenIdenticalPicturesOrPicturesOfOtherSizes)
{
    EXPECT_TRUE(differingRegions(expectedPicture(), expectedPicture()).empty());
    EXPECT_EQ(describeRegions(expectedPicture(), expectedPicture()), "");
    EXPECT_TRUE(differingRegions(Image(40, 31, kRed), expectedPicture()).empty());
}

TEST(DifferingRegions, AMissingSquareIsOneRegionOfTheBackground)
{
    const auto regions = differingRegions(Image(40, 30, kRed), expectedPicture());
    ASSERT_EQ(regions.size(), 1U);
    const auto &region = regions.front();
    EXPECT_EQ(region.kind, DifferenceKind::Missing);
    EXPECT_EQ(region.left, 5);
    EXPECT_EQ(region.right, 9);
    EXPECT_EQ(region.bottom, 10);
    EXPECT_EQ(region.top, 14);
    EXPECT_EQ(region.pixels, 25);
    EXPECT_TRUE(region.uniform);
    EXPECT_EQ(region.shown, kRed);
    EXPECT_EQ(region.expected, kGreen);
    EXPECT_EQ(describeRegions(Image(40, 30, kRed), expectedPicture()),
              "missing green at 5..9 \u00d7 10..14");
}

TEST(DifferingRegions, ASquareMovedIsWhereItIsMissingAndWhereItIsDrawnInstead)
{
    // Moved five to the right: where it is missing and where it is drawn
    // touch, yet stay two regions.
    Image actual(40, 30, kRed);
    fill(actual, 10, 14, 10, 14, kGreen);
    const auto regions = differingRegions(actual, expectedPicture());
    ASSERT_EQ(regions.size(), 2U);
    EXPECT_EQ(regions[0].kind, DifferenceKind::Missing);
    EXPECT_EQ(regions[0].pixels, 25);
    EXPECT_EQ(regions[1].kind, DifferenceKind::Extra);
    EXPECT_EQ(regions[1].pixels, 25);
    EXPECT_EQ(describeRegions(actual, expectedPicture()),
              "missing green at 5..9 \u00d7 10..14 and green where red was expected at 10..14 "
              "\u00d7 10..14");
}

TEST(DifferingRegions, PixelsThatTouchAtACornerAreOneRegion)
{
    Image expected(10, 10, kRed);
    Image actual = expected;
    actual.set(2, 2, kGreen);
    actual.set(3, 3, kGreen);
    actual.set(5, 5, kGreen); // apart: a region of its own
    const auto regions = differingRegions(actual, expected);
    ASSERT_EQ(regions.size(), 2U);
    EXPECT_EQ(regions[0].pixels, 2);
    EXPECT_EQ(regions[0].left, 2);
    EXPECT_EQ(regions[0].top, 3);
    EXPECT_EQ(regions[1].pixels, 1);
}

TEST(DifferingRegions, LargestFirst)
{
    Image expected(30, 10, kRed);
    Image actual = expected;
    fill(actual, 0, 0, 0, 0, kGreen);  // 1 pixel
    fill(actual, 10, 12, 0, 2, kBlue); // 9
    fill(actual, 20, 21, 0, 1, kBlue); // 4
    const auto regions = differingRegions(actual, expected);
    ASSERT_EQ(regions.size(), 3U);
    EXPECT_EQ(regions[0].pixels, 9);
    EXPECT_EQ(regions[1].pixels, 4);
    EXPECT_EQ(regions[2].pixels, 1);
    EXPECT_EQ(describeRegions(actual, expected),
              "blue where red was expected at 10..12 \u00d7 0..2, blue where red was expected at "
              "20..21 \u00d7 0..1 and green where red was expected at 0..0 \u00d7 0..0");
}

TEST(DifferingRegions, AColourThatIsNeitherBackgroundIsAnotherColourAndNamedByItsValues)
{
    Image actual = expectedPicture();
    fill(actual, 5, 9, 10, 14, kOdd);
    const auto regions = differingRegions(actual, expectedPicture());
    ASSERT_EQ(regions.size(), 1U);
    EXPECT_EQ(regions[0].kind, DifferenceKind::OtherColour);
    EXPECT_EQ(describeRegions(actual, expectedPicture()),
              "RGB" + kOdd.describe() + " where green was expected at 5..9 \u00d7 10..14");
}

TEST(DifferingRegions, ARegionOfMixedColoursSaysWhatMostOfItShows)
{
    Image actual(40, 30, kRed);
    fill(actual, 5, 9, 10, 14, kGreen);
    Image expected(40, 30, kRed);
    fill(expected, 5, 9, 10, 14, kBlue);
    actual.set(5, 10, kOdd); // one pixel of 25 other than the rest
    const auto regions = differingRegions(actual, expected);
    ASSERT_EQ(regions.size(), 1U);
    EXPECT_FALSE(regions[0].uniform);
    EXPECT_EQ(regions[0].shown, kGreen);
    EXPECT_EQ(regions[0].expected, kBlue);
    EXPECT_EQ(describeRegions(actual, expected),
              "mostly green where blue was expected at 5..9 \u00d7 10..14");
}

TEST(DescribeRegions, ListsAsManyAsAskedThenHowManyMore)
{
    Image expected(20, 3, kRed);
    Image actual = expected;
    for (int x = 0; x < 20; x += 4) // five single pixels, apart
        actual.set(x, 1, kGreen);
    EXPECT_EQ(describeRegions(actual, expected, 2),
              "green where red was expected at 0..0 \u00d7 1..1, green where red was expected at "
              "4..4 \u00d7 1..1 and 3 more region(s)");
    EXPECT_EQ(describeRegions(actual, expected, 0), "5 more region(s)");
    EXPECT_EQ(differingRegions(actual, expected).size(), 5U);
}

} // namespace
