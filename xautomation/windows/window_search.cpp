#include "window_search.h"

#include "xautomation/x/xlib.h"

#include <algorithm>
#include <memory>
#include <stdexcept>

#include <X11/extensions/XRes.h>

namespace xautomation {

WindowSearch::WindowSearch(XConnection &x)
    : x_(x), listening_(x, [this](const XEvent &event) { handle(event); })
{
}

std::optional<std::string> WindowSearch::title(WindowId window)
{
    auto name = x_.property(window, "WM_NAME", "STRING");
    if (!name || name->format != 8)
        return std::nullopt;
    return std::move(name->bytes);
}

std::optional<WindowId> WindowSearch::topLevelAncestor(WindowId window)
{
    for (;;) {
        const auto place = x_.geometry(window);
        if (!place)
            return std::nullopt;
        if (place->parent == x_.root())
            return window;
        window = place->parent;
    }
}

std::vector<WindowId> WindowSearch::childWindows(WindowId window)
{
    Window rootReturn = None, parent = None;
    Window *listed = nullptr;
    unsigned int count = 0;
    bool queried = false;
    if (!x_.withoutErrors([&] {
            queried = XQueryTree(x_.display(), window, &rootReturn, &parent, &listed, &count) != 0;
        }) ||
        !queried)
        return {}; // gone meanwhile
    const std::unique_ptr<Window, XFreeDeleter> owned(listed);
    return {listed, listed + count};
}

std::vector<WindowId> WindowSearch::findWindows(const std::string &title)
{
    std::vector<WindowId> found;
    std::vector<WindowId> pending{x_.root()};
    while (!pending.empty()) {
        const Window window = pending.back();
        pending.pop_back();
        const auto inside = childWindows(window);
        pending.insert(pending.end(), inside.begin(), inside.end());
        if (window != x_.root() && this->title(window) == title)
            found.push_back(window);
    }
    return found;
}

std::optional<WindowId> WindowSearch::findViewableWindow(const std::string &title)
{
    for (const WindowId window : findWindows(title))
        if (const auto place = x_.geometry(window); place && place->viewable)
            return window;
    return std::nullopt;
}

WindowId WindowSearch::waitForWindow(const std::string &title, milliseconds budget)
{
    followWindowTree();
    const auto deadline = Deadline::after(budget);
    for (;;) {
        if (const auto shown = findViewableWindow(title))
            return *shown;
        if (!x_.waitForNews(deadline))
            throw std::runtime_error("no viewable window titled \"" + title + "\" appeared");
    }
}

std::vector<WindowId> WindowSearch::windowsOf(const std::vector<pid_t> &processes)
{
    std::vector<WindowId> found;
    // The X-Resource extension tells which process's connection made a
    // window: the server reads it off the socket, whatever the client says.
    auto madeByOne = [&](WindowId window) {
        XResClientIdSpec client{window, XRES_CLIENT_ID_PID_MASK};
        long count = 0;
        XResClientIdValue *values = nullptr;
        Status status = 0;
        if (!x_.withoutErrors(
                [&] { status = XResQueryClientIds(x_.display(), 1, &client, &count, &values); }) ||
            status != Success)
            return false;
        bool found = false;
        for (long i = 0; i < count; ++i) {
            const pid_t pid = XResGetClientPid(&values[i]);
            found = found || std::find(processes.begin(), processes.end(), pid) != processes.end();
        }
        XResClientIdsDestroy(count, values);
        return found;
    };
    // Breadth first, so that the outermost of a process's windows comes first.
    std::vector<WindowId> level{x_.root()};
    while (!level.empty()) {
        std::vector<WindowId> next;
        for (const WindowId window : level) {
            if (window != x_.root() && madeByOne(window)) {
                // Override-redirect windows are a toolkit's helpers (menus,
                // input method windows, Wine's off-screen ones), not the
                // program's own window.
                XWindowAttributes attributes{};
                if (x_.withoutErrors(
                        [&] { XGetWindowAttributes(x_.display(), window, &attributes); }) &&
                    attributes.override_redirect == False)
                    found.push_back(window);
                continue; // its own children are its inner parts, not other windows
            }
            const auto inside = childWindows(window);
            next.insert(next.end(), inside.begin(), inside.end());
        }
        level = std::move(next);
    }
    return found;
}

std::optional<WindowId> WindowSearch::viewableWindowOf(const std::vector<pid_t> &processes)
{
    for (const WindowId window : windowsOf(processes))
        if (const auto place = x_.geometry(window); place && place->viewable)
            return window;
    return std::nullopt;
}

std::vector<WindowId> WindowSearch::mappedTopLevelWindows()
{
    std::vector<WindowId> mapped;
    for (const WindowId window : childWindows(x_.root()))
        if (const auto place = x_.geometry(window); place && place->viewable)
            mapped.push_back(window);
    return mapped;
}

void WindowSearch::followWindowTree()
{
    if (followingTree_)
        return;
    // The root's properties too: a window manager announces itself there.
    x_.selectEvents(x_.root(), SubstructureNotifyMask | PropertyChangeMask);
    x_.sync();
    followingTree_ = true;
}

void WindowSearch::watchForNewWindows()
{
    followWindowTree();
    x_.handleQueuedEvents(); // older news: only what is created from now on counts
    watchingNewWindows_ = true;
    created_.clear();
}

std::vector<WindowId> WindowSearch::newWindows()
{
    x_.sync();
    x_.handleQueuedEvents();
    return created_;
}

void WindowSearch::handle(const XEvent &event)
{
    if (event.type != CreateNotify || event.xcreatewindow.parent != x_.root())
        return;
    if (watchingNewWindows_)
        created_.push_back(event.xcreatewindow.window);
    // Its own mapping, renaming and resizing are news too, also once a window
    // manager has put it in a frame.
    x_.selectEvents(event.xcreatewindow.window, StructureNotifyMask | PropertyChangeMask);
}

} // namespace xautomation
