#ifndef THREEPOINTS_XAUTOMATION_XVFB_SERVER_H
#define THREEPOINTS_XAUTOMATION_XVFB_SERVER_H

#include "xautomation/system/child_process.h"

#include <memory>
#include <string>
#include <vector>

namespace xautomation {

// A private Xvfb on the first free display. The server tells its display
// number through -displayfd once it accepts connections, so nothing has to
// guess a free number or wait a fixed time.
class XvfbServer {
  public:
    struct Options {
        int width = 2048; // room for the window at 1280x960 at (100, 150)
        int height = 1536;
        int depth = 24;
        std::vector<std::string> extraArguments;
    };

    // Throws std::runtime_error, with the server's log, when it does not
    // come up within a few seconds.
    XvfbServer();
    explicit XvfbServer(const Options &options);
    ~XvfbServer();
    XvfbServer(const XvfbServer &) = delete;
    XvfbServer &operator=(const XvfbServer &) = delete;

    // ":N", for DISPLAY or -display.
    const std::string &displayName() const { return displayName_; }
    ChildProcess &process() { return *process_; }
    // What the server has written to stdout and stderr.
    std::string log() const;

  private:
    std::unique_ptr<ChildProcess> process_;
    std::string displayName_;
};

// One server for the whole process, started the first time it is asked for
// and stopped at exit: for a test program whose tests each need a display,
// but not one of their own.
XvfbServer &sharedXvfbServer();

} // namespace xautomation

#endif
