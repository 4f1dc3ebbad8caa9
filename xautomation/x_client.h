#ifndef THREEPOINTS_XAUTOMATION_X_CLIENT_H
#define THREEPOINTS_XAUTOMATION_X_CLIENT_H

#include "deadline.h"
#include "image.h"
#include "paint_watcher.h"

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include <sys/types.h>

// Xlib's Display; Xlib's header, whose macros (None, Bool, ...) clash with
// other code, stays out of here.
struct _XDisplay; // NOLINT(bugprone-reserved-identifier,cert-dcl37-c,cert-dcl51-cpp)

namespace xautomation {

// An X window's id: Xlib's Window.
using WindowId = unsigned long;
inline constexpr WindowId kNoWindow = 0;

// What OpenGL sees in a window's visual.
struct GlxVisual {
    bool rgba = false;
    bool doubleBuffered = false;
    int colourBits = 0; // red + green + blue
};

struct WindowGeometry {
    int x = 0; // of the window's drawing area, from the screen's top-left corner
    int y = 0;
    int width = 0;
    int height = 0;
    bool viewable = false;
    WindowId parent = kNoWindow;
};

// What a window tells the window manager about where it wants to be
// (WM_NORMAL_HINTS): "user" means the user asked for it, so a window manager
// honours it.
struct SizeHints {
    bool userPosition = false;
    bool userSize = false;
};

// The tests' own connection to an X server, for looking at and acting on
// other clients' windows as a user or a window manager would: finding them,
// following the server's events, reading their properties and pixels, and
// resizing, covering and closing them. Their paints are the PaintWatcher's. X errors caused
// by its requests (a window that has just gone, say) are caught and turned
// into results rather than ending the process.
class XClient {
  public:
    // Throws std::runtime_error when the display cannot be opened.
    explicit XClient(const std::string &displayName);
    ~XClient();
    XClient(const XClient &) = delete;
    XClient &operator=(const XClient &) = delete;

    WindowId root() const;

    // Windows anywhere in the tree whose WM_NAME is `title`.
    std::vector<WindowId> findWindows(const std::string &title);
    // A viewable window titled `title`, if there is one now.
    std::optional<WindowId> findViewableWindow(const std::string &title);
    // Waits for a viewable window titled `title`, looking again whenever the
    // server reports a change of the window tree; throws std::runtime_error
    // when none appears within the budget.
    WindowId waitForWindow(const std::string &title, milliseconds budget);
    // The outermost windows that `processes` made, whatever their titles,
    // leaving out override-redirect ones (a toolkit's menus, input method and
    // off-screen helpers): inside a window manager's frame, the client's own
    // window. Breadth first, in stacking order.
    std::vector<WindowId> windowsOf(const std::vector<pid_t> &processes);
    // The first of them that is viewable.
    std::optional<WindowId> viewableWindowOf(const std::vector<pid_t> &processes);

    // Events. The client follows the server's news of the window tree (every
    // window created, mapped, reparented or resized) and of the paints of the
    // windows it watches (paints()); the waits block on the connection until
    // news comes, never looking at pixels.

    // From now on, follows the news of the whole window tree and of the
    // root's properties (once called, it stays so).
    void followWindowTree();
    // Handles what the server has sent; when nothing has come, waits for it
    // until `deadline`, or until `alsoWakeOn` (a descriptor, -1 for none) is
    // readable. True when news came or `alsoWakeOn` woke it.
    bool waitForNews(Clock::time_point deadline, int alsoWakeOn = -1);

    // The watch on windows' paints, which says when a picture has settled.
    PaintWatcher &paints() { return *paints_; }

    // The root's children that are mapped, in stacking order.
    std::vector<WindowId> mappedTopLevelWindows();

    std::optional<std::string> title(WindowId window);
    // The name the running window manager gives itself (EWMH), if any.
    std::optional<std::string> windowManagerName();
    // The child of the root that holds `window`: a window manager's frame
    // around it, or the window itself where there is none.
    std::optional<WindowId> topLevelAncestor(WindowId window);
    std::optional<WindowGeometry> geometry(WindowId window);
    // The id of the window's visual; nothing when the window is gone.
    std::optional<unsigned long> visualId(WindowId window);
    // Nothing when the window is gone or its visual has no OpenGL support.
    std::optional<GlxVisual> glxVisual(WindowId window);
    std::optional<SizeHints> sizeHints(WindowId window);
    // Whether the window asks to start iconified (WM_HINTS), as -iconic makes it.
    std::optional<bool> asksToStartIconic(WindowId window);
    // Whether the window manager has iconified the window (WM_STATE).
    std::optional<bool> iconified(WindowId window);

    // From now on, notes every window created at the top level, by any client.
    void watchForNewWindows();
    // The windows created at the top level since watchForNewWindows.
    std::vector<WindowId> newWindows();

    // The pixels of a viewable window, or a part of it; nothing when the
    // window is gone, unmapped or not wholly on the screen.
    std::optional<Image> capture(WindowId window);
    std::optional<Image> capture(WindowId window, int x, int y, int width, int height);

    // Asks for a new size; for a watched window, also waits until the server
    // has made the change (ConfigureNotify), then asks for a repaint, so that
    // the next picture waited for is one painted after it. Throws
    // std::runtime_error when the change does not come within the budget.
    void resize(WindowId window, int width, int height, milliseconds budget = milliseconds(15000));
    // Asks the window's client to close it, as a window manager does when the
    // user clicks the close button (WM_DELETE_WINDOW).
    void requestClose(WindowId window);
    // Asks the window manager to close the window, as a task bar does
    // (_NET_CLOSE_WINDOW); the window manager then asks the client.
    void requestCloseThroughWindowManager(WindowId window);
    // Asks the window manager to bring the window to the front, restoring it
    // when it is iconified, as a task bar does (_NET_ACTIVE_WINDOW).
    void requestActivate(WindowId window);
    // An override-redirect window filled with `colour`, mapped on top.
    WindowId createCover(int x, int y, int width, int height, Rgb colour);
    // Destroys a window; the watched windows that it uncovers paint again, so
    // their next picture is the one painted after it.
    void destroy(WindowId window);

  private:
    friend class PaintWatcher; // built on the connection and its event pump

    // Waits until the server has handled everything sent so far.
    void sync();
    unsigned long atom(const char *name); // Xlib's Atom
    // Makes the requests; false when the server refused one of them.
    bool withoutErrors(const std::function<void()> &requests);
    // Sends a ClientMessage of `type` about `about` to `to`'s clients that
    // selected `mask`, with two data words.
    void sendClientMessage(WindowId to, long mask, WindowId about, const char *type, long first,
                           long second);

    // The window's children, in stacking order; none when it is gone.
    std::vector<WindowId> childWindows(WindowId window);
    // Takes note of one event of the server's.
    void handle(const void *raw); // Xlib's XEvent
    // Handles every event that has come so far; true when there was one.
    bool handleQueuedEvents();

    _XDisplay *display_ = nullptr;
    std::unique_ptr<PaintWatcher> paints_;
    bool followingTree_ = false;
    bool watchingNewWindows_ = false;
    std::vector<WindowId> created_;
};

} // namespace xautomation

#endif
