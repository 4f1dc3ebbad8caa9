#ifndef THREEPOINTS_EXPECTED_PICTURE_H
#define THREEPOINTS_EXPECTED_PICTURE_H

#include "xautomation/pictures/image.h"

#include <array>
#include <string>

namespace threepoints {

// The program's colours: its background and its points.
inline constexpr xautomation::Rgb kRed{255, 0, 0};
inline constexpr xautomation::Rgb kGreen{0, 255, 0};

struct PixelPosition {
    int x = 0;
    int y = 0;
};

// Where the three points of the picture are centred in a window of the given
// size, in pixels from the lower-left corner. The world is 640 by 480 and is
// stretched over the window, so world point (px, py) is centred at
// (floor(px * W / 640 + 1/2), floor(py * H / 480 + 1/2)).
std::array<PixelPosition, 3> pointCentres(int width, int height);

// What the window must show at the given size: red everywhere but for three
// green 10 by 10 squares covering x in [cx - 5, cx + 4] and y in [cy - 5, cy + 4]
// around each centre.
xautomation::Image expectedPicture(int width, int height);

// Empty when `shown` is exactly the picture at width x height; else what
// differs, in words (xautomation::describeDifference).
std::string pictureDifference(const xautomation::Image &shown, int width, int height);

} // namespace threepoints

#endif
