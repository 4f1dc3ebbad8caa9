#ifndef THREEPOINTS_XAUTOMATION_WINDOWS_WINDOW_ACTIONS_H
#define THREEPOINTS_XAUTOMATION_WINDOWS_WINDOW_ACTIONS_H

// Acting on other clients' windows as a user, a window manager or a task bar
// would: resizing them, covering them and asking them to close.

#include "xautomation/pictures/image.h"
#include "xautomation/x/connection.h"

namespace xautomation {

class WindowActions {
  public:
    explicit WindowActions(XConnection &x) : x_(x) {}

    // Asks for a new size and waits until the server reports that the
    // window's size has changed (to the size asked for, or to another that
    // the program or a window manager chose); nothing to wait for when it has
    // that size already or is gone. Throws std::runtime_error when the change
    // does not come within the budget.
    void resize(WindowId window, int width, int height, milliseconds budget = milliseconds(15000));
    // Moves a window, as a window manager places one; returns once the server
    // has made the move.
    void move(WindowId window, int x, int y);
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
    // Destroys a window (a cover, say); the windows it uncovers are exposed.
    void destroy(WindowId window);

  private:
    // Sends a ClientMessage of `type` about `about` to `to`'s clients that
    // selected `mask`, with two data words.
    void sendClientMessage(WindowId to, long mask, WindowId about, const char *type, long first,
                           long second);

    XConnection &x_;
};

} // namespace xautomation

#endif
