// The rule the other tests judge the window by, checked against the figures
// it must give.
#include "expected/expected_picture.h"
#include "xautomation/pictures/difference.h"

#include <gtest/gtest.h>

namespace {

using threepoints::PixelPosition;

void expectCentres(int width, int height, const std::array<PixelPosition, 3> &expected)
{
    const auto centres = threepoints::pointCentres(width, height);
    for (size_t i = 0; i < expected.size(); ++i) {
        EXPECT_EQ(centres[i].x, expected[i].x)
            << "point " << i + 1 << " at " << width << "x" << height;
        EXPECT_EQ(centres[i].y, expected[i].y)
            << "point " << i + 1 << " at " << width << "x" << height;
    }
}

TEST(ExpectedPicture, CentresAreTheWorldPointsAtTheFirstSize)
{
    expectCentres(640, 480, {{{100, 50}, {100, 130}, {150, 130}}});
}

TEST(ExpectedPicture, CentresStretchWithTheWindow)
{
    expectCentres(1280, 960, {{{200, 100}, {200, 260}, {300, 260}}});
    // 100 * 641 / 640 = 100.16 and 150 * 641 / 640 = 150.23 round down;
    // 50 * 479 / 480 = 49.9 and 130 * 479 / 480 = 129.73 round up.
    expectCentres(641, 479, {{{100, 50}, {100, 130}, {150, 130}}});
    expectCentres(1, 1, {{{0, 0}, {0, 0}, {0, 0}}});
}

TEST(ExpectedPicture, EachPointIsATenPixelGreenSquare)
{
    const auto picture = threepoints::expectedPicture(640, 480);
    int green = 0;
    for (int y = 0; y < 480; ++y)
        for (int x = 0; x < 640; ++x)
            green += picture.at(x, y) == threepoints::kGreen ? 1 : 0;
    EXPECT_EQ(green, 300);
    // The square around (100, 50) spans x 95..104 and y 45..54.
    EXPECT_EQ(picture.at(95, 45), threepoints::kGreen);
    EXPECT_EQ(picture.at(104, 54), threepoints::kGreen);
    EXPECT_EQ(picture.at(94, 50), threepoints::kRed);
    EXPECT_EQ(picture.at(105, 50), threepoints::kRed);
    EXPECT_EQ(picture.at(100, 44), threepoints::kRed);
    EXPECT_EQ(picture.at(100, 55), threepoints::kRed);
}

TEST(ExpectedPicture, SquaresAreClippedAtTheWindowEdge)
{
    const auto picture = threepoints::expectedPicture(1, 1);
    EXPECT_EQ(picture.at(0, 0), threepoints::kGreen);
}

TEST(ExpectedPicture, DifferencesAreDescribedFromTheLowerLeft)
{
    const auto expected = threepoints::expectedPicture(640, 480);
    auto actual = expected;
    EXPECT_EQ(xautomation::describeDifference(actual, expected), "");
    actual.set(3, 2, xautomation::Rgb{0, 0, 255});
    EXPECT_EQ(xautomation::describeDifference(actual, expected),
              "1 pixel(s) differ, within x 3..3, y 2..2 (from the lower-left):\n"
              "  (3,2) is (0,0,255), expected (255,0,0)");
    EXPECT_EQ(xautomation::describeDifference(threepoints::expectedPicture(2, 2), expected),
              "the picture is 2x2, expected 640x480");
}

} // namespace
