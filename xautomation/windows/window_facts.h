#ifndef THREEPOINTS_XAUTOMATION_WINDOWS_WINDOW_FACTS_H
#define THREEPOINTS_XAUTOMATION_WINDOWS_WINDOW_FACTS_H

// What a window is and shows, as the server tells it: its visual, what it
// tells the window manager, its state, and its pixels.

#include "xautomation/pictures/image.h"
#include "xautomation/x/connection.h"

#include <optional>
#include <string>
#include <vector>

namespace xautomation {

// What OpenGL sees in a window's visual.
struct GlxVisual {
    bool rgba = false;
    bool doubleBuffered = false;
    int colourBits = 0; // red + green + blue
};

// What a window tells the window manager about where it wants to be
// (WM_NORMAL_HINTS): "user" means the user asked for it, so a window manager
// honours it.
struct SizeHints {
    bool userPosition = false;
    bool programPosition = false; // the program chose it (PPosition)
    bool userSize = false;
};

// What desktops know a window by: the class that ICCCM asks of every client,
// and EWMH's process id, UTF-8 title and icon. Nothing where the window does
// not carry a property, or it is malformed.
struct WindowIdentity {
    std::optional<std::string>
        instance; // WM_CLASS, as XGetClassHint reads it: the instance, then the class
    std::optional<std::string> windowClass;
    std::optional<long> processId;   // _NET_WM_PID
    std::optional<std::string> name; // _NET_WM_NAME, UTF-8
    // _NET_WM_ICON's pictures in their order, and whether each is opaque
    // throughout; nothing when the property is missing or malformed.
    std::optional<std::vector<Image>> icons;
    bool iconsOpaque = false;
};

class WindowFacts {
  public:
    explicit WindowFacts(XConnection &x) : x_(x) {}

    // The name the running window manager gives itself (EWMH), if any.
    std::optional<std::string> windowManagerName();
    // The id of the window's visual; nothing when the window is gone.
    std::optional<unsigned long> visualId(WindowId window);
    // Nothing when the window is gone or its visual has no OpenGL support.
    std::optional<GlxVisual> glxVisual(WindowId window);
    std::optional<SizeHints> sizeHints(WindowId window);
    // Whether the window asks to start iconified (WM_HINTS), as -iconic makes it.
    std::optional<bool> asksToStartIconic(WindowId window);
    // Whether the window manager has iconified the window (WM_STATE).
    std::optional<bool> iconified(WindowId window);
    WindowIdentity identity(WindowId window);

    // The pixels of a viewable window, or a part of it; nothing when the
    // window is gone, unmapped or not wholly on the screen.
    std::optional<Image> capture(WindowId window);
    // Also of a pixmap (a window's pixels kept by PaintWatcher::keepPictures).
    std::optional<Image> capture(WindowId window, int x, int y, int width, int height);

  private:
    XConnection &x_;
};

// The window's identity, read on a connection of its own; throws
// std::runtime_error when the display cannot be opened.
WindowIdentity identityOf(const std::string &displayName, WindowId window);

} // namespace xautomation

#endif
