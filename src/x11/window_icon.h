#ifndef THREEPOINTS_X11_WINDOW_ICON_H
#define THREEPOINTS_X11_WINDOW_ICON_H

#include <cstddef>
#include <cstdint>

namespace threepoints {

// The window's icons as _NET_WM_ICON lays them out: for each, its width, its
// height, then its pixels row by row as 0xAARRGGBB. Made at build time from
// packaging/icons by icon_pixels.cpp.
extern const std::uint32_t kWindowIcon[];
extern const std::size_t kWindowIconLength;

} // namespace threepoints

#endif
