#include "xvfb_server.h"

#include "xautomation/system/command_search.h"

#include <cerrno>
#include <csignal>
#include <cstring>
#include <stdexcept>

#include <fcntl.h>
#include <poll.h>
#include <unistd.h>

namespace xautomation {
namespace {

constexpr int kDisplayFdInServer = 3;
constexpr milliseconds kStartBudget(15000);

// Reads the display number that the server writes, newline-terminated, once it
// is ready. Empty when the server exits or the budget runs out first.
std::string readDisplayNumber(int fd, ChildProcess &server)
{
    std::string number;
    const auto deadline = Clock::now() + scaled(kStartBudget);
    while (Clock::now() < deadline && interrupted() == 0) {
        pollfd ready{fd, POLLIN, 0};
        const int waited = poll(&ready, 1, 50);
        if (waited < 0 && errno != EINTR)
            break;
        if (waited > 0) {
            char buffer[16];
            const ssize_t got = read(fd, buffer, sizeof buffer);
            if (got <= 0)
                break; // the server closed the pipe without a number
            number.append(buffer, static_cast<size_t>(got));
            if (const auto end = number.find('\n'); end != std::string::npos)
                return number.substr(0, end);
        }
        if (!server.running())
            break;
    }
    return {};
}

} // namespace

XvfbServer::XvfbServer() : XvfbServer(Options{}) {}

XvfbServer::XvfbServer(const Options &options)
{
    const auto xvfb = requireOnPath("Xvfb", "xvfb");
    int displayPipe[2];
    if (pipe2(displayPipe, O_CLOEXEC) != 0)
        throw std::runtime_error(std::string("pipe2: ") + std::strerror(errno));

    ChildProcess::Options spawn;
    const std::string screen = std::to_string(options.width) + "x" +
                               std::to_string(options.height) + "x" + std::to_string(options.depth);
    spawn.argv = {xvfb.string(), "-displayfd", std::to_string(kDisplayFdInServer), "-screen", "0",
                  screen, "-nolisten", "tcp",
                  // Without -noreset the server resets whenever its last
                  // client goes, which would drop state between two clients.
                  "-noreset"};
    spawn.argv.insert(spawn.argv.end(), options.extraArguments.begin(),
                      options.extraArguments.end());
    spawn.inheritedFds = {{displayPipe[1], kDisplayFdInServer}};
    // A signal to its user's process group (Ctrl-C at a terminal) must not
    // take the server away before its user has cleaned up.
    spawn.ownProcessGroup = true;
    try {
        process_ = std::make_unique<ChildProcess>(spawn);
    } catch (...) {
        close(displayPipe[0]);
        close(displayPipe[1]);
        throw;
    }
    close(displayPipe[1]);
    const std::string number = readDisplayNumber(displayPipe[0], *process_);
    close(displayPipe[0]);
    if (number.empty()) {
        const std::string serverLog = log();
        process_->stop(SIGKILL);
        throw std::runtime_error("Xvfb did not come up:\n" + serverLog);
    }
    displayName_ = ":" + number;
}

XvfbServer::~XvfbServer()
{
    if (process_->running())
        process_->stop(SIGTERM);
}

std::string XvfbServer::log() const
{
    return process_->standardOutput() + process_->standardError();
}

} // namespace xautomation
