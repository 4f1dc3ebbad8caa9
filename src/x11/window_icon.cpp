#include "src/x11/window_icon.h"

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <utility>

namespace threepoints {

namespace {

constexpr std::uint32_t kRed = 0xff0000;
constexpr std::uint32_t kGreen = 0x00ff00;

// At 128 pixels, the side of the window's 128-pixel square centred on the
// points, each square is 10 pixels wide, and the top-left one's corner is
// 34 pixels from the left and 19 from the top. The picture is symmetric
// about the icon's centre, so the other two squares follow from it.
constexpr double kFullSize = 128.0;
constexpr int kSide = 10;
constexpr int kLeft = 34;
constexpr int kTop = 19;

int scaled(int length, int size)
{
    return static_cast<int>(std::lround(length * size / kFullSize));
}

} // namespace

std::vector<std::uint32_t> iconPixels(int size)
{
    std::vector<std::uint32_t> pixels(static_cast<std::size_t>(size) * size, kRed);
    const int side = std::max(2, scaled(kSide, size));
    const int left = scaled(kLeft, size), right = size - left - side;
    const int top = scaled(kTop, size), bottom = size - top - side;
    // Top left and right: the points at (100, 130) and (150, 130); bottom
    // left: the point at (100, 50).
    for (const auto &[x, y] : {std::pair{left, top}, {right, top}, {left, bottom}})
        for (int row = y; row < y + side; ++row)
            std::fill_n(pixels.begin() + static_cast<std::ptrdiff_t>(row) * size + x, side, kGreen);
    return pixels;
}

} // namespace threepoints
