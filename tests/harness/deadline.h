#ifndef THREEPOINTS_HARNESS_DEADLINE_H
#define THREEPOINTS_HARNESS_DEADLINE_H

#include <chrono>
#include <thread>

namespace harness {

using Clock = std::chrono::steady_clock;
using std::chrono::milliseconds;

// Calls `condition` until it returns true or `budget` has run out, and returns
// its last result. Never gives up before one call has been made.
template <typename Condition>
bool pollUntil(Condition &&condition, milliseconds budget, milliseconds interval = milliseconds(5))
{
    const auto deadline = Clock::now() + budget;
    for (;;) {
        if (condition())
            return true;
        if (Clock::now() >= deadline)
            return false;
        std::this_thread::sleep_for(interval);
    }
}

} // namespace harness

#endif
