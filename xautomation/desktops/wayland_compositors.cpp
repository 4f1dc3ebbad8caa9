#include "wayland_compositors.h"

#include "xautomation/system/command_search.h"
#include "xautomation/system/line_reader.h"

#include <algorithm>
#include <array>
#include <cerrno>
#include <fstream>
#include <stdexcept>
#include <system_error>

#include <sys/xattr.h>
#include <unistd.h>

namespace xautomation {
namespace {

// Whether a program carries a file capability, which a sandbox without that
// capability refuses to run (EPERM).
bool carriesCapability(const std::filesystem::path &program)
{
    return getxattr(program.c_str(), "security.capability", nullptr, 0) > 0;
}

} // namespace

WestonWithXwayland::WestonWithXwayland(milliseconds budget) : Desktop("weston")
{
    const auto deadline = Deadline::after(budget);
    ChildProcess::Options options;
    options.argv = {requireOnPath("weston", "weston").string(),
                    "--backend=headless-backend.so",
                    "--xwayland",
                    "--width=1600",
                    "--height=1200",
                    "--idle-time=0"};
    options.environment = {"HOME=" + home_.string(), "XDG_RUNTIME_DIR=" + runtime_.string(),
                           kSystemPath}; // weston starts Xwayland
    start(options);

    // weston makes the X socket itself, then says in its log which display
    // it is.
    const std::string listening = "xserver listening on display :";
    LineReader said(process_->standardErrorFile());
    while (displayName_.empty()) {
        const auto line = said.next(deadline, process_->exitNotice());
        if (!line)
            fail("weston did not offer XWayland");
        if (const auto at = line->find(listening); at != std::string::npos) {
            const auto number = at + listening.size();
            const auto end = line->find_first_not_of("0123456789", number);
            if (end != number)
                displayName_ = ":" + line->substr(number, end - number);
        }
    }
    // XWayland starts with the first X client; weston's window manager then
    // takes the X windows.
    waitUntilManaged("weston's XWayland", Deadline::after(budget));
}

MutterWithXwayland::MutterWithXwayland(milliseconds budget) : Desktop("mutter-wayland")
{
    startBus(budget);
    closesThroughWindowManager_ = true;
    const auto deadline = Deadline::after(budget);
    ChildProcess::Options options;
    // It hands its command DISPLAY, WAYLAND_DISPLAY and XAUTHORITY.
    options.argv = {requireOnPath("mutter", "mutter").string(),
                    "--headless",
                    "--wayland",
                    "--virtual-monitor",
                    "1920x1200",
                    "--",
                    "/bin/sh",
                    "-c",
                    reportingScript()};
    options.environment = environment();
    start(options);
    readReport("mutter", deadline);
    waitUntilManaged("mutter's XWayland", deadline);
}

KwinWithXwayland::KwinWithXwayland(milliseconds budget) : Desktop("kwin-wayland")
{
    startBus(budget);
    closesThroughWindowManager_ = true;
    const auto deadline = Deadline::after(budget);
    std::filesystem::path kwin = requireOnPath("kwin_wayland", "kwin-wayland");
    ChildProcess::Options options;
    // Each application is one argument, a command line of its own.
    options.argv = {kwin.string(),
                    "--virtual",
                    "--xwayland",
                    "--width",
                    "1920",
                    "--height",
                    "1200",
                    "--socket",
                    "wayland-threepoints",
                    "--no-lockscreen",
                    "--no-global-shortcuts",
                    "--no-kactivities"};
    // KWin splits its application's command line as a shell would.
    options.argv.push_back("/bin/sh -c '" + reportingScript() + "'");
    options.environment = environment();
    try {
        start(options);
    } catch (const std::runtime_error &) {
        // Refused (EPERM) for its capability: a copy without it runs.
        if (!carriesCapability(kwin))
            throw;
        const auto copy = home_ / "kwin_wayland";
        std::filesystem::copy_file(kwin, copy);
        options.executable = copy;
        start(options);
    }
    readReport("kwin_wayland", deadline);
    waitUntilManaged("kwin_wayland's XWayland", deadline);
}

Sway::Sway(milliseconds budget) : Desktop("sway")
{
    const auto deadline = Deadline::after(budget);
    const auto sway = requireOnPath("sway", "sway");
    const auto config = home_ / "config";
    std::ofstream(config) << "output HEADLESS-1 mode 1920x1200\n"
                          << "exec /bin/sh -c '" << reportingScript() << "'\n";
    ChildProcess::Options options;
    options.argv = {sway.string(), "--config", config.string()};
    if (geteuid() == 0) {
        // nobody's, with the session's directories made its own.
        std::string name;
        uid_t uid = 0;
        gid_t gid = 0;
        if (!lookUpAccount("nobody", name, uid, gid))
            fail("sway refuses to run as root, and there is no user nobody to run it as");
        const std::array<std::filesystem::path, 3> its{home_, runtime_, config};
        const auto *const refused = std::find_if(its.begin(), its.end(), [&](const auto &path) {
            return chown(path.c_str(), uid, gid) != 0;
        });
        if (refused != its.end())
            throw std::system_error(errno, std::generic_category(), "chown " + refused->string());
        options.argv.insert(options.argv.begin(),
                            {requireOnPath("setpriv", "util-linux").string(),
                             "--reuid=" + std::to_string(uid), "--regid=" + std::to_string(gid),
                             "--clear-groups"});
    }
    // wlroots' headless backend, drawing in software, with no input devices.
    options.environment = environment();
    options.environment.insert(
        options.environment.end(),
        {"WLR_BACKENDS=headless", "WLR_LIBINPUT_NO_DEVICES=1", "WLR_RENDERER=pixman"});
    start(options);
    // wlroots tries the X displays :0 to :32 alone for its XWayland.
    socket_ = readReport("sway (whose XWayland takes one of the displays :0 to :32)", deadline);
    if (socket_.empty())
        fail("sway's command found no SWAYSOCK");
    waitUntilManaged("sway's XWayland", deadline);
}

void Sway::message(WindowId window, const std::string &command, milliseconds budget)
{
    ChildProcess::Options options;
    // sway knows an XWayland window by its X id.
    options.argv = {requireOnPath("swaymsg", "sway").string(), "--socket", socket_,
                    "[id=" + std::to_string(window) + "] " + command};
    options.environment = {kSystemPath};
    const auto done = runToEnd(options, budget);
    if (!done.status.exitedWith(0))
        throw std::runtime_error("swaymsg '" + command + "' " + done.status.describe() + ": " +
                                 done.output + done.error);
}

void Sway::close(XClient & /*x*/, WindowId window, milliseconds budget)
{
    // sway takes no _NET_CLOSE_WINDOW (a task bar's close); its kill closes
    // the window as WM_DELETE_WINDOW does.
    message(window, "kill", budget);
}

void Sway::resize(XClient &x, WindowId window, int width, int height, milliseconds budget)
{
    const auto deadline = Deadline::after(budget);
    message(window,
            "floating enable, border none, resize set width " + std::to_string(width) +
                " px height " + std::to_string(height) + " px",
            budget);
    for (;;) {
        const auto place = x.geometry(window);
        if (!place)
            throw std::runtime_error("the window is gone");
        if (place->width == width && place->height == height)
            return;
        if (!x.waitForNews(deadline))
            throw std::runtime_error("sway did not resize the window to " + std::to_string(width) +
                                     "x" + std::to_string(height) + ", it stayed " +
                                     std::to_string(place->width) + "x" +
                                     std::to_string(place->height));
    }
}

} // namespace xautomation
