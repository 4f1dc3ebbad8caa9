#ifndef THREEPOINTS_XAUTOMATION_DESKTOPS_H
#define THREEPOINTS_XAUTOMATION_DESKTOPS_H

#include "xautomation/system/child_process.h"
#include "xautomation/windows/x_client.h"

#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace xautomation {

// Waits until a window manager or compositor manages windows on the display,
// which is when it is ready for the program's: maps a small probe window and
// returns once the manager has taken it (put WM_STATE on it, or a frame around
// it), then destroys the probe. Naming itself on the root is not enough: some
// managers name themselves before they manage, and a window mapped in that
// gap is never managed. Whenever the manager changes the root's properties,
// or stays silent for a moment, while the probe is not yet taken, the probe
// is mapped again, since a map that came in the gap may have been lost or
// left unhandled. False when the deadline passes or `manager` ends first, or
// the display cannot be opened.
bool waitUntilManaging(const std::string &displayName, Clock::time_point deadline,
                       ChildProcess &manager);

// Whether some client manages the screen now: holds the root's substructure
// redirection, which only a window manager does. False too when the display
// cannot be opened.
bool someoneManages(const std::string &displayName);

// What desktops know a window by: the class that ICCCM asks of every client,
// and EWMH's process id, UTF-8 title and icon. Nothing where the window does
// not carry a property, or it is malformed.
struct WindowIdentity {
    std::optional<std::string> instance; // WM_CLASS: the instance's name, then the class
    std::optional<std::string> windowClass;
    std::optional<long> processId;   // _NET_WM_PID
    std::optional<std::string> name; // _NET_WM_NAME, UTF-8
    // _NET_WM_ICON's pictures in their order, and whether each is opaque
    // throughout; nothing when the property is missing or malformed.
    std::optional<std::vector<Image>> icons;
    bool iconsOpaque = false;
};
// Reads them off the window on its own connection; throws std::runtime_error
// when the display cannot be opened.
WindowIdentity identityOf(const std::string &displayName, WindowId window);

// A server process that the tests run beside the program, with a private home
// directory of its own; stopped and cleaned up at the end.
class BackgroundService {
  public:
    BackgroundService(const BackgroundService &) = delete;
    BackgroundService &operator=(const BackgroundService &) = delete;

    // What the process has written to stdout and stderr.
    std::string log() const;

  protected:
    explicit BackgroundService(const std::string &name);
    ~BackgroundService();

    void start(const ChildProcess::Options &options);
    // Stops the process, cleans up and throws std::runtime_error with its log.
    [[noreturn]] void fail(const std::string &what);

    std::filesystem::path home_;
    std::unique_ptr<ChildProcess> process_;
};

// openbox managing a private X server, as on a traditional desktop: it puts
// every window into a frame of its own with a title bar.
class Openbox : public BackgroundService {
  public:
    // Whose font caches openbox reads: the machine's, or caches of its own
    // that start empty, as on a fresh machine, so that it builds them first.
    enum class FontCaches { Machines, ColdPrivate };

    // Waits until openbox manages the screen; throws std::runtime_error, with
    // its log, when it does not within the budget.
    Openbox(const std::string &displayName, milliseconds budget,
            FontCaches caches = FontCaches::Machines);
};

// A headless Wayland compositor, weston, with XWayland, as on today's Wayland
// desktops. Its runtime directory and home are private to it.
class WestonWithXwayland : public BackgroundService {
  public:
    // Waits until weston serves an X display and manages its windows; throws
    // std::runtime_error, with its log, when it does not within the budget.
    explicit WestonWithXwayland(milliseconds budget);

    // The X display that XWayland serves, for DISPLAY or -display.
    const std::string &displayName() const { return displayName_; }

  private:
    std::string displayName_;
};

} // namespace xautomation

#endif
