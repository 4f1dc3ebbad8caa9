// Prints the OpenGL renderer that a single-buffered RGBA GLX context gets on
// $DISPLAY, so that tests can tell which driver a given environment selects.
#include "xautomation/servers/glx_window.h"

#include <GL/gl.h>

#include <cstdio>

int main()
{
    const auto glx = xautomation::makeGlxWindow("threepoints-renderer-probe", {});
    if (!glx)
        return 1;
    if (glXMakeContextCurrent(glx->display, glx->window, glx->window, glx->context) == False) {
        static_cast<void>(std::fprintf(stderr, "threepoints-renderer-probe: cannot make the "
                                               "context current\n"));
        xautomation::closeGlxWindow(*glx);
        return 1;
    }
    const bool printed =
        std::printf("%s\n", reinterpret_cast<const char *>(glGetString(GL_RENDERER))) > 0;
    xautomation::closeGlxWindow(*glx);
    return printed ? 0 : 1;
}
