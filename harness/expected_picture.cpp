#include "expected_picture.h"

#include <algorithm>

namespace harness {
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

std::string describeDifference(const Image &actual, const Image &expected)
{
    if (actual.width() != expected.width() || actual.height() != expected.height())
        return "the picture is " + std::to_string(actual.width()) + "x" +
               std::to_string(actual.height()) + ", expected " + std::to_string(expected.width()) +
               "x" + std::to_string(expected.height());

    constexpr int kListed = 5;
    int differing = 0;
    int left = actual.width(), right = -1, bottom = actual.height(), top = -1;
    std::string examples;
    for (int y = 0; y < actual.height(); ++y) {
        for (int x = 0; x < actual.width(); ++x) {
            if (actual.at(x, y) == expected.at(x, y))
                continue;
            if (++differing <= kListed)
                examples += "\n  (" + std::to_string(x) + "," + std::to_string(y) + ") is " +
                            actual.at(x, y).describe() + ", expected " +
                            expected.at(x, y).describe();
            left = std::min(left, x);
            right = std::max(right, x);
            bottom = std::min(bottom, y);
            top = std::max(top, y);
        }
    }
    if (differing == 0)
        return {};
    return std::to_string(differing) + " pixel(s) differ, within x " + std::to_string(left) + ".." +
           std::to_string(right) + ", y " + std::to_string(bottom) + ".." + std::to_string(top) +
           " (from the lower-left):" + examples;
}

} // namespace harness
