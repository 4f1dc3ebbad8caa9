#ifndef THREEPOINTS_XAUTOMATION_GLUT_DISPLAY_H
#define THREEPOINTS_XAUTOMATION_GLUT_DISPLAY_H

#include "xautomation/servers/xvfb_server.h"

#include <string>

namespace xautomation {

// GLUT initialised in this process on a private Xvfb of its own, so that the
// scene's functions can be driven in windows made here. GLUT can be set up
// once in a process, so there is one of these at most.
class GlutDisplay {
  public:
    // Throws std::runtime_error when the server does not come up.
    explicit GlutDisplay(std::string programName,
                         const XvfbServer::Options &screen = XvfbServer::Options());
    // Leaves the server before it goes, where GLUT allows that.
    ~GlutDisplay();
    GlutDisplay(const GlutDisplay &) = delete;
    GlutDisplay &operator=(const GlutDisplay &) = delete;

    const std::string &displayName() const { return server_.displayName(); }

  private:
    XvfbServer server_;
    // GLUT may keep pointers into its command line.
    std::string programName_;
    std::string displayOption_ = "-display";
    std::string displayArgument_;
};

} // namespace xautomation

#endif
