#ifndef THREEPOINTS_XAUTOMATION_DESKTOPS_WAYLAND_COMPOSITORS_H
#define THREEPOINTS_XAUTOMATION_DESKTOPS_WAYLAND_COMPOSITORS_H

// Wayland compositors, headless, each serving an X display of its own
// through XWayland; made through startDesktop (desktop.h).

#include "desktop.h"

#include <string>

namespace xautomation {

// weston, the reference compositor, on its headless backend.
class WestonWithXwayland : public Desktop {
  public:
    explicit WestonWithXwayland(milliseconds budget);
};

// mutter as a headless Wayland compositor, as GNOME runs today (`mutter
// --headless --wayland --virtual-monitor 1920x1200 -- COMMAND`).
class MutterWithXwayland : public Desktop {
  public:
    explicit MutterWithXwayland(milliseconds budget);
};

// KWin on its virtual backend, as Plasma on Wayland runs it. The machine's
// kwin_wayland carries a file capability that a sandbox may refuse to run; a
// copy of its own, without it, runs then.
class KwinWithXwayland : public Desktop {
  public:
    explicit KwinWithXwayland(milliseconds budget);
};

// sway, the tiling compositor, on wlroots' headless backend with a
// one-output configuration of its own (1920x1200). sway refuses to run as
// root: as root, it runs as the unprivileged user nobody, with a home and
// runtime directory that are that user's, and lets root's X clients into its
// XWayland. Its windows are closed and resized through swaymsg, as its users
// do.
class Sway : public Desktop {
  public:
    explicit Sway(milliseconds budget);

    void close(XClient &x, WindowId window, milliseconds budget) override;
    // A tiled window takes its size from the layout; floating, from the
    // user, who gives the size of its frame (here none: that of the window).
    void resize(XClient &x, WindowId window, int width, int height, milliseconds budget) override;

  private:
    // Runs swaymsg with the command on the window; throws
    // std::runtime_error when it fails.
    void message(WindowId window, const std::string &command, milliseconds budget);

    std::string socket_; // what the compositor's script found in SWAYSOCK
};

} // namespace xautomation

#endif
