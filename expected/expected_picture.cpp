#include "expected_picture.h"

#include "xautomation/pictures/difference.h"

#include <algorithm>

using xautomation::Image;

namespace threepoints {
namespace {

constexpr int kWorldWidth = 640;
constexpr int kWorldHeight = 480;
constexpr int kPointSize = 10;
constexpr std::array<PixelPosition, 3> kWorldPoints{{{100, 50}, {100, 130}, {150, 130}}};

// floor(value * size / world + 1/2) in exact integer arithmetic.
int stretch(int value, int size, int world)
{
    return (2 * value * size + world) / (2 * world);
}

} // namespace

std::array<PixelPosition, 3> pointCentres(int width, int height)
{
    std::array<PixelPosition, 3> centres;
    std::transform(kWorldPoints.begin(), kWorldPoints.end(), centres.begin(), [&](PixelPosition p) {
        return PixelPosition{stretch(p.x, width, kWorldWidth), stretch(p.y, height, kWorldHeight)};
    });
    return centres;
}

Image expectedPicture(int width, int height)
{
    Image picture(width, height, kRed);
    for (const auto centre : pointCentres(width, height)) {
        for (int y = centre.y - kPointSize / 2; y < centre.y + kPointSize / 2; ++y)
            for (int x = centre.x - kPointSize / 2; x < centre.x + kPointSize / 2; ++x)
                if (x >= 0 && x < width && y >= 0 && y < height)
                    picture.set(x, y, kGreen);
    }
    return picture;
}

std::string pictureDifference(const Image &shown, int width, int height)
{
    return xautomation::describeDifference(shown, expectedPicture(width, height));
}

} // namespace threepoints
