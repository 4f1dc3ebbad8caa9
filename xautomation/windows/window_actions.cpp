#include "window_actions.h"

#include "xautomation/x/xlib.h"

#include <stdexcept>
#include <string>

namespace xautomation {
void WindowActions::resize(WindowId window, int width, int height, milliseconds budget)
{
    x_.selectEvents(window, StructureNotifyMask);
    x_.handleQueuedEvents(); // older news: only a change from the size now counts
    const auto before = x_.geometry(window);
    if (!before || (before->width == width && before->height == height))
        return;
    bool changed = false;
    const XConnection::Listening listening(x_, [&](const XEvent &event) {
        changed = changed || (event.type == ConfigureNotify && event.xconfigure.window == window &&
                              (event.xconfigure.width != before->width ||
                               event.xconfigure.height != before->height));
    });
    x_.withoutErrors([&] {
        XResizeWindow(x_.display(), window, static_cast<unsigned>(width),
                      static_cast<unsigned>(height));
    });
    // Any change counts: a program that keeps its own size answers the
    // request with one back, which may come in the same batch of news.
    const auto deadline = Deadline::after(budget);
    while (!changed)
        if (!x_.waitForNews(deadline))
            throw std::runtime_error("the window was not resized to " + std::to_string(width) +
                                     "x" + std::to_string(height) + " within " +
                                     std::to_string(deadline.allowed().count() / 1000) + " s");
}

void WindowActions::move(WindowId window, int x, int y)
{
    x_.withoutErrors([&] { XMoveWindow(x_.display(), window, x, y); });
}

void WindowActions::sendClientMessage(WindowId to, long mask, WindowId about, const char *type,
                                      long first, long second)
{
    XEvent event{};
    event.xclient.type = ClientMessage;
    event.xclient.window = about;
    event.xclient.message_type = x_.atom(type);
    event.xclient.format = 32;
    event.xclient.data.l[0] = first;
    event.xclient.data.l[1] = second;
    x_.withoutErrors([&] { XSendEvent(x_.display(), to, False, mask, &event); });
}

void WindowActions::requestClose(WindowId window)
{
    sendClientMessage(window, NoEventMask, window, "WM_PROTOCOLS",
                      static_cast<long>(x_.atom("WM_DELETE_WINDOW")), CurrentTime);
}

void WindowActions::requestCloseThroughWindowManager(WindowId window)
{
    // Source 2: from a pager or task bar, that is at the user's own request.
    sendClientMessage(x_.root(), SubstructureRedirectMask | SubstructureNotifyMask, window,
                      "_NET_CLOSE_WINDOW", CurrentTime, 2);
}

void WindowActions::requestActivate(WindowId window)
{
    // Source 2: from a pager or task bar, that is at the user's own request.
    sendClientMessage(x_.root(), SubstructureRedirectMask | SubstructureNotifyMask, window,
                      "_NET_ACTIVE_WINDOW", 2, CurrentTime);
}

WindowId WindowActions::createCover(int x, int y, int width, int height, Rgb colour)
{
    Display *display = x_.display();
    XColor pixel{};
    pixel.red = static_cast<unsigned short>(colour.red * 257);
    pixel.green = static_cast<unsigned short>(colour.green * 257);
    pixel.blue = static_cast<unsigned short>(colour.blue * 257);
    Window cover = None;
    x_.withoutErrors([&] {
        XAllocColor(display, DefaultColormap(display, DefaultScreen(display)), &pixel);
        XSetWindowAttributes attributes{};
        attributes.background_pixel = pixel.pixel;
        attributes.override_redirect = True;
        cover = XCreateWindow(display, x_.root(), x, y, static_cast<unsigned>(width),
                              static_cast<unsigned>(height), 0, CopyFromParent, InputOutput,
                              CopyFromParent, CWBackPixel | CWOverrideRedirect, &attributes);
        XMapRaised(display, cover);
    });
    // Its end is news to whoever watches what it covers.
    x_.selectEvents(cover, StructureNotifyMask);
    return cover;
}

void WindowActions::destroy(WindowId window)
{
    x_.withoutErrors([&] { XDestroyWindow(x_.display(), window); });
}

} // namespace xautomation
