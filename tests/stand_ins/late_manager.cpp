// A window manager that names itself on the root (_NET_SUPPORTING_WM_CHECK)
// before it manages, as openbox does while it builds its font caches, for the
// tests of how the X-automation library waits for a desktop:
//
//   late_manager adopts  names itself, and manages only once some window has
//                        been mapped meanwhile, which it then adopts
//   late_manager loses   names itself and takes the root's maps at once, but
//                        loses the first map it is asked for, as if it were
//                        still starting; then says it is done starting by
//                        setting _NET_CLIENT_LIST, and manages every window
//                        mapped from then on
//   late_manager loses-quietly
//                        the same, but says nothing once it is done starting:
//                        nothing changes on the root, and a window's map
//                        that it lost is asked for again only after a silence
//
// Managing here is the least an ICCCM window manager does: it maps what it is
// asked to, passes on configure requests and gives each window WM_STATE. It
// runs on $DISPLAY until it is killed or the server goes.
#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <X11/Xutil.h>

#include <array>
#include <cstring>

namespace {

void setState(Display *display, Window window)
{
    const Atom wmState = XInternAtom(display, "WM_STATE", False);
    const std::array<long, 2> state{NormalState, None};
    XChangeProperty(display, window, wmState, wmState, 32, PropModeReplace,
                    reinterpret_cast<const unsigned char *>(state.data()), 2);
}

void nameItself(Display *display, Window root)
{
    const Window check = XCreateSimpleWindow(display, root, -1, -1, 1, 1, 0, 0, 0);
    const Atom checkAtom = XInternAtom(display, "_NET_SUPPORTING_WM_CHECK", False);
    for (const Window on : {root, check})
        XChangeProperty(display, on, checkAtom, XA_WINDOW, 32, PropModeReplace,
                        reinterpret_cast<const unsigned char *>(&check), 1);
    const char name[] = "Late";
    XChangeProperty(display, check, XInternAtom(display, "_NET_WM_NAME", False),
                    XInternAtom(display, "UTF8_STRING", False), 8, PropModeReplace,
                    reinterpret_cast<const unsigned char *>(name), sizeof name - 1);
}

// Gives WM_STATE to every window that is already mapped at the top level.
void adoptMapped(Display *display, Window root)
{
    Window rootReturn = None, parent = None;
    Window *children = nullptr;
    unsigned int count = 0;
    if (XQueryTree(display, root, &rootReturn, &parent, &children, &count) == 0)
        return;
    for (unsigned int i = 0; i < count; ++i) {
        XWindowAttributes attributes{};
        if (XGetWindowAttributes(display, children[i], &attributes) != 0 &&
            attributes.map_state == IsViewable && attributes.override_redirect == False)
            setState(display, children[i]);
    }
    if (children != nullptr)
        XFree(children);
}

// What it does with the first map it is asked for.
enum class FirstMap { Managed, LostAndTold, LostQuietly };

// Takes the root's maps, then manages until the end.
[[noreturn]] void manage(Display *display, Window root, FirstMap first)
{
    XSelectInput(display, root, SubstructureRedirectMask | SubstructureNotifyMask);
    adoptMapped(display, root);
    XSync(display, False);
    bool starting = first != FirstMap::Managed;
    for (;;) {
        XEvent event;
        XNextEvent(display, &event);
        if (event.type == MapRequest) {
            if (starting) {
                starting = false;
                if (first == FirstMap::LostAndTold)
                    XChangeProperty(display, root, XInternAtom(display, "_NET_CLIENT_LIST", False),
                                    XA_WINDOW, 32, PropModeReplace, nullptr, 0);
                XFlush(display);
                continue;
            }
            setState(display, event.xmaprequest.window);
            XMapWindow(display, event.xmaprequest.window);
            XFlush(display);
        } else if (event.type == ConfigureRequest) {
            const XConfigureRequestEvent &request = event.xconfigurerequest;
            XWindowChanges changes{
                request.x,     request.y,     request.width, request.height, request.border_width,
                request.above, request.detail};
            XConfigureWindow(display, request.window, static_cast<unsigned>(request.value_mask),
                             &changes);
            XFlush(display);
        }
    }
}

} // namespace

int main(int argc, char **argv)
{
    const bool adopts = argc == 2 && std::strcmp(argv[1], "adopts") == 0;
    const bool loses = argc == 2 && std::strcmp(argv[1], "loses") == 0;
    const bool losesQuietly = argc == 2 && std::strcmp(argv[1], "loses-quietly") == 0;
    if (!adopts && !loses && !losesQuietly)
        return 2;
    Display *display = XOpenDisplay(nullptr);
    if (display == nullptr)
        return 1;
    const Window root = DefaultRootWindow(display);
    if (loses || losesQuietly) {
        // Takes the maps before it names itself, so that none is mapped
        // past it.
        XSelectInput(display, root, SubstructureRedirectMask | SubstructureNotifyMask);
        nameItself(display, root);
        manage(display, root, loses ? FirstMap::LostAndTold : FirstMap::LostQuietly);
    }
    XSelectInput(display, root, SubstructureNotifyMask);
    nameItself(display, root);
    XSync(display, False);
    for (;;) {
        XEvent event;
        XNextEvent(display, &event);
        if (event.type == MapNotify && event.xmap.event == root &&
            event.xmap.override_redirect == False)
            manage(display, root, FirstMap::Managed);
    }
}
