#ifndef THREEPOINTS_XAUTOMATION_SYSTEM_DEADLINE_H
#define THREEPOINTS_XAUTOMATION_SYSTEM_DEADLINE_H

#include "signals.h"

#include <chrono>
#include <thread>

namespace xautomation {

using Clock = std::chrono::steady_clock;
using std::chrono::milliseconds;

// One time scale for every wait: each budget given to a wait of the
// library's is multiplied by the number in THREEPOINTS_TIME_SCALE (1 when it
// is unset), so that on a slow machine or in a sanitizer build every wait
// stretches at once, as the tests' CTest timeouts stretch with the CMake
// variable of the same name. The child processes that the library starts are
// handed the same scale.
inline constexpr const char *kTimeScaleVariable = "THREEPOINTS_TIME_SCALE";

// The time scale; throws std::runtime_error when THREEPOINTS_TIME_SCALE holds
// anything but a positive number.
double timeScale();

// Says that this process is stopped once `limit` (times the time scale) has
// passed since it started, as CTest stops a test program after its timeout:
// from then on no wait lasts past a margin before that end, so that a wait
// that fails says which event did not come before the process is stopped,
// however many waits came before it.
void limitTime(milliseconds limit);

// What a wait with `budget` may take: the budget times the time scale, and
// no more than is left before the end of limitTime, if any.
milliseconds scaled(milliseconds budget);

// The moment by which an event must have come: made only from a budget,
// through the time scale, so that no wait of the library's or its users' can
// forget to stretch it.
class Deadline {
  public:
    // `budget` from now, scaled (see scaled()).
    static Deadline after(milliseconds budget) { return Deadline(scaled(budget)); }
    // `budget` from now, times the time scale but past the end of limitTime:
    // for ending what the process started, which is what that end's margin
    // is kept for.
    static Deadline forCleanup(milliseconds budget);

    // This deadline, or `moment` when it comes first: a shorter wait within
    // this one (for a quiet spell, say).
    Deadline atMost(Clock::time_point moment) const;
    // The earlier of the two.
    static Deadline earlier(const Deadline &one, const Deadline &other)
    {
        return one.when_ <= other.when_ ? one : other;
    }

    Clock::time_point when() const { return when_; }
    bool passed() const { return Clock::now() >= when_; }
    // What is left, rounded up to a whole millisecond, for poll(2); 0 once
    // it has passed.
    int pollTimeout() const;
    // The budget that it was made from, scaled: for saying how long a wait
    // that failed lasted.
    milliseconds allowed() const { return allowed_; }

  private:
    explicit Deadline(milliseconds allowed) : when_(Clock::now() + allowed), allowed_(allowed) {}

    Clock::time_point when_;
    milliseconds allowed_;
};

// Calls `condition` until it returns true, the (scaled) budget runs out or a
// signal interrupts the wait, and returns its last result. Never gives up
// before one call has been made.
template <typename Condition>
bool pollUntil(Condition &&condition, milliseconds budget, milliseconds interval = milliseconds(5))
{
    const auto deadline = Deadline::after(budget);
    for (;;) {
        if (condition())
            return true;
        if (deadline.passed() || interrupted() != 0)
            return false;
        std::this_thread::sleep_for(interval);
    }
}

} // namespace xautomation

#endif
