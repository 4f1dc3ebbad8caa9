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

namespace {

std::string point(int x, int y)
{
    return "(" + std::to_string(x) + ", " + std::to_string(y) + ")";
}

} // namespace

std::string sizeDifference(int width, int height)
{
    if (width == kWindowWidth && height == kWindowHeight)
        return {};
    return "its size is " + std::to_string(width) + "x" + std::to_string(height) + ", not " +
           std::to_string(kWindowWidth) + "x" + std::to_string(kWindowHeight);
}

std::string titleDifference(const std::optional<std::string> &title)
{
    if (title == kWindowTitle)
        return {};
    const std::string expected = std::string("\"") + kWindowTitle + "\"";
    if (!title)
        return "it has no title, not " + expected;
    return "its title is \"" + *title + "\", not " + expected;
}

std::string placeDifference(const std::optional<std::pair<int, int>> &asked)
{
    const std::string expected = point(kWindowX, kWindowY);
    if (!asked)
        return "it asks for no place, leaving it to the window manager, instead of " + expected;
    if (asked->first == kWindowX && asked->second == kWindowY)
        return {};
    return "it is at " + point(asked->first, asked->second) + ", not " + expected;
}

} // namespace threepoints
