#ifndef THREEPOINTS_XAUTOMATION_DESKTOPS_DESKTOP_H
#define THREEPOINTS_XAUTOMATION_DESKTOPS_DESKTOP_H

// The desktops that the tests start beside the program, one interface
// whatever starts them: openbox, GNOME's mutter, KDE's KWin and Xfce's xfwm4
// managing an X server, and weston, mutter, KWin and sway as Wayland
// compositors with XWayland. Each is waited for until it manages a window,
// and ends, with everything it started, when it goes.

#include "xautomation/system/child_process.h"
#include "xautomation/system/deadline.h"
#include "xautomation/windows/x_client.h"

#include <filesystem>
#include <memory>
#include <string>
#include <vector>

namespace xautomation {

class LineReader;
class XvfbServer;

// A desktop started for a test, with a home and a runtime directory of its
// own and, where it wants one, a session bus of its own, as a login gives
// them. It is waited for by what it does: it manages a probe window
// (waitUntilManaging). Every process that it and its bus started ends with
// it, and then the X server it manages, where it started one.
class Desktop {
  public:
    enum class Kind {
        None,          // an X server that no window manager manages
        Openbox,       // openbox, which frames every window with a title bar
        MutterX11,     // GNOME's window manager on X11
        KwinX11,       // KDE Plasma's, on X11
        Xfwm4,         // Xfce's
        Weston,        // weston, headless, with XWayland
        MutterWayland, // mutter as GNOME on Wayland runs it, with XWayland
        KwinWayland,   // KWin on its virtual Wayland backend, with XWayland
        Sway,          // sway, headless, with XWayland
    };

    struct Options {
        // The X server that a window manager of X11 manages; empty for a
        // private Xvfb of the desktop's own. A Wayland compositor serves an
        // X display of its own through XWayland and takes none.
        std::string display;
        // Font caches of its own that start empty, as on a fresh machine, so
        // that it builds them first (openbox's alone); else the machine's.
        bool coldFontCaches = false;
    };

    virtual ~Desktop();
    Desktop(const Desktop &) = delete;
    Desktop &operator=(const Desktop &) = delete;

    // The X display that the desktop's windows are on, for DISPLAY or
    // -display.
    const std::string &displayName() const { return displayName_; }
    // What the desktop, and its session bus where it has one, have written.
    std::string log() const;

    // Asks the desktop to close the window as its users do: through a close
    // button (WM_DELETE_WINDOW), a task bar (_NET_CLOSE_WINDOW) or sway's
    // kill. Does not wait for the window to go.
    virtual void close(XClient &x, WindowId window, milliseconds budget);
    // Resizes the window as a user of the desktop does and waits until it
    // has the size; throws std::runtime_error when it does not get it
    // within the budget.
    virtual void resize(XClient &x, WindowId window, int width, int height, milliseconds budget);

  protected:
    explicit Desktop(const std::string &name);

    // A session bus of the desktop's own (dbus-daemon), as a login starts
    // it; throws std::runtime_error when it does not start within the budget.
    void startBus(milliseconds budget);
    // The session's environment, for the desktop's process: its home, its
    // runtime directory and its bus, where it has one.
    std::vector<std::string> environment() const;

    void start(const ChildProcess::Options &options);
    // Starts the window manager `argv` on the X display in the session's
    // environment and `moreEnvironment`, and waits until it manages a window.
    void startWindowManager(const std::string &name, std::vector<std::string> argv,
                            const std::string &display, const Deadline &deadline,
                            const std::vector<std::string> &moreEnvironment = {});
    // Waits until the desktop manages a window on its display; fails, with
    // its log, when it does not by the deadline.
    void waitUntilManaged(const std::string &name, const Deadline &deadline);
    // For a Wayland compositor that runs a command once it serves XWayland
    // (mutter's "-- COMMAND", KWin's application, sway's exec): a shell
    // script for that command, which lets this user's X clients in and then
    // writes the X display that the compositor handed it (and sway's
    // socket) into a named pipe in the home. Its process stays until the
    // desktop ends, since a compositor may end with the command it ran.
    std::string reportingScript();
    // The script's line, once it has written it; fails, with the log, when
    // it does not by the deadline or the compositor ends first. Sets the
    // display, and returns what follows it (sway's socket).
    std::string readReport(const std::string &name, const Deadline &deadline);
    // Stops the desktop, cleans up and throws std::runtime_error with its log.
    [[noreturn]] void fail(const std::string &what);

    // A user's account, by name, or this process's user's; false when there
    // is none.
    static bool lookUpAccount(const char *name, std::string &userName, uid_t &uid, gid_t &gid);

    // The PATH that a desktop gets to start its own programs (Xwayland, say).
    static constexpr const char *kSystemPath = "PATH=/usr/local/bin:/usr/bin:/bin";

  private:
    friend std::unique_ptr<Desktop> startDesktop(Kind kind, milliseconds budget,
                                                 const Options &options);
    // The private server it manages, if any: first, so that it goes last.
    std::unique_ptr<XvfbServer> server_;

  protected:
    std::filesystem::path home_;
    std::filesystem::path runtime_; // XDG_RUNTIME_DIR, mode 0700 as Wayland insists
    std::string displayName_;
    std::unique_ptr<ChildProcess> process_;
    // Whether its users close a window through the window manager, as the
    // task bars of GNOME, Plasma and Xfce do, rather than its close button.
    bool closesThroughWindowManager_ = false;

  private:
    std::unique_ptr<ChildProcess> bus_;
    std::string busAddress_;
    std::unique_ptr<LineReader> report_; // the named pipe's reading end
};

// Starts a desktop of the kind and waits until it manages a window; throws
// std::runtime_error, with what it said, when it does not within the
// budget, and std::invalid_argument when a compositor is given a display.
std::unique_ptr<Desktop> startDesktop(Desktop::Kind kind, milliseconds budget,
                                      const Desktop::Options &options = {});

} // namespace xautomation

#endif
