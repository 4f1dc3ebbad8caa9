// What desktops know the program's window by (WM_CLASS, _NET_WM_PID) is
// there when a window manager first reads it: at the request to map the
// window, before the window is shown. The test is that window manager, on a
// private Xvfb of its own.
#include "program_fixture.h"

#include <X11/Xlib.h>

#include <optional>
#include <vector>

namespace {

// The properties a window manager reads at the map request.
struct IdentityAtMap {
    bool wmClass = false;
    bool processId = false;
};

class WindowIdentity : public ProgramTest {};

// Events and replies come to the test in the order in which the server
// handled the requests behind them. The program's window is watched from its
// creation on: with the server grabbed, so that the program cannot change
// anything meanwhile, the test asks for the window's property changes and
// reads what it carries already, and notes which events came before. From
// then on the property changes come as events, in their order among the map
// request, and tell what the window carried at the request.
TEST_F(WindowIdentity, IsThereWhenAWindowManagerIsAskedToMapTheWindow)
{
    Display *display = x_.display();
    const auto wmClassAtom = x_.atom("WM_CLASS");
    const auto pidAtom = x_.atom("_NET_WM_PID");
    x_.selectEvents(x_.root(), SubstructureRedirectMask | SubstructureNotifyMask);
    x_.sync();

    std::vector<XEvent> seen;
    xautomation::WindowId window = xautomation::kNoWindow;
    IdentityAtMap atWatch;       // what the window carried when the watch began
    std::size_t watchedFrom = 0; // the first event that came after that
    std::optional<std::size_t> mapRequest;
    const xautomation::XConnection::Listening listening(x_, [&](const XEvent &event) {
        seen.push_back(event);
        if (event.type == CreateNotify && window == xautomation::kNoWindow &&
            event.xcreatewindow.parent == x_.root() &&
            event.xcreatewindow.override_redirect == False) {
            window = event.xcreatewindow.window;
            XGrabServer(display);
            x_.selectEvents(window, PropertyChangeMask);
            atWatch.wmClass = x_.property(window, "WM_CLASS", "STRING").has_value();
            atWatch.processId = x_.property(window, "_NET_WM_PID", "CARDINAL").has_value();
            // What came before the replies is queued already.
            watchedFrom =
                seen.size() + static_cast<std::size_t>(XEventsQueued(display, QueuedAlready));
            XUngrabServer(display);
            XFlush(display);
        }
        if (event.type == MapRequest && window != xautomation::kNoWindow &&
            event.xmaprequest.window == window && !mapRequest)
            mapRequest = seen.size() - 1;
    });

    program_ = launch({}, server_.displayName());
    const auto deadline = xautomation::Deadline::after(kBudget);
    while (!mapRequest && x_.waitForNews(deadline)) {
    }
    ASSERT_TRUE(mapRequest) << "the program's window was not asked to be mapped within "
                            << deadline.allowed().count() << " ms";
    ASSERT_GE(*mapRequest, watchedFrom)
        << "the program asked to map its window before the test could watch it";

    IdentityAtMap atMap = atWatch;
    for (std::size_t i = watchedFrom; i < *mapRequest; ++i) {
        const XEvent &event = seen[i];
        if (event.type != PropertyNotify || event.xproperty.window != window)
            continue;
        const bool set = event.xproperty.state == PropertyNewValue;
        if (event.xproperty.atom == wmClassAtom)
            atMap.wmClass = set;
        else if (event.xproperty.atom == pidAtom)
            atMap.processId = set;
    }
    EXPECT_TRUE(atMap.wmClass) << "WM_CLASS was set after the request to map the window";
    EXPECT_TRUE(atMap.processId) << "_NET_WM_PID was set after the request to map the window";

    // Then as a window manager goes on: the window shown, with the whole of
    // its identity, and closed.
    XMapWindow(display, window);
    x_.sync();
    EXPECT_TRUE(carriesItsIdentity(server_.displayName(), window, *program_));
    EXPECT_TRUE(closesCleanly(x_, window, *program_));
}

} // namespace
