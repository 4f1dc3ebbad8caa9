#ifndef THREEPOINTS_XAUTOMATION_SYSTEM_CHILD_PROCESS_H
#define THREEPOINTS_XAUTOMATION_SYSTEM_CHILD_PROCESS_H

#include "deadline.h"
#include "exit_status.h"
#include "file_descriptor.h"

#include <filesystem>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include <sys/types.h>

namespace xautomation {

// The environment variable that marks a child and everything it starts.
inline constexpr const char *kMarkVariable = "THREEPOINTS_XAUTOMATION_MARK";

// A child process with the given arguments and environment, stdin from
// /dev/null and stdout and stderr captured in files of its own. Its
// environment also carries a mark of its own (kMarkVariable), which every
// process that it starts inherits, however it starts them. It dies
// with the process that started it, and the destructor kills it if it still
// runs, and every process that carries its mark, however detached (a
// shell's `&`, a double fork, setsid), so that nothing it started is left
// behind.
class ChildProcess {
  public:
    struct Options {
        std::vector<std::string> argv;    // argv[0] is the path of the executable
        std::filesystem::path executable; // when not empty, run instead of argv[0]
        std::vector<std::string> environment;
        std::vector<std::pair<int, int>> inheritedFds; // (fd here, fd in the child)
        // In a process group of its own, so that a signal to the starter's
        // group (Ctrl-C at a terminal, timeout's) does not reach it.
        bool ownProcessGroup = false;
        // It runs another program and exits with 128 plus the number of the
        // signal that killed it, as bwrap does: such a status is read back
        // as that signal.
        bool handsOnSignals = false;
    };

    // Throws std::runtime_error when the executable cannot be started.
    explicit ChildProcess(const Options &options);
    ~ChildProcess();
    ChildProcess(const ChildProcess &) = delete;
    ChildProcess &operator=(const ChildProcess &) = delete;

    pid_t pid() const { return pid_; }
    // The value of kMarkVariable in its environment.
    const std::string &mark() const { return mark_; }
    // When the child was forked, for timing it from its very start.
    Clock::time_point startedAt() const { return startedAt_; }

    // A descriptor that becomes readable once the child has ended, for waits
    // that also watch other descriptors; -1 where the kernel has no pidfd.
    int exitNotice() const { return exitNotice_.get(); }

    // Reaps the child if it has ended; true while it runs.
    bool running();
    // Waits until the child ends or the budget runs out.
    std::optional<ExitStatus> waitForExit(milliseconds budget);
    // Sends `signal` and waits for the end, a few seconds (scaled), then
    // kills it and waits again; neither wait is cut short by a signal or by
    // the end of limitTime.
    ExitStatus stop(int signal);

    // The processes that carry its mark, the child's own among them while it
    // runs, and what they started (in case one cleared its environment).
    std::vector<pid_t> markedProcesses() const;
    // Kills every process that carries its mark, the child too, looking again
    // until none is left, and reaps those that are this process's children
    // (see adoptOrphans); waits a little for the others to go.
    void endMarkedProcesses();

    std::string standardOutput() const;
    std::string standardError() const;
    // The file that its stderr goes to, for following what it says as it
    // says it (LineReader).
    std::filesystem::path standardErrorFile() const;

  private:
    // Waits until the child has ended (true) or the deadline passes, or a
    // signal interrupts the wait where `interruptible` says so.
    bool endsBy(const Deadline &deadline, bool interruptible);

    std::string mark_;
    pid_t pid_ = -1;
    FileDescriptor exitNotice_;
    Clock::time_point startedAt_;
    std::optional<ExitStatus> status_;
    bool handsOnSignals_ = false;
    std::filesystem::path captureDir_;
};

// Makes this process the one that orphans among its descendants are handed
// to (a child subreaper), so that what a program started and left behind
// can be reaped here, not by init, once it is ended.
void adoptOrphans();
// Reaps every child of this process that has ended and that no ChildProcess
// waits for any more: the adopted orphans that ended on their own (a
// daemon's process, closed with its window). Called last, once every
// ChildProcess is gone, since a zombie left here would be handed on to init.
void reapEndedOrphans();

// What a command that ran to its end did.
struct Completed {
    ExitStatus status;
    std::string output; // stdout
    std::string error;  // stderr
};

// Runs a command to its end; throws std::runtime_error when it cannot be
// started or does not end within the budget (it is killed then).
Completed runToEnd(const ChildProcess::Options &options, milliseconds budget);

} // namespace xautomation

#endif
