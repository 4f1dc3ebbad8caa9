#include "connection.h"

#include "xlib.h"

#include <algorithm>
#include <memory>
#include <stdexcept>
#include <utility>

#include <poll.h>

namespace xautomation {

XConnection::XConnection(const std::string &displayName)
    : display_(XOpenDisplay(displayName.c_str()))
{
    if (display_ == nullptr)
        throw std::runtime_error("cannot open X display " + displayName);
}

XConnection::~XConnection()
{
    XCloseDisplay(display_);
}

WindowId XConnection::root() const
{
    return DefaultRootWindow(display_);
}

void XConnection::sync()
{
    XSync(display_, False);
}

unsigned long XConnection::atom(const char *name)
{
    return XInternAtom(display_, name, False);
}

bool XConnection::withoutErrors(const std::function<void()> &requests)
{
    ErrorTrap trap(display_);
    requests();
    return !trap.caughtAny();
}

std::optional<WindowProperty> XConnection::property(WindowId window, const char *name,
                                                    const char *type)
{
    const Atom wanted = atom(type);
    Atom actualType = None;
    int format = 0;
    unsigned long count = 0, remaining = 0;
    unsigned char *data = nullptr;
    int result = BadImplementation;
    // All of it: the length is counted in 32-bit units.
    constexpr long kWhole = 1L << 24;
    if (!withoutErrors([&] {
            result = XGetWindowProperty(display_, window, atom(name), 0, kWhole, False, wanted,
                                        &actualType, &format, &count, &remaining, &data);
        }) ||
        result != Success || data == nullptr)
        return std::nullopt;
    const std::unique_ptr<unsigned char, XFreeDeleter> owned(data);
    if (actualType != wanted)
        return std::nullopt;
    WindowProperty value;
    value.format = format;
    if (format == 8) {
        value.bytes.assign(reinterpret_cast<const char *>(data), count);
    } else if (format == 16) {
        const auto *items = reinterpret_cast<const unsigned short *>(data);
        value.items.assign(items, items + count);
    } else {
        // Xlib widens each 32-bit item to a long with its sign: 0xffffffff
        // comes as -1.
        const auto *items = reinterpret_cast<const unsigned long *>(data);
        value.items.reserve(count);
        for (unsigned long i = 0; i < count; ++i)
            value.items.push_back(items[i] & 0xffffffffUL);
    }
    return value;
}

std::optional<WindowGeometry> XConnection::geometry(WindowId window)
{
    XWindowAttributes attributes{};
    Window rootReturn = None, parent = None, child = None;
    Window *children = nullptr;
    unsigned int count = 0;
    WindowGeometry result;
    bool read = false;
    if (!withoutErrors([&] {
            if (XGetWindowAttributes(display_, window, &attributes) == 0)
                return;
            XTranslateCoordinates(display_, window, root(), 0, 0, &result.x, &result.y, &child);
            if (XQueryTree(display_, window, &rootReturn, &parent, &children, &count) != 0)
                XFree(children);
            read = true;
        }) ||
        !read)
        return std::nullopt;
    result.width = attributes.width;
    result.height = attributes.height;
    result.viewable = attributes.map_state == IsViewable;
    result.parent = parent;
    return result;
}

void XConnection::selectEvents(WindowId window, long mask)
{
    long &selected = selected_[window];
    if ((selected | mask) == selected)
        return;
    selected |= mask;
    withoutErrors([&] { XSelectInput(display_, window, selected); });
}

XConnection::Listening::Listening(XConnection &x, std::function<void(const XEvent &)> handle)
    : x_(x), handle_(std::move(handle))
{
    x_.listeners_.push_back(this);
}

XConnection::Listening::~Listening()
{
    auto &listeners = x_.listeners_;
    listeners.erase(std::find(listeners.begin(), listeners.end(), this));
}

bool XConnection::handleQueuedEvents()
{
    bool any = false;
    while (XEventsQueued(display_, QueuedAfterFlush) > 0) {
        XEvent event;
        XNextEvent(display_, &event);
        if (event.type == DestroyNotify &&
            event.xdestroywindow.event == event.xdestroywindow.window)
            selected_.erase(event.xdestroywindow.window); // its id may be used again
        // A listener may register another while it handles the event.
        const auto listeners = listeners_;
        for (const Listening *listener : listeners)
            listener->handle_(event);
        any = true;
    }
    return any;
}

bool XConnection::waitForNews(const Deadline &deadline, int alsoWakeOn)
{
    for (;;) {
        if (handleQueuedEvents())
            return true;
        if (deadline.passed() || interrupted() != 0)
            return false;
        pollfd fds[2] = {{ConnectionNumber(display_), POLLIN, 0}, {alsoWakeOn, POLLIN, 0}};
        const int ready = poll(fds, alsoWakeOn >= 0 ? 2 : 1, deadline.pollTimeout());
        if (ready > 0 && alsoWakeOn >= 0 && fds[1].revents != 0) {
            handleQueuedEvents();
            return true;
        }
        // Readable: what came may be a reply or only part of an event, so
        // the loop looks at Xlib's queue again before it counts as news.
    }
}

} // namespace xautomation
