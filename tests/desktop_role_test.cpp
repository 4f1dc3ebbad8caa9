// The program on the desktops that most people use, each started headless by
// the test (scripts/test --desktops, after scripts/setup --desktops): GNOME's
// window manager mutter on X11 and as a Wayland compositor with XWayland,
// KDE's KWin on X11 and on Wayland, Xfce's xfwm4, and sway. Each is put to the
// table of checks in desktop_table.h, as the suite's own desktops are.
#include "desktop_table.h"

namespace {

using desktops::Each;
using desktops::OnDesktop;
using desktops::Placing;
using Kind = xautomation::Desktop::Kind;

// The frame goes where the program asks everywhere but in sway, which tiles:
// the one window fills its 1920x1200 output but for a 2-pixel border and
// its 23-pixel title bar, wherever and however large it asks to be. Each
// closes the window as a task bar does (_NET_CLOSE_WINDOW), and sway through
// its own kill.
const OnDesktop kDesktops[] = {
    {{"MutterX11"}, Kind::MutterX11}, {{"MutterWayland"}, Kind::MutterWayland},
    {{"KwinX11"}, Kind::KwinX11},     {{"KwinWayland"}, Kind::KwinWayland},
    {{"Xfwm4"}, Kind::Xfwm4},         {{"Sway"}, Kind::Sway, nullptr, 2, 25, 1916, 1173},
};
INSTANTIATE_TEST_SUITE_P(Desktop, Each, ::testing::ValuesIn(kDesktops), cases::RowName());
// Each of them says where it puts the window.
INSTANTIATE_TEST_SUITE_P(Desktop, Placing, ::testing::ValuesIn(kDesktops), cases::RowName());

} // namespace
