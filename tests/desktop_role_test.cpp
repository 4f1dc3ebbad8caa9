// The program on the desktops that most people use, each started headless by
// the test (scripts/test --desktops, after scripts/setup --desktops): GNOME's
// window manager mutter on X11 and as a Wayland compositor with XWayland,
// KDE's KWin on X11 and on Wayland, Xfce's xfwm4, and sway. Each is put to the
// table of checks in desktop_table.h, as the suite's own desktops are.
#include "desktop_table.h"

namespace {

using desktops::Close;
using desktops::Desktop;
using desktops::Each;
using desktops::Environment;
using desktops::Placing;

// The frame goes where the program asks everywhere but in sway, which tiles:
// the one window fills its 1920x1200 output but for a 2-pixel border and
// its 23-pixel title bar, wherever and however large it asks to be. sway
// takes no _NET_CLOSE_WINDOW (a task bar's close); its own kill closes the
// window as WM_DELETE_WINDOW does.
const Desktop kDesktops[] = {
    {{"MutterX11"}, Environment::MutterX11, Close::ByTheDesktop},
    {{"MutterWayland"}, Environment::MutterWayland, Close::ByTheDesktop},
    {{"KwinX11"}, Environment::KwinX11, Close::ByTheDesktop},
    {{"KwinWayland"}, Environment::KwinWayland, Close::ByTheDesktop},
    {{"Xfwm4"}, Environment::Xfwm4, Close::ByTheDesktop},
    {{"Sway"}, Environment::Sway, Close::BySwaymsg, 2, 25, 1916, 1173},
};
INSTANTIATE_TEST_SUITE_P(Desktop, Each, ::testing::ValuesIn(kDesktops), cases::RowName());
// Each of them says where it puts the window.
INSTANTIATE_TEST_SUITE_P(Desktop, Placing, ::testing::ValuesIn(kDesktops), cases::RowName());

} // namespace
