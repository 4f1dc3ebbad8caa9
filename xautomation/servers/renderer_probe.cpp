// Prints the OpenGL renderer that a single-buffered RGBA GLX context gets on
// $DISPLAY, so that tests can tell which driver a given environment selects.
#include <GL/gl.h>
#include <GL/glx.h>
#include <X11/Xlib.h>

#include <cstdio>

namespace {

int fail(const char *why)
{
    static_cast<void>(std::fprintf(stderr, "threepoints-renderer-probe: %s\n", why));
    return 1;
}

} // namespace

int main()
{
    Display *display = XOpenDisplay(nullptr);
    if (display == nullptr)
        return fail("cannot open the display");
    int attributes[] = {GLX_RGBA, GLX_RED_SIZE, 1, GLX_GREEN_SIZE, 1, GLX_BLUE_SIZE, 1, None};
    XVisualInfo *visual = glXChooseVisual(display, DefaultScreen(display), attributes);
    if (visual == nullptr)
        return fail("no single-buffered RGBA visual");
    XSetWindowAttributes windowAttributes{};
    windowAttributes.colormap =
        XCreateColormap(display, DefaultRootWindow(display), visual->visual, AllocNone);
    const Window window =
        XCreateWindow(display, DefaultRootWindow(display), 0, 0, 1, 1, 0, visual->depth,
                      InputOutput, visual->visual, CWColormap, &windowAttributes);
    GLXContext context = glXCreateContext(display, visual, nullptr, True);
    if (context == nullptr || glXMakeCurrent(display, window, context) == False)
        return fail("cannot make a context current");
    const bool printed =
        std::printf("%s\n", reinterpret_cast<const char *>(glGetString(GL_RENDERER))) > 0;
    glXMakeCurrent(display, None, nullptr);
    glXDestroyContext(display, context);
    XDestroyWindow(display, window);
    XFree(visual);
    XCloseDisplay(display);
    return printed ? 0 : 1;
}
