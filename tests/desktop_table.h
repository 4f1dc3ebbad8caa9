#ifndef THREEPOINTS_TESTS_DESKTOP_TABLE_H
#define THREEPOINTS_TESTS_DESKTOP_TABLE_H

// The table of desktops by checks: each desktop, started for one test and
// ended after it, put to the same checks (the exact picture in its window, the
// exact picture after a resize, where the window lands, what desktops know it
// by, and a clean close). The checks are here; the rows are given where the
// table is instantiated: the suite's desktops in desktop_test.cpp, those of
// the desktops role in desktop_role_test.cpp.

#include "cases.h"
#include "program_fixture.h"
#include "xautomation/desktops/desktop.h"

#include <memory>
#include <string>
#include <vector>

namespace desktops {

struct OnDesktop : cases::Row {
    xautomation::Desktop::Kind desktop;
    // The program's Mesa driver (GALLIUM_DRIVER), where it is not the
    // default.
    const char *driver = nullptr;
    // Where the window's outer top-left corner lands (its frame's, where
    // the desktop puts one around it) and the size it is shown at: where the
    // program asks to be, (100, 150) at 640x480, wherever the desktop
    // honours it; sway's tiling instead.
    int outerX = threepoints::kWindowX;
    int outerY = threepoints::kWindowY;
    int width = threepoints::kWindowWidth;
    int height = threepoints::kWindowHeight;
};

class Each : public ::testing::TestWithParam<OnDesktop> {
  protected:
    void SetUp() override;

    // What the desktop said, for a failure's message.
    std::string log() const;
    // Why the program ended by a signal, where the driver's own fault at the
    // close of a display explains it: the report's name and what its small
    // program of its own shows here. Empty where that program is not killed
    // by a signal, as on every driver but softpipe of Mesa 25.
    std::string driversFaultAtClose() const;
    // Killed by a signal without a word; in a sanitizer build, stopped by
    // AddressSanitizer's report of a fault inside XCloseDisplay (a double
    // free, which it tells from the plain build's crash).
    bool endedAsTheDriversFaultAtCloseEndsIt(const xautomation::ExitStatus &status) const;

    std::vector<std::string> environment_; // the program's, beyond the display
    std::unique_ptr<xautomation::Desktop> desktop_;
    std::unique_ptr<xautomation::XClient> x_;
    std::unique_ptr<xautomation::ChildProcess> program_;
    xautomation::WindowId window_ = xautomation::kNoWindow;
};

// The desktops that say where they put the window: those that draw no frame,
// and those that tell the frame they drew around it (_NET_FRAME_EXTENTS).
// weston tells nothing of its frame, which it draws in a window with a
// shadow beyond.
class Placing : public Each {};

} // namespace desktops

#endif
