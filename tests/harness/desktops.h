#ifndef THREEPOINTS_HARNESS_DESKTOPS_H
#define THREEPOINTS_HARNESS_DESKTOPS_H

#include "child_process.h"
#include "x_client.h"

#include <filesystem>
#include <memory>
#include <string>

namespace harness {

// openbox managing a private X server, as on a traditional desktop: it puts
// every window into a frame of its own with a title bar.
class Openbox {
  public:
    // Waits until openbox manages the screen; throws std::runtime_error, with
    // its log, when it does not within the budget.
    Openbox(const std::string &displayName, XClient &x, milliseconds budget);
    ~Openbox();
    Openbox(const Openbox &) = delete;
    Openbox &operator=(const Openbox &) = delete;

    std::string log() const;

  private:
    std::filesystem::path home_;
    std::unique_ptr<ChildProcess> process_;
};

// A headless Wayland compositor, weston, with XWayland, as on today's Wayland
// desktops. Its runtime directory and home are private to it.
class WestonWithXwayland {
  public:
    // Waits until weston serves an X display; throws std::runtime_error, with
    // its log, when it does not within the budget.
    explicit WestonWithXwayland(milliseconds budget);
    ~WestonWithXwayland();
    WestonWithXwayland(const WestonWithXwayland &) = delete;
    WestonWithXwayland &operator=(const WestonWithXwayland &) = delete;

    // The X display that XWayland serves, for DISPLAY or -display.
    const std::string &displayName() const { return displayName_; }
    std::string log() const;

  private:
    std::filesystem::path home_;
    std::unique_ptr<ChildProcess> process_;
    std::string displayName_;
};

} // namespace harness

#endif
