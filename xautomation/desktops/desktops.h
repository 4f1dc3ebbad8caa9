#ifndef THREEPOINTS_XAUTOMATION_DESKTOPS_H
#define THREEPOINTS_XAUTOMATION_DESKTOPS_H

#include "xautomation/system/child_process.h"
#include "xautomation/windows/manager_readiness.h"
#include "xautomation/windows/x_client.h"

#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace xautomation {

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
    // A directory for the service's runtime files (XDG_RUNTIME_DIR) in its
    // home, which Wayland insists that only its user may enter.
    std::filesystem::path makeRuntimeDirectory() const;

    // The PATH that a desktop gets to start its own programs (Xwayland, say).
    static constexpr const char *kSystemPath = "PATH=/usr/local/bin:/usr/bin:/bin";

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
