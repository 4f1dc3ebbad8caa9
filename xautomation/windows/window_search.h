#ifndef THREEPOINTS_XAUTOMATION_WINDOWS_WINDOW_SEARCH_H
#define THREEPOINTS_XAUTOMATION_WINDOWS_WINDOW_SEARCH_H

// Finding other clients' windows, as a user or a window manager would: by
// their titles, by the processes that made them, and as they appear.

#include "xautomation/x/connection.h"

#include <optional>
#include <string>
#include <vector>

#include <sys/types.h>

namespace xautomation {

class WindowSearch {
  public:
    explicit WindowSearch(XConnection &x);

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
    // The root's children that are mapped, in stacking order.
    std::vector<WindowId> mappedTopLevelWindows();
    // The child of the root that holds `window`: a window manager's frame
    // around it, or the window itself where there is none.
    std::optional<WindowId> topLevelAncestor(WindowId window);
    std::optional<std::string> title(WindowId window);

    // From now on, follows the news of the whole window tree (every window
    // created, mapped, reparented or resized) and of the root's properties,
    // so that the connection's waits wake for them (once called, it stays so).
    void followWindowTree();
    // From now on, notes every window created at the top level, by any client.
    void watchForNewWindows();
    // The windows created at the top level since watchForNewWindows.
    std::vector<WindowId> newWindows();

  private:
    void handle(const _XEvent &event);
    // The window's children, in stacking order; none when it is gone.
    std::vector<WindowId> childWindows(WindowId window);

    XConnection &x_;
    XConnection::Listening listening_;
    bool followingTree_ = false;
    bool watchingNewWindows_ = false;
    std::vector<WindowId> created_;
};

} // namespace xautomation

#endif
