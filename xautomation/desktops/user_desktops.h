#ifndef THREEPOINTS_XAUTOMATION_USER_DESKTOPS_H
#define THREEPOINTS_XAUTOMATION_USER_DESKTOPS_H

// The window managers of the desktops that most people use, started headless
// for the tests: GNOME's mutter and KDE's KWin, each on X11 and as a Wayland
// compositor with XWayland, Xfce's xfwm4, and sway. GNOME Shell runs inside
// mutter and Plasma's shell beside KWin; what places, frames and closes a
// window there is mutter's and KWin's.

#include "xautomation/desktops/desktops.h"

#include <filesystem>
#include <memory>
#include <string>
#include <vector>

namespace xautomation {

// A desktop's session, as a login gives it: a home and a runtime directory
// (XDG_RUNTIME_DIR, mode 0700) of its own and, where the desktop wants one, a
// session bus of its own. Every process that the desktop and its bus started
// ends with the session. Waited for by what the desktop does: it manages a
// probe window (waitUntilManaging).
class DesktopSession : public BackgroundService {
  public:
    ~DesktopSession();
    DesktopSession(const DesktopSession &) = delete;
    DesktopSession &operator=(const DesktopSession &) = delete;

    // The X display that the desktop's windows are on, for DISPLAY or -display.
    const std::string &displayName() const { return displayName_; }
    // What the desktop has written, and its bus where it has one (log() is
    // the desktop's alone).
    std::string sessionLog() const;

  protected:
    enum class Bus { None, Session };
    // Throws std::runtime_error when the bus does not start within the budget.
    DesktopSession(const std::string &name, Bus bus, milliseconds budget);

    // The session's environment, for the desktop's process.
    std::vector<std::string> environment() const;

    // For a Wayland compositor that runs a command once it serves XWayland
    // (mutter's "-- COMMAND", KWin's application, sway's exec): a shell
    // script for that command, which lets this user's X clients in and then
    // tells the X display that the compositor handed it (and sway's socket)
    // through a named pipe in the home. Its process stays until the session
    // ends, since a compositor may end with the command it ran.
    std::string reportingScript();
    // Waits until the script has told its display; fails, with the log, when
    // it does not by the deadline or the compositor ends first.
    void readReport(const std::string &name, Clock::time_point deadline);
    // Starts the window manager `argv` on the X display in the session's
    // environment, and waits until it manages a window; fails, with its log,
    // when it does not by the deadline.
    void startWindowManager(const std::string &name, std::vector<std::string> argv,
                            const std::string &display, Clock::time_point deadline);
    // Waits until the desktop manages a window; fails, with its log, when it
    // does not by the deadline.
    void waitUntilManaged(const std::string &name, Clock::time_point deadline);

    std::filesystem::path runtime_;
    std::string displayName_;
    std::string swaySocket_; // what the compositor's script found in SWAYSOCK

  private:
    std::unique_ptr<ChildProcess> bus_;
    std::string busAddress_;
    int report_ = -1; // the named pipe's reading end
};

// GNOME's window manager, mutter, managing an X server, as GNOME on Xorg runs
// it (`mutter --x11 --replace --sm-disable`).
class MutterOnX11 : public DesktopSession {
  public:
    MutterOnX11(const std::string &displayName, milliseconds budget);
};

// mutter as a headless Wayland compositor with XWayland, as GNOME runs today
// (`mutter --headless --wayland --virtual-monitor 1920x1200 -- COMMAND`).
class MutterWithXwayland : public DesktopSession {
  public:
    explicit MutterWithXwayland(milliseconds budget);
};

// KDE Plasma's window manager, KWin, managing an X server (`kwin_x11
// --replace`).
class KwinOnX11 : public DesktopSession {
  public:
    KwinOnX11(const std::string &displayName, milliseconds budget);
};

// KWin as a Wayland compositor on its virtual backend, with XWayland, as
// Plasma on Wayland runs it. The machine's kwin_wayland carries a file
// capability that a sandbox may refuse to run; a copy of its own, without
// it, runs then.
class KwinWithXwayland : public DesktopSession {
  public:
    explicit KwinWithXwayland(milliseconds budget);
};

// Xfce's window manager, xfwm4, managing an X server.
class Xfwm4 : public DesktopSession {
  public:
    Xfwm4(const std::string &displayName, milliseconds budget);
};

// sway, the tiling Wayland compositor, on wlroots' headless backend with
// XWayland and a one-output configuration of its own (1920x1200). sway
// refuses to run as root: as root, it runs as the unprivileged user nobody,
// with a home and runtime directory that are that user's, and lets root's X
// clients into its XWayland.
class Sway : public DesktopSession {
  public:
    explicit Sway(milliseconds budget);

    // Runs swaymsg with the given command on this sway; what it did.
    Completed message(const std::string &command, milliseconds budget);
};

} // namespace xautomation

#endif
