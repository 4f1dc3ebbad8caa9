#include "desktops.h"

#include <csignal>
#include <stdexcept>
#include <system_error>

#include <sys/stat.h>

namespace harness {
namespace {

std::filesystem::path requireTool(const std::string &name, const std::string &package)
{
    auto path = findOnPath(name);
    if (path.empty())
        throw std::runtime_error(name + " not found on PATH (Debian package " + package +
                                 "; scripts/setup installs it)");
    return path;
}

void removeTree(const std::filesystem::path &path)
{
    std::error_code ignored;
    std::filesystem::remove_all(path, ignored);
}

} // namespace

Openbox::Openbox(const std::string &displayName, XClient &x, milliseconds budget)
    : home_(makeTemporaryDirectory("threepoints-openbox"))
{
    ChildProcess::Options options;
    options.argv = {requireTool("openbox", "openbox").string(), "--sm-disable"};
    options.environment = {"DISPLAY=" + displayName, "HOME=" + home_.string(),
                           "XDG_CONFIG_HOME=" + (home_ / "config").string(),
                           "XDG_CACHE_HOME=" + (home_ / "cache").string()};
    process_ = std::make_unique<ChildProcess>(options);
    if (!pollUntil([&] { return x.windowManagerName() == "Openbox" || !process_->running(); },
                   budget, milliseconds(10)) ||
        !process_->running()) {
        const std::string failure = "openbox did not come up:\n" + log();
        process_.reset();
        removeTree(home_);
        throw std::runtime_error(failure);
    }
}

Openbox::~Openbox()
{
    if (process_->running())
        process_->stop(SIGTERM);
    removeTree(home_);
}

std::string Openbox::log() const
{
    return process_->standardOutput() + process_->standardError();
}

WestonWithXwayland::WestonWithXwayland(milliseconds budget)
    : home_(makeTemporaryDirectory("threepoints-weston"))
{
    // Wayland insists that only its user may enter the runtime directory.
    const auto runtime = home_ / "runtime";
    std::filesystem::create_directory(runtime);
    chmod(runtime.c_str(), 0700);

    ChildProcess::Options options;
    options.argv = {requireTool("weston", "weston").string(),
                    "--backend=headless-backend.so",
                    "--xwayland",
                    "--width=1600",
                    "--height=1200",
                    "--idle-time=0"};
    options.environment = {"HOME=" + home_.string(), "XDG_RUNTIME_DIR=" + runtime.string(),
                           "PATH=/usr/local/bin:/usr/bin:/bin"}; // weston starts Xwayland
    process_ = std::make_unique<ChildProcess>(options);

    // weston makes the X socket itself, then says which display it is.
    const std::string listening = "xserver listening on display :";
    pollUntil(
        [&] {
            const std::string text = log();
            const auto at = text.find(listening);
            if (at != std::string::npos) {
                const auto number = at + listening.size();
                const auto end = text.find_first_not_of("0123456789", number);
                if (end != std::string::npos && end > number)
                    displayName_ = ":" + text.substr(number, end - number);
            }
            return !displayName_.empty() || !process_->running();
        },
        budget, milliseconds(10));
    if (displayName_.empty()) {
        const std::string failure = "weston did not offer XWayland:\n" + log();
        process_.reset();
        removeTree(home_);
        throw std::runtime_error(failure);
    }
}

WestonWithXwayland::~WestonWithXwayland()
{
    if (process_->running())
        process_->stop(SIGTERM);
    removeTree(home_);
}

std::string WestonWithXwayland::log() const
{
    return process_->standardOutput() + process_->standardError();
}

} // namespace harness
