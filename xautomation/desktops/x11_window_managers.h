#ifndef THREEPOINTS_XAUTOMATION_DESKTOPS_X11_WINDOW_MANAGERS_H
#define THREEPOINTS_XAUTOMATION_DESKTOPS_X11_WINDOW_MANAGERS_H

// The window managers of X11 desktops, each managing a given X server; made
// through startDesktop (desktop.h).

#include "desktop.h"

#include <string>

namespace xautomation {

// openbox, as on a traditional desktop: it puts every window into a frame of
// its own with a title bar. With cold font caches, it reads the machine's
// fonts and settings with a cache directory of its own that starts empty.
class Openbox : public Desktop {
  public:
    Openbox(const std::string &displayName, milliseconds budget, bool coldFontCaches);
};

// GNOME's window manager, mutter, as GNOME on Xorg runs it (`mutter --x11
// --replace --sm-disable`). GNOME Shell runs inside mutter; what places,
// frames and closes a window there is mutter's.
class MutterOnX11 : public Desktop {
  public:
    MutterOnX11(const std::string &displayName, milliseconds budget);
};

// KDE Plasma's window manager, KWin (`kwin_x11 --replace`).
class KwinOnX11 : public Desktop {
  public:
    KwinOnX11(const std::string &displayName, milliseconds budget);
};

// Xfce's window manager, xfwm4.
class Xfwm4 : public Desktop {
  public:
    Xfwm4(const std::string &displayName, milliseconds budget);
};

} // namespace xautomation

#endif
