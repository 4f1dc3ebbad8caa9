#ifndef THREEPOINTS_XAUTOMATION_SYSTEM_PROC_H
#define THREEPOINTS_XAUTOMATION_SYSTEM_PROC_H

#include <string>
#include <vector>

#include <sys/types.h>

namespace xautomation {

// What the kernel counts for a process, from /proc/PID/stat and status.
struct ProcessCounters {
    long long cpuTicks = 0;        // user + system time, in clock ticks
    long long contextSwitches = 0; // voluntary + involuntary
    long long residentKiB = 0;     // VmRSS
    long long peakResidentKiB = 0; // VmHWM
};

// The counters of a running process; all -1 when it cannot be read (it has
// gone, say).
ProcessCounters readCounters(pid_t pid);

// The processes whose parent is `parent`.
std::vector<pid_t> childrenOf(pid_t parent);

// The processes whose environment holds `entry` ("NAME=value"), as far as
// this process may read their environments.
std::vector<pid_t> processesWithEnvironment(const std::string &entry);

// A process's command line, its words joined by spaces; empty once it has
// gone, or for a zombie.
std::string commandLineOf(pid_t pid);

// The processor's model name and the number of cores, for reports.
std::string machineDescription();

} // namespace xautomation

#endif
