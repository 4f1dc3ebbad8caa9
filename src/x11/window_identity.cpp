// Tells desktops whose the program's window is. GLUT sets the window's title
// and hints but neither the class (WM_CLASS, which ICCCM asks of every
// client) nor EWMH's process id, UTF-8 title and icons; GNOME Shell and Plasma
// match a window to its desktop entry by its class, and without it show the
// program in the dock and the task bar as an unknown one, with a generic icon.
//
// The glue reaches the window through Xlib's XMapWindow, with which freeglut
// shows it: the program's own definition of that function comes before
// libX11's for every library the program loads, so freeglut's call comes
// here. The properties are set once, before the window's first map, so that
// a window manager has them when it takes the window; then the call goes on
// to libX11's XMapWindow. main stays as it is everywhere.
#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <dlfcn.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <cstdint>
#include <cstring>
#include <iterator>
#include <vector>

#include "src/x11/window_icon.h"

namespace {

// The class that the desktop entry names (StartupWMClass): instance and
// class alike.
constexpr char kClass[] = "threepoints";

// A top-level window of the program's own, not one of GLUT's override-redirect
// menus, and not yet given its properties.
bool needsIdentity(Display *display, Window window)
{
    static Window done = None; // GLUT makes one top-level window here
    if (window == done)
        return false;
    XWindowAttributes attributes{};
    if (XGetWindowAttributes(display, window, &attributes) == 0 ||
        attributes.override_redirect != False || attributes.c_class != InputOutput)
        return false;
    Window root = None, parent = None;
    Window *children = nullptr;
    unsigned int count = 0;
    if (XQueryTree(display, window, &root, &parent, &children, &count) == 0)
        return false;
    if (children != nullptr)
        XFree(children);
    if (parent != root)
        return false;
    done = window;
    return true;
}

// The window's title (WM_NAME, set by GLUT in the locale's encoding), in UTF-8.
std::vector<unsigned char> utf8Title(Display *display, Window window)
{
    XTextProperty name{};
    if (XGetWMName(display, window, &name) == 0 || name.value == nullptr)
        return {};
    std::vector<unsigned char> title;
    char **list = nullptr;
    int count = 0;
    if (Xutf8TextPropertyToTextList(display, &name, &list, &count) == Success && count > 0) {
        const auto *text = reinterpret_cast<const unsigned char *>(list[0]);
        title.assign(text, text + std::strlen(list[0]));
    }
    if (list != nullptr)
        XFreeStringList(list);
    XFree(name.value);
    return title;
}

void setCardinals(Display *display, Window window, Atom property, const long *values,
                  std::size_t count)
{
    XChangeProperty(display, window, property, XA_CARDINAL, 32, PropModeReplace,
                    reinterpret_cast<const unsigned char *>(values), static_cast<int>(count));
}

void giveIdentity(Display *display, Window window)
{
    std::array<char *, 4> names{
        const_cast<char *>("_NET_WM_PID"), const_cast<char *>("_NET_WM_NAME"),
        const_cast<char *>("_NET_WM_ICON"), const_cast<char *>("UTF8_STRING")};
    std::array<Atom, 4> atoms{};
    XInternAtoms(display, names.data(), static_cast<int>(names.size()), False, atoms.data());
    const auto [pid, netName, icon, utf8] = atoms;

    std::array<char, sizeof kClass> instance{}, classes{};
    std::memcpy(instance.data(), kClass, sizeof kClass);
    std::memcpy(classes.data(), kClass, sizeof kClass);
    XClassHint hint{instance.data(), classes.data()};
    XSetClassHint(display, window, &hint);

    const long processId = getpid();
    setCardinals(display, window, pid, &processId, 1);

    const auto title = utf8Title(display, window);
    XChangeProperty(display, window, netName, utf8, 8, PropModeReplace, title.data(),
                    static_cast<int>(title.size()));

    // Each icon as EWMH lays them out: its width, its height, then its pixels
    // as 0xAARRGGBB. Format 32 properties are arrays of long in Xlib, whatever
    // its size.
    std::vector<long> icons;
    for (const int size : threepoints::kWindowIconSizes) {
        icons.insert(icons.end(), {size, size});
        const auto pixels = threepoints::iconPixels(size);
        std::transform(pixels.begin(), pixels.end(), std::back_inserter(icons),
                       [](std::uint32_t pixel) { return static_cast<long>(0xff000000U | pixel); });
    }
    setCardinals(display, window, icon, icons.data(), icons.size());
}

} // namespace

extern "C" int XMapWindow(Display *display, Window window)
{
    using MapWindow = int (*)(Display *, Window);
    static const auto next = reinterpret_cast<MapWindow>(dlsym(RTLD_NEXT, "XMapWindow"));
    if (needsIdentity(display, window))
        giveIdentity(display, window);
    return next(display, window);
}
