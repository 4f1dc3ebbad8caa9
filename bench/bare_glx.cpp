// The floor that threepoints is measured against: the same window (640x480 at
// (100, 150), "my first attemp", a single-buffered RGBA visual) and the same
// picture, drawn by the same scene functions, but set up with bare Xlib and
// GLX instead of GLUT. Like GLUT, it paints on every exposure, follows resizes
// with the viewport, and ends when the window is closed.
#include "scene.h"
#include "xautomation/servers/glx_window.h"

#include <GL/gl.h>
#include <X11/Xatom.h>
#include <X11/Xutil.h>

int main()
{
    // The frame buffer configuration that GLUT asks for with GLUT_RGB |
    // GLUT_SINGLE, in its place and size.
    const auto glx = xautomation::makeGlxWindow(
        "bare_glx", {100, 150, 640, 480, ExposureMask | StructureNotifyMask});
    if (!glx)
        return 1;
    Display *display = glx->display;
    const Window window = glx->window;

    XSizeHints hints{};
    hints.flags = USPosition | USSize;
    hints.x = 100;
    hints.y = 150;
    hints.width = 640;
    hints.height = 480;
    char title[] = "my first attemp";
    char *titles[] = {title};
    XTextProperty name{};
    XStringListToTextProperty(titles, 1, &name);
    XSetWMProperties(display, window, &name, &name, nullptr, 0, &hints, nullptr, nullptr);
    XFree(name.value);
    Atom deleteWindow = XInternAtom(display, "WM_DELETE_WINDOW", False);
    XSetWMProtocols(display, window, &deleteWindow, 1);

    XMapWindow(display, window);
    glXMakeContextCurrent(display, window, window, glx->context);
    initDrawingState();

    for (;;) {
        XEvent event;
        XNextEvent(display, &event);
        switch (event.type) {
        case Expose:
            if (event.xexpose.count == 0)
                displayScene();
            break;
        case ConfigureNotify:
            glViewport(0, 0, event.xconfigure.width, event.xconfigure.height);
            break;
        case ClientMessage:
            if (static_cast<Atom>(event.xclient.data.l[0]) == deleteWindow) {
                xautomation::closeGlxWindow(*glx);
                return 0;
            }
            break;
        default:
            break;
        }
    }
}
