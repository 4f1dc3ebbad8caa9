#include "xlib.h"

namespace xautomation {
namespace {

// The trap set last, whose handler is the one installed. Xlib's error
// handlers get no pointer of the caller's.
ErrorTrap *&innermost()
{
    // NOLINTNEXTLINE(cppcoreguidelines-avoid-non-const-global-variables)
    thread_local ErrorTrap *trap = nullptr;
    return trap;
}

// Whether requests have been sent that the server has not answered yet.
bool outstanding(Display *display)
{
    return LastKnownRequestProcessed(display) + 1 != NextRequest(display);
}

} // namespace

ErrorTrap::ErrorTrap(Display *display) : display_(display), outer_(innermost())
{
    // Errors of the requests made before are not this trap's.
    if (outstanding(display_))
        XSync(display_, False);
    replaced_ = XSetErrorHandler(record);
    innermost() = this;
}

ErrorTrap::~ErrorTrap()
{
    if (outstanding(display_))
        XSync(display_, False);
    XSetErrorHandler(replaced_);
    innermost() = outer_;
}

bool ErrorTrap::caughtAny()
{
    if (outstanding(display_))
        XSync(display_, False);
    return error_ != Success;
}

// Xlib's handler type, whose event is not const.
// cppcheck-suppress constParameterCallback
int ErrorTrap::record(Display *display, XErrorEvent *event)
{
    ErrorTrap *outermost = innermost();
    for (ErrorTrap *trap = innermost(); trap != nullptr; trap = trap->outer_) {
        if (trap->display_ == display) {
            if (trap->error_ == Success)
                trap->error_ = event->error_code;
            return 0;
        }
        outermost = trap;
    }
    return outermost != nullptr && outermost->replaced_ != nullptr
               ? outermost->replaced_(display, event)
               : 0;
}

} // namespace xautomation
