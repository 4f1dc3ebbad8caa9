#ifndef THREEPOINTS_XAUTOMATION_SYSTEM_SIGNALS_H
#define THREEPOINTS_XAUTOMATION_SYSTEM_SIGNALS_H

// The signals that end a wait: a tool that is told to stop (Ctrl-C, kill)
// stops waiting at once and cleans up after itself.

#include <csignal>
#include <initializer_list>

namespace xautomation {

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

} // namespace xautomation

#endif
