#include "xautomation/servers/glx_window.h"

#include <cstdio>

namespace xautomation {

namespace {

std::nullopt_t fail(const char *program, const char *why, Display *display)
{
    static_cast<void>(std::fprintf(stderr, "%s: %s\n", program, why));
    if (display != nullptr)
        XCloseDisplay(display);
    return std::nullopt;
}

} // namespace

std::optional<GlxWindow> makeGlxWindow(const char *program, const GlxWindowPlace &place)
{
    Display *display = XOpenDisplay(nullptr);
    if (display == nullptr)
        return fail(program, "cannot open the display", nullptr);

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
        return fail(program, "no single-buffered RGBA frame buffer configuration", display);
    GLXFBConfig config = configs[0];
    XFree(configs);
    XVisualInfo *visual = glXGetVisualFromFBConfig(display, config);
    if (visual == nullptr)
        return fail(program, "no visual for the configuration", display);

    const Window root = RootWindow(display, visual->screen);
    XSetWindowAttributes attributes{};
    attributes.colormap = XCreateColormap(display, root, visual->visual, AllocNone);
    attributes.event_mask = place.eventMask;
    const Window window =
        XCreateWindow(display, root, place.x, place.y, place.width, place.height, 0, visual->depth,
                      InputOutput, visual->visual, CWColormap | CWEventMask, &attributes);
    XFree(visual);
    GLXContext context = glXCreateNewContext(display, config, GLX_RGBA_TYPE, nullptr, True);
    if (context == nullptr)
        return fail(program, "cannot create an OpenGL context", display);
    return GlxWindow{display, window, context};
}

void closeGlxWindow(const GlxWindow &window)
{
    glXMakeContextCurrent(window.display, None, None, nullptr);
    glXDestroyContext(window.display, window.context);
    XDestroyWindow(window.display, window.window);
    XCloseDisplay(window.display);
}

} // namespace xautomation
