#ifndef THREEPOINTS_EXPECTED_WINDOW_H
#define THREEPOINTS_EXPECTED_WINDOW_H

#include <string>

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

} // namespace threepoints

#endif
