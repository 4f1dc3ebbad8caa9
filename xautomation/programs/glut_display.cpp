#include "glut_display.h"

#include <GL/glut.h>
#include <GL/glx.h>
#if __has_include(<GL/freeglut_ext.h>)
#include <GL/freeglut_ext.h>
#endif

#include <array>
#include <utility>

namespace xautomation {

GlutDisplay::GlutDisplay(std::string programName, const XvfbServer::Options &screen)
    : server_(screen), programName_(std::move(programName)), displayArgument_(server_.displayName())
{
    std::array<char *, 4> argv{programName_.data(), displayOption_.data(), displayArgument_.data(),
                               nullptr};
    int argc = 3;
    glutInit(&argc, argv.data());
}

GlutDisplay::~GlutDisplay()
{
#if defined(FREEGLUT)
    // freeglut destroys a window while its context is still current, and
    // Mesa 25 then puts the front buffer into the window that is gone at the
    // close of the display: an X error, which ends the process with status 1
    // (docs/upstream/mesa-software-drivers-at-close.md). Released first,
    // the context has nothing left to put.
    if (Display *display = glXGetCurrentDisplay())
        glXMakeCurrent(display, None, nullptr);
    glutExit();
#endif
}

} // namespace xautomation
