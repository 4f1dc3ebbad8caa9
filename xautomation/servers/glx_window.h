#ifndef THREEPOINTS_XAUTOMATION_SERVERS_GLX_WINDOW_H
#define THREEPOINTS_XAUTOMATION_SERVERS_GLX_WINDOW_H

#include <GL/glx.h>
#include <X11/Xlib.h>

#include <optional>

// A window set up with bare Xlib and GLX as GLUT sets up the program's, for
// the programs that stand beside GLUT: the renderer probe and the
// benchmarks' floor. Plain Xlib, not the library's X connection, so that
// they stay as small as a GLX program can be.
namespace xautomation {

struct GlxWindow {
    Display *display = nullptr;
    Window window = None;
    GLXContext context = nullptr;
};

// Where the window goes, and which events it asks for.
struct GlxWindowPlace {
    int x = 0;
    int y = 0;
    unsigned int width = 1;
    unsigned int height = 1;
    long eventMask = NoEventMask;
};

// Opens $DISPLAY and makes an unmapped window there with the frame buffer
// configuration that GLUT asks for with GLUT_RGB | GLUT_SINGLE, and a context
// for it, not yet current. When one step fails, says which on stderr after
// `program`'s name, and gives nothing (with the display closed).
std::optional<GlxWindow> makeGlxWindow(const char *program, const GlxWindowPlace &place);

// Releases the context, destroys it and the window, and closes the display.
void closeGlxWindow(const GlxWindow &window);

} // namespace xautomation

#endif
