#ifndef THREEPOINTS_EXPECTED_WINDOW_H
#define THREEPOINTS_EXPECTED_WINDOW_H

#include <optional>
#include <string>
#include <utility>

namespace threepoints {

// What the program asks for: its window's title, the size of its drawing
// area, and where its top-left corner goes on the screen (the frame's, where
// a window manager puts one around it), from the screen's top-left corner.
inline constexpr const char *kWindowTitle = "my first attemp";
inline constexpr int kWindowWidth = 640;
inline constexpr int kWindowHeight = 480;
inline constexpr int kWindowX = 100;
inline constexpr int kWindowY = 150;

// Empty when a window's drawing area is kWindowWidth by kWindowHeight and its
// outer top-left corner is at (kWindowX, kWindowY); else what differs.
std::string placementDifference(int outerX, int outerY, int width, int height);

// One side of the window each, as a phrase that says how it differs, or empty
// when it is as the program's own: "its size is 300x300, not 640x480".
std::string sizeDifference(int width, int height);
// Nothing for a window without a title.
std::string titleDifference(const std::optional<std::string> &title);
// Where the window asked to be (its outer top-left corner), or nothing when
// it asked for no place and so left it to the window manager.
std::string placeDifference(const std::optional<std::pair<int, int>> &asked);

} // namespace threepoints

#endif
