#ifndef THREEPOINTS_FUZZ_JUDGE_H
#define THREEPOINTS_FUZZ_JUDGE_H

#include "xautomation/programs/program.h"
#include "xautomation/windows/x_client.h"

#include "fuzz/vectors.h"

#include <filesystem>
#include <string>

// One run of the program on a private X server, judged as a user would.
namespace fuzz {

// Puts this process in a network namespace and a mount namespace of its own,
// with a /tmp/.X11-unix of its own: no X server but those it starts itself can be
// reached from it, by any name. False where the machine does not allow it.
bool isolate();

// Empty when `first` is exactly the program's window: 640x480 at (100,150)
// with the exact picture; else what differs.
std::string windowDifference(xautomation::XClient &x, const xautomation::FirstPicture &first);

struct Verdict {
    bool fault = false;
    // "window", "message" or "x-error" (Xlib's report, after GLUT's message
    // or alone); else what went wrong.
    std::string outcome;
};

// Starts a private Xvfb and `program` on it with `vector`, and judges: the
// exact window, then status 0 with no output once it is closed; or an end
// with a non-zero status and GLUT's kind of message, with no window. Never a
// signal, a sanitizer report, or no end within `deadline`. Without
// `isolated`, a vector whose display names might reach any other server is
// not run (std::runtime_error).
Verdict judge(const Vector &vector, const std::filesystem::path &program, bool isolated,
              xautomation::milliseconds deadline);

} // namespace fuzz

#endif
