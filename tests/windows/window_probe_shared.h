#ifndef THREEPOINTS_TESTS_WINDOWS_WINDOW_PROBE_SHARED_H
#define THREEPOINTS_TESTS_WINDOWS_WINDOW_PROBE_SHARED_H

// What the window probe and its hook share: the names of the memory and the
// event that carry a window class's icon from the program's process to the
// probe, and how the icon is laid out there.
namespace probe {

inline constexpr const char *kIconMemoryName = "threepoints-window-probe-icon";
inline constexpr const char *kIconDrawnName = "threepoints-window-probe-icon-drawn";
inline constexpr int kLargestIcon = 256;

struct SharedIcon {
    int width = 0; // 0: the class has no icon
    int height = 0;
    unsigned char pixels[kLargestIcon * kLargestIcon * 4]; // BGRX, top row first
};

} // namespace probe

#endif
