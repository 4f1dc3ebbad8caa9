#ifndef THREEPOINTS_X11_WINDOW_ICON_H
#define THREEPOINTS_X11_WINDOW_ICON_H

#include <array>
#include <cstdint>
#include <vector>

namespace threepoints {

// The sizes the window carries in _NET_WM_ICON, drawn at start-up: the small
// ones that title bars and task bars show. Desktops take the larger ones from
// the icon theme (packaging/icons), by the desktop entry's StartupWMClass.
inline constexpr std::array<int, 3> kWindowIconSizes{16, 32, 48};

// The program's icon at `size` pixels a side, row by row from the top, each
// pixel as 0xRRGGBB: the window's picture around its three points, red with
// three green squares. At 128 pixels it is the window's pixels one to one;
// at other sizes each square is drawn on whole pixels, 2 pixels at least,
// rather than scaled, so that it stays pure green.
std::vector<std::uint32_t> iconPixels(int size);

} // namespace threepoints

#endif
