#include "x_client.h"

#include "image.h"

#include <algorithm>
#include <cstring>
#include <memory>
#include <stdexcept>

#include <GL/glx.h>
#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <X11/extensions/XRes.h>
#include <X11/extensions/Xdamage.h>
#include <poll.h>

namespace xautomation {
namespace {

// Set by the error handler, read after a round trip to the server. Xlib's
// error handlers are process-wide and get no pointer of the caller's.
int lastXError = Success; // NOLINT(cppcoreguidelines-avoid-non-const-global-variables)

// Xlib's handler type, whose event is not const.
// cppcheck-suppress constParameterCallback
int recordXError(Display * /*display*/, XErrorEvent *event)
{
    lastXError = event->error_code;
    return 0;
}

struct XFreeDeleter {
    void operator()(void *data) const
    {
        if (data != nullptr)
            XFree(data);
    }
};

// How many bits a channel mask must be shifted right, and how many bits it has.
struct Channel {
    int shift = 0;
    int bits = 0;
    explicit Channel(unsigned long mask)
    {
        while (mask != 0 && (mask & 1) == 0) {
            mask >>= 1;
            ++shift;
        }
        while ((mask & 1) != 0) {
            mask >>= 1;
            ++bits;
        }
    }
    [[nodiscard]] std::uint8_t extract(unsigned long pixel) const
    {
        if (bits == 0)
            return 0; // a visual without this channel
        const unsigned long value = (pixel >> shift) & ((1UL << bits) - 1);
        return static_cast<std::uint8_t>(bits >= 8 ? value >> (bits - 8)
                                                   : value * 255 / ((1UL << bits) - 1));
    }
};

} // namespace

XClient::XClient(const std::string &displayName)
    : display_((XSetErrorHandler(recordXError), XOpenDisplay(displayName.c_str())))
{
    if (display_ == nullptr)
        throw std::runtime_error("cannot open X display " + displayName);
    int damageEventBase = -1, errorBase = 0;
    if (XDamageQueryExtension(display_, &damageEventBase, &errorBase) == 0)
        damageEventBase = -1;
    paints_ = std::make_unique<PaintWatcher>(*this, damageEventBase);
}

XClient::~XClient()
{
    XCloseDisplay(display_);
}

WindowId XClient::root() const
{
    return DefaultRootWindow(display_);
}

bool XClient::withoutErrors(const std::function<void()> &requests)
{
    XSync(display_, False);
    lastXError = Success;
    requests();
    XSync(display_, False);
    return lastXError == Success;
}

void XClient::sync()
{
    XSync(display_, False);
}

unsigned long XClient::atom(const char *name)
{
    return XInternAtom(display_, name, False);
}

std::optional<std::string> XClient::title(WindowId window)
{
    char *name = nullptr;
    bool fetched = false;
    if (!withoutErrors([&] { fetched = XFetchName(display_, window, &name) != 0; }) || !fetched)
        return std::nullopt;
    std::string result = name != nullptr ? name : "";
    XFree(name);
    return result;
}

std::optional<std::string> XClient::windowManagerName()
{
    auto windowProperty = [&](WindowId window, const char *name, unsigned long type,
                              int format) -> std::optional<std::string> {
        unsigned long actualType = 0, count = 0, remaining = 0;
        int actualFormat = 0;
        unsigned char *data = nullptr;
        int result = BadImplementation;
        if (!withoutErrors([&] {
                result = XGetWindowProperty(display_, window, atom(name), 0, 1024, False, type,
                                            &actualType, &actualFormat, &count, &remaining, &data);
            }) ||
            result != Success || data == nullptr) {
            return std::nullopt;
        }
        std::unique_ptr<unsigned char, XFreeDeleter> owned(data);
        if (actualType != type || actualFormat != format || count == 0)
            return std::nullopt;
        const size_t bytes = format == 32 ? sizeof(long) * count : count;
        return std::string(reinterpret_cast<const char *>(data), bytes);
    };
    const auto check = windowProperty(root(), "_NET_SUPPORTING_WM_CHECK", XA_WINDOW, 32);
    if (!check || check->size() < sizeof(long))
        return std::nullopt;
    long checkWindow = 0;
    std::copy(check->begin(), check->begin() + sizeof(long),
              reinterpret_cast<char *>(&checkWindow));
    return windowProperty(static_cast<WindowId>(checkWindow), "_NET_WM_NAME", atom("UTF8_STRING"),
                          8);
}

std::optional<WindowId> XClient::topLevelAncestor(WindowId window)
{
    for (;;) {
        const auto place = geometry(window);
        if (!place)
            return std::nullopt;
        if (place->parent == root())
            return window;
        window = place->parent;
    }
}

std::vector<WindowId> XClient::childWindows(WindowId window)
{
    Window rootReturn = None, parent = None;
    Window *listed = nullptr;
    unsigned int count = 0;
    bool queried = false;
    if (!withoutErrors([&] {
            queried = XQueryTree(display_, window, &rootReturn, &parent, &listed, &count) != 0;
        }) ||
        !queried)
        return {}; // gone meanwhile
    std::unique_ptr<Window, XFreeDeleter> owned(listed);
    return {listed, listed + count};
}

std::vector<WindowId> XClient::findWindows(const std::string &title)
{
    std::vector<WindowId> found;
    std::vector<WindowId> pending{root()};
    while (!pending.empty()) {
        const Window window = pending.back();
        pending.pop_back();
        const auto inside = childWindows(window);
        pending.insert(pending.end(), inside.begin(), inside.end());
        if (window != root() && this->title(window) == title)
            found.push_back(window);
    }
    return found;
}

std::optional<WindowId> XClient::findViewableWindow(const std::string &title)
{
    for (const WindowId window : findWindows(title))
        if (const auto place = geometry(window); place && place->viewable)
            return window;
    return std::nullopt;
}

WindowId XClient::waitForWindow(const std::string &title, milliseconds budget)
{
    followWindowTree();
    const auto deadline = Clock::now() + budget;
    for (;;) {
        if (const auto shown = findViewableWindow(title))
            return *shown;
        if (!waitForNews(deadline))
            throw std::runtime_error("no viewable window titled \"" + title + "\" appeared");
    }
}

std::vector<WindowId> XClient::windowsOf(const std::vector<pid_t> &processes)
{
    std::vector<WindowId> found;
    // The X-Resource extension tells which process's connection made a
    // window: the server reads it off the socket, whatever the client says.
    auto madeByOne = [&](WindowId window) {
        XResClientIdSpec client{window, XRES_CLIENT_ID_PID_MASK};
        long count = 0;
        XResClientIdValue *values = nullptr;
        Status status = 0;
        if (!withoutErrors(
                [&] { status = XResQueryClientIds(display_, 1, &client, &count, &values); }) ||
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
    std::vector<WindowId> level{root()};
    while (!level.empty()) {
        std::vector<WindowId> next;
        for (const WindowId window : level) {
            if (window != root() && madeByOne(window)) {
                // Override-redirect windows are a toolkit's helpers (menus,
                // input method windows, Wine's off-screen ones), not the
                // program's own window.
                XWindowAttributes attributes{};
                if (withoutErrors([&] { XGetWindowAttributes(display_, window, &attributes); }) &&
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

std::optional<WindowId> XClient::viewableWindowOf(const std::vector<pid_t> &processes)
{
    for (const WindowId window : windowsOf(processes))
        if (const auto place = geometry(window); place && place->viewable)
            return window;
    return std::nullopt;
}

void XClient::followWindowTree()
{
    if (followingTree_)
        return;
    // The root's properties too: a window manager announces itself there.
    XSelectInput(display_, root(), SubstructureNotifyMask | PropertyChangeMask);
    sync();
    followingTree_ = true;
}

void XClient::handle(const void *raw)
{
    if (paints_->handle(raw))
        return;
    const auto &event = *static_cast<const XEvent *>(raw);
    if (event.type == CreateNotify && event.xcreatewindow.parent == root()) {
        if (watchingNewWindows_)
            created_.push_back(event.xcreatewindow.window);
        // Its own mapping, renaming and resizing are news too, also once
        // a window manager has put it in a frame.
        withoutErrors([&] {
            XSelectInput(display_, event.xcreatewindow.window,
                         StructureNotifyMask | PropertyChangeMask);
        });
    }
}

bool XClient::handleQueuedEvents()
{
    bool any = false;
    while (XEventsQueued(display_, QueuedAfterFlush) > 0) {
        XEvent event;
        XNextEvent(display_, &event);
        handle(&event);
        any = true;
    }
    return any;
}

bool XClient::waitForNews(Clock::time_point deadline, int alsoWakeOn)
{
    for (;;) {
        if (handleQueuedEvents())
            return true;
        const auto now = Clock::now();
        if (now >= deadline || interrupted() != 0)
            return false;
        pollfd fds[2] = {{ConnectionNumber(display_), POLLIN, 0}, {alsoWakeOn, POLLIN, 0}};
        const auto left = std::chrono::duration_cast<milliseconds>(deadline - now).count() + 1;
        const int ready = poll(fds, alsoWakeOn >= 0 ? 2 : 1, static_cast<int>(left));
        if (ready > 0 && alsoWakeOn >= 0 && fds[1].revents != 0) {
            handleQueuedEvents();
            return true;
        }
        // Readable: what came may be a reply or only part of an event, so
        // the loop looks at Xlib's queue again before it counts as news.
    }
}

std::vector<WindowId> XClient::mappedTopLevelWindows()
{
    std::vector<WindowId> mapped;
    for (const WindowId window : childWindows(root()))
        if (const auto place = geometry(window); place && place->viewable)
            mapped.push_back(window);
    return mapped;
}

std::optional<SizeHints> XClient::sizeHints(WindowId window)
{
    XSizeHints hints{};
    long supplied = 0;
    Status got = 0;
    if (!withoutErrors([&] { got = XGetWMNormalHints(display_, window, &hints, &supplied); }) ||
        got == 0)
        return std::nullopt;
    SizeHints result;
    result.userPosition = (hints.flags & USPosition) != 0;
    result.userSize = (hints.flags & USSize) != 0;
    return result;
}

std::optional<bool> XClient::asksToStartIconic(WindowId window)
{
    XWMHints *hints = nullptr;
    if (!withoutErrors([&] { hints = XGetWMHints(display_, window); }) || hints == nullptr)
        return std::nullopt;
    std::unique_ptr<XWMHints, XFreeDeleter> owned(hints);
    return (hints->flags & StateHint) != 0 && hints->initial_state == IconicState;
}

std::optional<bool> XClient::iconified(WindowId window)
{
    const Atom wmState = atom("WM_STATE");
    Atom actualType = None;
    int actualFormat = 0;
    unsigned long count = 0, remaining = 0;
    unsigned char *data = nullptr;
    int result = BadImplementation;
    if (!withoutErrors([&] {
            result = XGetWindowProperty(display_, window, wmState, 0, 2, False, wmState,
                                        &actualType, &actualFormat, &count, &remaining, &data);
        }) ||
        result != Success || data == nullptr)
        return std::nullopt;
    std::unique_ptr<unsigned char, XFreeDeleter> owned(data);
    if (actualType != wmState || actualFormat != 32 || count == 0)
        return std::nullopt;
    long state = 0;
    std::memcpy(&state, data, sizeof state);
    return state == IconicState;
}

void XClient::watchForNewWindows()
{
    followWindowTree();
    handleQueuedEvents(); // older news: only what is created from now on counts
    watchingNewWindows_ = true;
    created_.clear();
}

std::vector<WindowId> XClient::newWindows()
{
    sync();
    handleQueuedEvents();
    return created_;
}

std::optional<WindowGeometry> XClient::geometry(WindowId window)
{
    XWindowAttributes attributes{};
    Window rootReturn = None, parent = None, child = None;
    Window *children = nullptr;
    unsigned int count = 0;
    WindowGeometry result;
    if (!withoutErrors([&] {
            if (XGetWindowAttributes(display_, window, &attributes) == 0)
                return;
            XTranslateCoordinates(display_, window, root(), 0, 0, &result.x, &result.y, &child);
            if (XQueryTree(display_, window, &rootReturn, &parent, &children, &count) != 0)
                XFree(children);
        }))
        return std::nullopt;
    result.width = attributes.width;
    result.height = attributes.height;
    result.viewable = attributes.map_state == IsViewable;
    result.parent = parent;
    return result;
}

std::optional<unsigned long> XClient::visualId(WindowId window)
{
    XWindowAttributes attributes{};
    if (!withoutErrors([&] { XGetWindowAttributes(display_, window, &attributes); }) ||
        attributes.visual == nullptr)
        return std::nullopt;
    return XVisualIDFromVisual(attributes.visual);
}

std::optional<GlxVisual> XClient::glxVisual(WindowId window)
{
    const auto id = visualId(window);
    if (!id)
        return std::nullopt;
    XVisualInfo wanted{};
    wanted.visualid = *id;
    int count = 0;
    std::unique_ptr<XVisualInfo, XFreeDeleter> info(
        XGetVisualInfo(display_, VisualIDMask, &wanted, &count));
    if (!info || count < 1)
        return std::nullopt;
    auto config = [&](int attribute) {
        int value = 0;
        return glXGetConfig(display_, info.get(), attribute, &value) == 0 ? value : -1;
    };
    if (config(GLX_USE_GL) != 1)
        return std::nullopt;
    GlxVisual visual;
    visual.rgba = config(GLX_RGBA) == 1;
    visual.doubleBuffered = config(GLX_DOUBLEBUFFER) == 1;
    visual.colourBits = config(GLX_RED_SIZE) + config(GLX_GREEN_SIZE) + config(GLX_BLUE_SIZE);
    return visual;
}

std::optional<Image> XClient::capture(WindowId window)
{
    const auto place = geometry(window);
    if (!place || !place->viewable)
        return std::nullopt;
    return capture(window, 0, 0, place->width, place->height);
}

std::optional<Image> XClient::capture(WindowId window, int x, int y, int width, int height)
{
    XImage *raw = nullptr;
    if (!withoutErrors([&] {
            raw = XGetImage(display_, window, x, y, static_cast<unsigned>(width),
                            static_cast<unsigned>(height), AllPlanes, ZPixmap);
        }) ||
        raw == nullptr) {
        if (raw != nullptr)
            XDestroyImage(raw);
        return std::nullopt;
    }
    const Channel red(raw->red_mask), green(raw->green_mask), blue(raw->blue_mask);
    Image image(width, height, Rgb{});
    for (int row = 0; row < height; ++row) {
        Rgb *out = image.row(row);
        for (int column = 0; column < width; ++column) {
            const unsigned long pixel = XGetPixel(raw, column, row);
            out[column] = Rgb{red.extract(pixel), green.extract(pixel), blue.extract(pixel)};
        }
    }
    XDestroyImage(raw);
    return image;
}

void XClient::resize(WindowId window, int width, int height, milliseconds budget)
{
    handleQueuedEvents();
    const long changesBefore = paints_->sizeChanges(window);
    XResizeWindow(display_, window, static_cast<unsigned>(width), static_cast<unsigned>(height));
    sync();
    handleQueuedEvents();
    paints_->followResize(window, width, height, changesBefore, Clock::now() + budget, budget);
}

void XClient::sendClientMessage(WindowId to, long mask, WindowId about, const char *type,
                                long first, long second)
{
    XEvent event{};
    event.xclient.type = ClientMessage;
    event.xclient.window = about;
    event.xclient.message_type = atom(type);
    event.xclient.format = 32;
    event.xclient.data.l[0] = first;
    event.xclient.data.l[1] = second;
    withoutErrors([&] { XSendEvent(display_, to, False, mask, &event); });
}

void XClient::requestClose(WindowId window)
{
    sendClientMessage(window, NoEventMask, window, "WM_PROTOCOLS",
                      static_cast<long>(atom("WM_DELETE_WINDOW")), CurrentTime);
}

void XClient::requestCloseThroughWindowManager(WindowId window)
{
    // Source 2: from a pager or task bar, that is at the user's own request.
    sendClientMessage(root(), SubstructureRedirectMask | SubstructureNotifyMask, window,
                      "_NET_CLOSE_WINDOW", CurrentTime, 2);
}

void XClient::requestActivate(WindowId window)
{
    // Source 2: from a pager or task bar, that is at the user's own request.
    sendClientMessage(root(), SubstructureRedirectMask | SubstructureNotifyMask, window,
                      "_NET_ACTIVE_WINDOW", 2, CurrentTime);
}

WindowId XClient::createCover(int x, int y, int width, int height, Rgb colour)
{
    XColor pixel{};
    pixel.red = static_cast<unsigned short>(colour.red * 257);
    pixel.green = static_cast<unsigned short>(colour.green * 257);
    pixel.blue = static_cast<unsigned short>(colour.blue * 257);
    XAllocColor(display_, DefaultColormap(display_, DefaultScreen(display_)), &pixel);
    XSetWindowAttributes attributes{};
    attributes.background_pixel = pixel.pixel;
    attributes.override_redirect = True;
    const Window cover = XCreateWindow(
        display_, root(), x, y, static_cast<unsigned>(width), static_cast<unsigned>(height), 0,
        CopyFromParent, InputOutput, CopyFromParent, CWBackPixel | CWOverrideRedirect, &attributes);
    XMapRaised(display_, cover);
    sync();
    return cover;
}

void XClient::destroy(WindowId window)
{
    withoutErrors([&] { XDestroyWindow(display_, window); });
    paints_->markAll();
}

} // namespace xautomation
