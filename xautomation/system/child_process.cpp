#include "child_process.h"

#include "file_descriptor.h"
#include "files.h"
#include "proc.h"

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <csignal>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <sstream>
#include <stdexcept>
#include <system_error>

#include <fcntl.h>
#include <poll.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>
#if defined(__linux__)
#include <sys/prctl.h>
#endif

namespace xautomation {
namespace {

// File descriptors handed to a child are first moved at least this high, so
// that putting them in place in the child never overwrites one another.
constexpr int kStagingFd = 64;

std::runtime_error systemError(const std::string &what)
{
    return std::runtime_error(what + ": " + std::strerror(errno));
}

FileDescriptor stagedCopy(int fd)
{
    FileDescriptor copy(fcntl(fd, F_DUPFD_CLOEXEC, kStagingFd));
    if (!copy.valid())
        throw systemError("fcntl(F_DUPFD_CLOEXEC)");
    return copy;
}

std::vector<char *> cStrings(std::vector<std::string> &strings)
{
    std::vector<char *> pointers(strings.size() + 1, nullptr); // argv ends in a null
    // Not const: a const string's data() is const char *, which exec does not take.
    std::transform(strings.begin(), strings.end(), pointers.begin(),
                   // cppcheck-suppress constParameterReference
                   [](std::string &s) { return s.data(); });
    return pointers;
}

// Unique to one child of one process: the pid, a count and the time.
std::string freshMark()
{
    static std::atomic<unsigned long> count{0};
    return std::to_string(getpid()) + "." + std::to_string(++count) + "." +
           std::to_string(Clock::now().time_since_epoch().count());
}

} // namespace

Completed runToEnd(const ChildProcess::Options &options, milliseconds budget)
{
    ChildProcess process(options);
    const auto status = process.waitForExit(budget);
    if (!status)
        throw std::runtime_error(options.argv[0] + " did not end within " +
                                 std::to_string(scaled(budget).count()) + " ms");
    return {*status, process.standardOutput(), process.standardError()};
}

ChildProcess::ChildProcess(const Options &options)
    : mark_(freshMark()), handsOnSignals_(options.handsOnSignals)
{
    if (options.argv.empty())
        throw std::invalid_argument("ChildProcess: no executable");
    captureDir_ = makeTemporaryDirectory("threepoints-child");

    // Everything the child needs is prepared here: after fork it may only make
    // async-signal-safe calls.
    std::vector<std::pair<FileDescriptor, int>> moves; // (staged copy, fd in the child)
    auto stageFile = [&](const std::filesystem::path &path, int flags, int target) {
        const FileDescriptor file(open(path.c_str(), flags | O_CLOEXEC, 0600));
        if (!file.valid())
            throw systemError("open " + path.string());
        moves.emplace_back(stagedCopy(file.get()), target);
    };
    stageFile("/dev/null", O_RDONLY, STDIN_FILENO);
    stageFile(captureDir_ / "stdout", O_WRONLY | O_CREAT | O_TRUNC, STDOUT_FILENO);
    stageFile(captureDir_ / "stderr", O_WRONLY | O_CREAT | O_TRUNC, STDERR_FILENO);
    for (const auto &[fd, target] : options.inheritedFds)
        moves.emplace_back(stagedCopy(fd), target);

    // The child reports a failed exec through this pipe; a successful exec
    // closes it unwritten.
    Pipe execReport = makePipe();

    std::vector<std::string> argv = options.argv;
    const std::string executable =
        options.executable.empty() ? options.argv[0] : options.executable.string();
    std::vector<std::string> environment = options.environment;
    environment.push_back(std::string(kMarkVariable) + "=" + mark_);
    // The time scale goes on to what it starts, whose waits stretch alike.
    const std::string scale = std::string(kTimeScaleVariable) + "=";
    if (const char *value = std::getenv(kTimeScaleVariable);
        value != nullptr &&
        std::none_of(environment.begin(), environment.end(),
                     [&](const std::string &entry) { return entry.rfind(scale, 0) == 0; }))
        environment.push_back(scale + value);
    std::vector<char *> argvPointers = cStrings(argv);
    std::vector<char *> environmentPointers = cStrings(environment);
    // Read by the child on Linux, below; cppcheck checks without __linux__.
    // cppcheck-suppress unreadVariable
    const pid_t parent = getpid();

    startedAt_ = Clock::now();
    pid_ = fork();
    if (pid_ < 0)
        throw systemError("fork");
    const bool ownGroup = options.ownProcessGroup;
    if (pid_ == 0) {
        if (ownGroup)
            setpgid(0, 0);
#if defined(__linux__)
        prctl(PR_SET_PDEATHSIG, SIGKILL);
        if (getppid() != parent)
            _exit(127);
#endif
        for (const auto &[staged, target] : moves)
            if (dup2(staged.get(), target) < 0)
                _exit(127);
        for (int fd = 3; fd < kStagingFd; ++fd) {
            bool keep = fd == execReport.writing.get();
            for (const auto &move : moves)
                keep = keep || move.second == fd;
            if (!keep)
                close(fd);
        }
        execve(executable.c_str(), argvPointers.data(), environmentPointers.data());
        const int error = errno;
        [[maybe_unused]] ssize_t written = write(execReport.writing.get(), &error, sizeof error);
        _exit(127);
    }

    moves.clear();
    execReport.writing.reset();
    int execError = 0;
    ssize_t got = 0;
    do
        got = read(execReport.reading.get(), &execError, sizeof execError);
    while (got < 0 && errno == EINTR);
    execReport.reading.reset();
    if (got > 0) {
        waitForExit(milliseconds(1000));
        pid_ = -1;
        std::filesystem::remove_all(captureDir_);
        throw std::runtime_error("cannot run " + executable + ": " + std::strerror(execError));
    }
#if defined(SYS_pidfd_open)
    exitNotice_ = FileDescriptor(static_cast<int>(syscall(SYS_pidfd_open, pid_, 0)));
#endif
}

ChildProcess::~ChildProcess()
{
    if (pid_ > 0 && running())
        stop(SIGKILL);
    if (pid_ > 0)
        endMarkedProcesses();
    std::error_code ignored;
    std::filesystem::remove_all(captureDir_, ignored);
}

bool ChildProcess::running()
{
    if (status_)
        return false;
    int raw = 0;
    const pid_t reaped = waitpid(pid_, &raw, WNOHANG);
    if (reaped != pid_)
        return reaped == 0 || (reaped < 0 && errno == EINTR);
    ExitStatus status;
    if (WIFEXITED(raw) && handsOnSignals_ && WEXITSTATUS(raw) > 128 &&
        WEXITSTATUS(raw) - 128 < NSIG)
        status.signal = WEXITSTATUS(raw) - 128;
    else if (WIFEXITED(raw))
        status.code = WEXITSTATUS(raw);
    else if (WIFSIGNALED(raw))
        status.signal = WTERMSIG(raw);
    status_ = status;
    return false;
}

bool ChildProcess::endsBy(const Deadline &deadline, bool interruptible)
{
    while (running()) {
        if (deadline.passed() || (interruptible && interrupted() != 0))
            return false;
        if (exitNotice_.valid()) {
            pollfd ended{exitNotice_.get(), POLLIN, 0};
            poll(&ended, 1, deadline.pollTimeout());
        } else {
            // Without a pidfd there is nothing to wait on: it is looked at
            // now and then.
            std::this_thread::sleep_for(milliseconds(2));
        }
    }
    return true;
}

std::optional<ExitStatus> ChildProcess::waitForExit(milliseconds budget)
{
    endsBy(Deadline::after(budget), true);
    return status_;
}

ExitStatus ChildProcess::stop(int signal)
{
    // Not cut short by an interrupt: this is how a tool cleans up after one.
    constexpr milliseconds kToEndAsAsked(5000);
    constexpr milliseconds kToEndWhenKilled(60000);
    if (running())
        kill(pid_, signal);
    if (!endsBy(Deadline::forCleanup(kToEndAsAsked), false)) {
        kill(pid_, SIGKILL);
        endsBy(Deadline::forCleanup(kToEndWhenKilled), false);
    }
    return status_.value_or(ExitStatus{});
}

std::vector<pid_t> ChildProcess::markedProcesses() const
{
    std::vector<pid_t> processes =
        processesWithEnvironment(std::string(kMarkVariable) + "=" + mark_);
    // The list grows as it is walked, so that the children of children are found.
    for (size_t i = 0; i < processes.size(); ++i)
        for (const pid_t child : childrenOf(processes[i]))
            if (std::find(processes.begin(), processes.end(), child) == processes.end())
                processes.push_back(child); // cppcheck-suppress useStlAlgorithm
    return processes;
}

void ChildProcess::endMarkedProcesses()
{
    std::vector<pid_t> ended;
    // A process may start another while the others are ended; once one round
    // finds none, none is left to start more.
    constexpr int kRounds = 100;
    for (int round = 0; round < kRounds; ++round) {
        const auto found = markedProcesses();
        if (found.empty())
            break;
        for (const pid_t process : found) {
            if (process == getpid())
                continue;
            if (process == pid_)
                stop(SIGKILL);
            else
                kill(process, SIGKILL);
            if (std::find(ended.begin(), ended.end(), process) == ended.end())
                ended.push_back(process);
        }
        // Reaped at once when they are ours: a zombie carries no environment,
        // so the next round does not find them again.
        for (const pid_t process : ended)
            if (process != pid_)
                waitpid(process, nullptr, WNOHANG);
    }
    const auto deadline = Deadline::forCleanup(milliseconds(2000));
    for (const pid_t process : ended) {
        if (process == pid_)
            continue;
        // Ours: a blocking wait, quick after SIGKILL. Another's (an orphan
        // that init adopted): gone once init has reaped it.
        if (waitpid(process, nullptr, 0) < 0)
            while (kill(process, 0) == 0 && !deadline.passed())
                std::this_thread::sleep_for(milliseconds(1));
    }
}

void adoptOrphans()
{
#if defined(__linux__)
    prctl(PR_SET_CHILD_SUBREAPER, 1);
#endif
}

void reapEndedOrphans()
{
    while (waitpid(-1, nullptr, WNOHANG) > 0) {
    }
}

std::string ChildProcess::standardOutput() const
{
    return readFile(captureDir_ / "stdout");
}

std::string ChildProcess::standardError() const
{
    return readFile(standardErrorFile());
}

std::filesystem::path ChildProcess::standardErrorFile() const
{
    return captureDir_ / "stderr";
}

} // namespace xautomation
