// The floor that threepoints is measured against: the same window (640x480 at
// (100, 150), "my first attemp", a single-buffered RGBA visual) and the same
// picture, drawn by the same scene functions, but set up with bare Xlib and
// GLX instead of GLUT. Like GLUT, it paints on every exposure, follows resizes
// with the viewport, and ends when the window is closed.
#include "scene.h"

#include <GL/gl.h>
#include <GL/glx.h>
#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <X11/Xutil.h>

#include <cstdio>
#include <cstring>

namespace {

int fail(const char *why)
{
    static_cast<void>(std::fprintf(stderr, "bare_glx: %s\n", why));
    return 1;
}

} // namespace

int main()
{
    Display *display = XOpenDisplay(nullptr);
    if (display == nullptr)
        return fail("cannot open the display");

    // What GLUT asks for with GLUT_RGB | GLUT_SINGLE.
    const int wanted[] = {GLX_DRAWABLE_TYPE,
                          GLX_WINDOW_BIT,
                          GLX_RENDER_TYPE,
                          GLX_RGBA_BIT,
                          GLX_DOUBLEBUFFER,
                          False,
                          GLX_RED_SIZE,
                          1,
                          GLX_GREEN_SIZE,
                          1,
                          GLX_BLUE_SIZE,
                          1,
                          None};
    int count = 0;
    GLXFBConfig *configs = glXChooseFBConfig(display, DefaultScreen(display), wanted, &count);
    if (configs == nullptr || count == 0)
        return fail("no single-buffered RGBA frame buffer configuration");
    GLXFBConfig config = configs[0];
    XFree(configs);
    XVisualInfo *visual = glXGetVisualFromFBConfig(display, config);
    if (visual == nullptr)
        return fail("no visual for the configuration");

    const Window root = RootWindow(display, visual->screen);
    XSetWindowAttributes attributes{};
    attributes.colormap = XCreateColormap(display, root, visual->visual, AllocNone);
    attributes.event_mask = ExposureMask | StructureNotifyMask;
    const Window window =
        XCreateWindow(display, root, 100, 150, 640, 480, 0, visual->depth, InputOutput,
                      visual->visual, CWColormap | CWEventMask, &attributes);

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

    GLXContext context = glXCreateNewContext(display, config, GLX_RGBA_TYPE, nullptr, True);
    if (context == nullptr)
        return fail("cannot create an OpenGL context");
    XMapWindow(display, window);
    glXMakeContextCurrent(display, window, window, context);
    XFree(visual);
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
                glXMakeContextCurrent(display, None, None, nullptr);
                glXDestroyContext(display, context);
                XCloseDisplay(display);
                return 0;
            }
            break;
        default:
            break;
        }
    }
}
