#ifndef THREEPOINTS_XAUTOMATION_X_CONNECTION_H
#define THREEPOINTS_XAUTOMATION_X_CONNECTION_H

// One connection to an X server, which everything else in the library that
// talks to X goes through: the display, requests made under an error trap,
// the round trip that waits for the server, the one reader of windows'
// properties, and the server's events, handed to every listener that has
// registered. Window search, paint watching and the actions on windows are
// built on it, each on its own.

#include "xautomation/system/deadline.h"

#include <functional>
#include <map>
#include <optional>
#include <string>
#include <vector>

// Xlib's Display and XEvent; Xlib's header, whose macros (None, Bool, ...)
// clash with other code, stays out of here.
struct _XDisplay; // NOLINT(bugprone-reserved-identifier,cert-dcl37-c,cert-dcl51-cpp)
union _XEvent;    // NOLINT(bugprone-reserved-identifier,cert-dcl37-c,cert-dcl51-cpp)

namespace xautomation {

// An X window's id: Xlib's Window.
using WindowId = unsigned long;
inline constexpr WindowId kNoWindow = 0;

struct WindowGeometry {
    int x = 0; // of the window's drawing area, from the screen's top-left corner
    int y = 0;
    int width = 0;
    int height = 0;
    bool viewable = false;
    WindowId parent = kNoWindow;
};

// A window property's value: bytes for an 8-bit property (text), else its
// 16- or 32-bit items, each as the unsigned number it is.
struct WindowProperty {
    int format = 0; // 8, 16 or 32 bits per item
    std::string bytes;
    std::vector<unsigned long> items;
};

class XConnection {
  public:
    // Throws std::runtime_error when the display cannot be opened.
    explicit XConnection(const std::string &displayName);
    ~XConnection();
    XConnection(const XConnection &) = delete;
    XConnection &operator=(const XConnection &) = delete;

    _XDisplay *display() const { return display_; }
    WindowId root() const;

    // Waits until the server has handled everything sent so far.
    void sync();
    unsigned long atom(const char *name); // Xlib's Atom
    // Makes the requests under an error trap: false when the server refused
    // one of them (a window that has just gone, say), which then does not end
    // the process.
    bool withoutErrors(const std::function<void()> &requests);

    // The value of the window's property `name` when it has type `type` (an
    // atom's name: "CARDINAL", "WINDOW", "UTF8_STRING"...); nothing when the
    // window is gone or the property is missing or of another type.
    std::optional<WindowProperty> property(WindowId window, const char *name, const char *type);
    // Where a window is, how large, and whether it is shown; nothing when it
    // is gone.
    std::optional<WindowGeometry> geometry(WindowId window);

    // Events. The connection hears of what has been asked for on a window:
    // each call adds `mask` (Xlib's event masks) to what was asked before,
    // so that one listener's wishes do not undo another's.
    void selectEvents(WindowId window, long mask);

    // A listener: hands every event that comes, in the order they came, to
    // `handle` for as long as it lives.
    class Listening {
      public:
        Listening(XConnection &x, std::function<void(const _XEvent &)> handle);
        ~Listening();
        Listening(const Listening &) = delete;
        Listening &operator=(const Listening &) = delete;
        Listening(Listening &&) = delete;
        Listening &operator=(Listening &&) = delete;

      private:
        friend class XConnection;
        XConnection &x_;
        std::function<void(const _XEvent &)> handle_;
    };

    // Hands every event that has come so far to the listeners; true when
    // there was one.
    bool handleQueuedEvents();
    // Handles what the server has sent; when nothing has come, waits for it
    // until `deadline`, or until `alsoWakeOn` (a descriptor, -1 for none) is
    // readable, or a signal interrupts the wait. True when news came or
    // `alsoWakeOn` woke it.
    bool waitForNews(const Deadline &deadline, int alsoWakeOn = -1);

  private:
    _XDisplay *display_ = nullptr;
    std::vector<Listening *> listeners_;
    std::map<WindowId, long> selected_; // the event masks asked for, by window
};

} // namespace xautomation

#endif
