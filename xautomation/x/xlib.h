#ifndef THREEPOINTS_XAUTOMATION_X_XLIB_H
#define THREEPOINTS_XAUTOMATION_X_XLIB_H

// Xlib, for the library's own code that calls it (never for its users'
// headers): its header, the error trap and ownership of what Xlib allocates.

#include <X11/Xlib.h>

namespace xautomation {

// Catches the X errors that requests on `display` cause while it lives, where
// Xlib's default handler would end the process. Xlib has one error handler
// for the whole process: the trap installs its own when it is made and puts
// back the one it replaced when it goes, after a round trip that brings in
// every error its requests caused, so that nothing of it outlives it. Traps
// nest; errors on another display go to the handler that was there before.
class ErrorTrap {
  public:
    explicit ErrorTrap(Display *display);
    ~ErrorTrap();
    ErrorTrap(const ErrorTrap &) = delete;
    ErrorTrap &operator=(const ErrorTrap &) = delete;

    // Whether the server refused one of the requests made since the trap was
    // set; waits for the server to handle them first.
    bool caughtAny();

  private:
    static int record(Display *display, XErrorEvent *event);

    Display *display_;
    XErrorHandler replaced_ = nullptr;
    ErrorTrap *outer_;
    int error_ = Success;
};

struct XFreeDeleter {
    void operator()(void *data) const
    {
        if (data != nullptr)
            XFree(data);
    }
};

} // namespace xautomation

#endif
