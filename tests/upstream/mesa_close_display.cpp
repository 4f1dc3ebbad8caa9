// Shows two faults of Mesa 25's software drivers when a GLX program ends the
// way GLUT ends one: it draws into a mapped single-buffered window, destroys
// its context while it is still current, destroys the window, and closes the
// display. Plain Xlib and GLX, no GLUT. Exits 0 where Mesa is right (Mesa 22
// on llvmpipe and softpipe, Mesa 25 on llvmpipe without --read-front).
//
//   mesa_close_display                 softpipe: SIGSEGV inside XCloseDisplay
//   mesa_close_display --read-front    reads the front buffer first: X error
//                                      BadDrawable on X_ShmPutImage, status 1
//
// Build: c++ -o mesa_close_display mesa_close_display.cpp -lGL -lX11
// Run:   GALLIUM_DRIVER=softpipe ./mesa_close_display   (DISPLAY set)
// docs/upstream/mesa-software-drivers-at-close.md is the report.
#include <GL/gl.h>
#include <GL/glx.h>
#include <X11/Xlib.h>

#include <array>
#include <cstdio>
#include <string_view>

namespace {

int fail(const char *why)
{
    static_cast<void>(std::fprintf(stderr, "mesa_close_display: %s\n", why));
    return 2;
}

} // namespace

int main(int argc, char **argv)
{
    const std::string_view option = argc > 1 ? argv[1] : "";
    Display *display = XOpenDisplay(nullptr);
    if (display == nullptr)
        return fail("cannot open the display");
    const std::array<int, 7> attributes{
        GLX_RENDER_TYPE, GLX_RGBA_BIT, GLX_DRAWABLE_TYPE, GLX_WINDOW_BIT, GLX_DOUBLEBUFFER,
        False,           None};
    int count = 0;
    GLXFBConfig *configs =
        glXChooseFBConfig(display, DefaultScreen(display), attributes.data(), &count);
    if (configs == nullptr || count == 0)
        return fail("no single-buffered RGBA configuration");
    XVisualInfo *visual = glXGetVisualFromFBConfig(display, configs[0]);
    if (visual == nullptr)
        return fail("no visual for the configuration");
    XSetWindowAttributes windowAttributes{};
    windowAttributes.colormap =
        XCreateColormap(display, DefaultRootWindow(display), visual->visual, AllocNone);
    const Window window =
        XCreateWindow(display, DefaultRootWindow(display), 0, 0, 64, 64, 0, visual->depth,
                      InputOutput, visual->visual, CWColormap, &windowAttributes);
    XMapWindow(display, window);
    GLXContext context = glXCreateNewContext(display, configs[0], GLX_RGBA_TYPE, nullptr, True);
    if (context == nullptr || glXMakeContextCurrent(display, window, window, context) == False)
        return fail("cannot make a context current");

    glClearColor(0, 0, 1, 1);
    glClear(GL_COLOR_BUFFER_BIT);
    glFlush();
    if (option == "--read-front") {
        std::array<GLubyte, 4> pixel{};
        glReadBuffer(GL_FRONT);
        glReadPixels(0, 0, 1, 1, GL_RGBA, GL_UNSIGNED_BYTE, pixel.data());
    }

    glXDestroyContext(display, context);
    XDestroyWindow(display, window);
    XFree(visual);
    XFree(configs);
    XCloseDisplay(display);
    return 0;
}
