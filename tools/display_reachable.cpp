// Exits 0 when the X display that $DISPLAY names accepts a connection, 1 when
// it does not; prints nothing.
#include <X11/Xlib.h>

int main()
{
    Display *display = XOpenDisplay(nullptr);
    if (display == nullptr)
        return 1;
    XCloseDisplay(display);
    return 0;
}
