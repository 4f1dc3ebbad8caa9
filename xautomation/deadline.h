#ifndef THREEPOINTS_XAUTOMATION_DEADLINE_H
#define THREEPOINTS_XAUTOMATION_DEADLINE_H

#include <chrono>
#include <csignal>
#include <initializer_list>
#include <thread>

namespace xautomation {

using Clock = std::chrono::steady_clock;
using std::chrono::milliseconds;

// Set, to the signal's number, when one of the signals named to
// stopWaitingOnSignals arrives.
inline volatile std::sig_atomic_t &interrupted()
{
    static volatile std::sig_atomic_t flag = 0;
    return flag;
}

// From now on SIGINT, SIGTERM, SIGHUP and SIGQUIT end every wait at once
// instead of the process, so that a tool can clean up after itself.
inline void stopWaitingOnSignals()
{
    for (const int signal : {SIGINT, SIGTERM, SIGHUP, SIGQUIT})
        static_cast<void>(std::signal(signal, [](int number) { interrupted() = number; }));
}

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
