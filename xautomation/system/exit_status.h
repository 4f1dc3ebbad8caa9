#ifndef THREEPOINTS_XAUTOMATION_SYSTEM_EXIT_STATUS_H
#define THREEPOINTS_XAUTOMATION_SYSTEM_EXIT_STATUS_H

#include <cstring>
#include <string>

namespace xautomation {

// How a process ended.
struct ExitStatus {
    int code = -1;  // exit code when it exited, else -1
    int signal = 0; // signal that killed it, else 0

    bool exitedWith(int expected) const { return signal == 0 && code == expected; }
    std::string describe() const
    {
        if (signal != 0)
            return "killed by signal " + std::to_string(signal) + " (" + strsignal(signal) + ")";
        return "exited with status " + std::to_string(code);
    }
};

} // namespace xautomation

#endif
