#include "expected_window.h"

namespace threepoints {

std::string placementDifference(int outerX, int outerY, int width, int height)
{
    if (outerX == kWindowX && outerY == kWindowY && width == kWindowWidth &&
        height == kWindowHeight)
        return {};
    return "the window is " + std::to_string(width) + "x" + std::to_string(height) + " at (" +
           std::to_string(outerX) + ", " + std::to_string(outerY) + "), expected " +
           std::to_string(kWindowWidth) + "x" + std::to_string(kWindowHeight) + " at (" +
           std::to_string(kWindowX) + ", " + std::to_string(kWindowY) + ")";
}

} // namespace threepoints
