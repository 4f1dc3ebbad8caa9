#include "xvfb_server.h"

#include "xautomation/system/command_search.h"
#include "xautomation/system/file_descriptor.h"
#include "xautomation/system/line_reader.h"

#include <csignal>
#include <stdexcept>

namespace xautomation {
namespace {

constexpr int kDisplayFdInServer = 3;
constexpr milliseconds kStartBudget(15000);

} // namespace

XvfbServer::XvfbServer() : XvfbServer(Options{}) {}

XvfbServer::XvfbServer(const Options &options)
{
    const auto xvfb = requireOnPath("Xvfb", "xvfb");
    Pipe displayPipe = makePipe();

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
    spawn.inheritedFds = {{displayPipe.writing.get(), kDisplayFdInServer}};
    // A signal to its user's process group (Ctrl-C at a terminal) must not
    // take the server away before its user has cleaned up.
    spawn.ownProcessGroup = true;
    process_ = std::make_unique<ChildProcess>(spawn);
    displayPipe.writing.reset();
    // The display number, once the server accepts connections.
    LineReader said(std::move(displayPipe.reading));
    const auto number = said.next(Deadline::after(kStartBudget), process_->exitNotice());
    if (!number || number->empty()) {
        const std::string serverLog = log();
        process_->stop(SIGKILL);
        throw std::runtime_error("Xvfb did not come up:\n" + serverLog);
    }
    displayName_ = ":" + *number;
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

XvfbServer &sharedXvfbServer()
{
    static XvfbServer server;
    return server;
}

} // namespace xautomation
