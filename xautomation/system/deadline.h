#ifndef THREEPOINTS_XAUTOMATION_SYSTEM_DEADLINE_H
#define THREEPOINTS_XAUTOMATION_SYSTEM_DEADLINE_H

#include "signals.h"

#include <chrono>
#include <thread>

namespace xautomation {

using Clock = std::chrono::steady_clock;
using std::chrono::milliseconds;

// Calls `condition` until it returns true, the budget runs out or a signal
// interrupts the wait, and returns its last result. Never gives up before one
// call has been made.
template <typename Condition>
bool pollUntil(Condition &&condition, milliseconds budget, milliseconds interval = milliseconds(5))
{
    const auto deadline = Clock::now() + budget;
    for (;;) {
        if (condition())
            return true;
        if (Clock::now() >= deadline || interrupted() != 0)
            return false;
        std::this_thread::sleep_for(interval);
    }
}

} // namespace xautomation

#endif
