/*
 * Initialises GLUT on an X server of its own, named to it through a made-up command line.
 */
#include "glut_display.h"

#include <GL/glut.h>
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
    // Runs before the members are destroyed, so server_ still exists while GLUT shuts down.
    glutExit();
#endif
}

} // namespace xautomation
