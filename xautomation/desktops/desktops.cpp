/*
 * Runs openbox or weston as a child process in a temporary home, and lets the constructor return
 * once the process manages a window. Each constructor builds the arguments and a small
 * environment, calls start() and then waits on the display; weston must first say in its log which
 * display it serves. BackgroundService holds home_ and process_ for both. On a failed wait fail()
 * takes the log, drops the process and throws, while the destructor covers the ordinary end.
 */
#include "desktops.h"

#include "xautomation/system/command_search.h"
#include "xautomation/system/files.h"

#include <csignal>
#include <fstream>
#include <stdexcept>
#include <system_error>

#include <sys/stat.h>

namespace xautomation {
namespace {

void removeTree(const std::filesystem::path &path)
{
    // Removal errors are dropped because a destructor calls this; a tree that fail() has removed
    // already counts as no error.
    std::error_code ignored;
    std::filesystem::remove_all(path, ignored);
}

} // namespace

BackgroundService::BackgroundService(const std::string &name)
    : home_(makeTemporaryDirectory("threepoints-" + name))
{
}

BackgroundService::~BackgroundService()
{
    // process_ is null when start() was not reached or fail() has reset it.
    if (process_ && process_->running())
        process_->stop(SIGTERM);
    removeTree(home_);
}

void BackgroundService::start(const ChildProcess::Options &options)
{
    process_ = std::make_unique<ChildProcess>(options);
}

void BackgroundService::fail(const std::string &what)
{
    // The log is read from process_, so it is copied before the reset. An exception from a derived
    // constructor still runs ~BackgroundService, which then has no process to stop.
    const std::string failure = what + ":\n" + log();
    process_.reset();
    removeTree(home_);
    throw std::runtime_error(failure);
}

std::filesystem::path BackgroundService::makeRuntimeDirectory() const
{
    auto runtime = home_ / "runtime";
    std::filesystem::create_directory(runtime);
    // chmod sets the exact mode, whatever the umask left of the one that create_directory gave.
    chmod(runtime.c_str(), 0700);
    return runtime;
}

std::string BackgroundService::log() const
{
    return process_ ? process_->standardOutput() + process_->standardError() : std::string();
}

Openbox::Openbox(const std::string &displayName, milliseconds budget, FontCaches caches)
    : BackgroundService("openbox")
{
    ChildProcess::Options options;
    options.argv = {requireOnPath("openbox", "openbox").string(), "--sm-disable"};
    options.environment = {"DISPLAY=" + displayName, "HOME=" + home_.string(),
                           "XDG_CONFIG_HOME=" + (home_ / "config").string(),
                           "XDG_CACHE_HOME=" + (home_ / "cache").string()};
    if (caches == FontCaches::ColdPrivate) {
        // The machine's fonts and settings, with only a cache directory of
        // its own, which is empty.
        const auto fontsConf = home_ / "fonts.conf";
        // The stream is a temporary that closes at the end of this statement, so the file is
        // complete on disk before openbox starts and loads it.
        std::ofstream(fontsConf)
            << "<?xml version=\"1.0\"?>\n"
               "<!DOCTYPE fontconfig SYSTEM \"urn:fontconfig:fonts.dtd\">\n"
               "<fontconfig>\n"
               "  <include ignore_missing=\"yes\">/etc/fonts/conf.d</include>\n"
               "  <dir>/usr/share/fonts</dir>\n"
               "  <dir>/usr/local/share/fonts</dir>\n"
               "  <cachedir>"
            << (home_ / "font-cache").string()
            << "</cachedir>\n"
               "</fontconfig>\n";
        options.environment.push_back("FONTCONFIG_FILE=" + fontsConf.string());
    }
    start(options);
    if (!waitUntilManaging(displayName, Clock::now() + scaled(budget), *process_))
        fail("openbox did not manage a window");
}

WestonWithXwayland::WestonWithXwayland(milliseconds budget) : BackgroundService("weston")
{
    const auto runtime = makeRuntimeDirectory();

    ChildProcess::Options options;
    options.argv = {requireOnPath("weston", "weston").string(),
                    "--backend=headless-backend.so",
                    "--xwayland",
                    "--width=1600",
                    "--height=1200",
                    "--idle-time=0"};
    options.environment = {"HOME=" + home_.string(), "XDG_RUNTIME_DIR=" + runtime.string(),
                           kSystemPath}; // weston starts Xwayland
    start(options);

    // weston makes the X socket itself, then says which display it is.
    const std::string listening = "xserver listening on display :";
    pollUntil(
        [&] {
            const std::string text = log();
            const auto at = text.find(listening);
            if (at != std::string::npos) {
                const auto number = at + listening.size();
                const auto end = text.find_first_not_of("0123456789", number);
                // The number counts once another character follows it. A log that ends in "display
                // :1" may be the first half of ":12", so end is npos and the next turn looks
                // again; "display :12" with a line end after it gives ":12".
                if (end != std::string::npos && end > number)
                    displayName_ = ":" + text.substr(number, end - number);
            }
            // The wait also stops when weston has ended, since no display would come any more.
            return !displayName_.empty() || !process_->running();
        },
        budget, milliseconds(10));
    // Still empty means that the time ran out or weston ended without naming a display. The wait
    // below counts a new deadline from now, so the constructor can take longer than one budget.
    if (displayName_.empty())
        fail("weston did not offer XWayland");
    // XWayland starts with the first X client; weston's window manager then
    // takes the X windows.
    if (!waitUntilManaging(displayName_, Clock::now() + scaled(budget), *process_))
        fail("weston's XWayland did not manage a window");
}

} // namespace xautomation
