#ifndef THREEPOINTS_XAUTOMATION_WINDOWS_MANAGER_READINESS_H
#define THREEPOINTS_XAUTOMATION_WINDOWS_MANAGER_READINESS_H

// Whether a window manager or compositor is ready for the program's window:
// it is once it manages windows, which a probe window shows.

#include "xautomation/system/child_process.h"
#include "xautomation/system/deadline.h"

#include <string>

namespace xautomation {

// Waits until a window manager or compositor manages windows on the display,
// which is when it is ready for the program's: maps a small probe window and
// returns once the manager has taken it (put WM_STATE on it, or a frame around
// it), then destroys the probe. Naming itself on the root is not enough: some
// managers name themselves before they manage, and a window mapped in that
// gap is never managed. Whenever the manager changes the root's properties,
// or stays silent for a moment, while the probe is not yet taken, the probe
// is mapped again, since a map that came in the gap may have been lost or
// left unhandled. False when the deadline passes or `manager` ends first, or
// the display cannot be opened.
bool waitUntilManaging(const std::string &displayName, const Deadline &deadline,
                       ChildProcess &manager);

// Whether some client manages the screen now: holds the root's substructure
// redirection, which only a window manager does. False too when the display
// cannot be opened.
bool someoneManages(const std::string &displayName);

} // namespace xautomation

#endif
