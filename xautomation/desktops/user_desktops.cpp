/*
 * Starts full desktop sessions, each with a private home and runtime directory and, except for
 * sway, a session bus. The DesktopSession constructor has the bus running before a derived
 * constructor builds the environment that names it. Window managers on X11 then go through
 * startWindowManager on a given display. The Wayland compositors start with a script from
 * reportingScript, and readReport learns from its pipe which display they serve. Both routes end
 * in waitUntilManaged on displayName_, and firstLine does the timed reading for the bus address
 * and for the report.
 */
#include "user_desktops.h"

#include "xautomation/system/command_search.h"

#include <algorithm>
#include <array>
#include <cerrno>
#include <csignal>
#include <fstream>
#include <optional>
#include <stdexcept>
#include <system_error>
#include <utility>

#include <fcntl.h>
#include <poll.h>
#include <pwd.h>
#include <sys/stat.h>
#include <sys/xattr.h>
#include <unistd.h>

namespace xautomation {
namespace {

// A descriptor closed at the end of its scope.
class Descriptor {
  public:
    explicit Descriptor(int fd) : fd_(fd) {}
    ~Descriptor()
    {
        if (fd_ >= 0)
            close(fd_);
    }
    // A copy would close the same descriptor a second time, by when the number might belong to
    // another file.
    Descriptor(const Descriptor &) = delete;
    Descriptor &operator=(const Descriptor &) = delete;
    int get() const { return fd_; }
    void reset()
    {
        if (fd_ >= 0)
            close(fd_);
        // The -1 keeps the destructor from closing the descriptor again.
        fd_ = -1;
    }

  private:
    int fd_;
};

// The first line written to `fd` (without its end), once it has come; nothing
// when the deadline passes, `writer` ends or the writing side closes first.
std::optional<std::string> firstLine(int fd, Clock::time_point deadline, ChildProcess &writer)
{
    // A line may arrive in pieces, so the bytes are gathered across reads: ":1" followed by "2"
    // and a line end gives ":12".
    std::string text;
    for (;;) {
        const auto now = Clock::now();
        if (now >= deadline || interrupted() != 0 || !writer.running())
            return std::nullopt;
        // The second entry wakes the poll when the writer ends, and the check at the top of the
        // loop then returns. When exitNotice() is negative just the first entry is polled, and an
        // exit is noticed at the next wake-up or at the deadline.
        std::array<pollfd, 2> fds{{{fd, POLLIN, 0}, {writer.exitNotice(), POLLIN, 0}}};
        // The cast rounds down, so 0.4 ms left would become 0 and the loop would spin until the
        // deadline. With 1 added it waits 1 ms, and 20.4 ms becomes 21.
        const auto left = std::chrono::duration_cast<milliseconds>(deadline - now).count() + 1;
        // A timeout (0) and an interrupted poll (-1) both go back to the checks at the top.
        if (poll(fds.data(), writer.exitNotice() >= 0 ? 2 : 1, static_cast<int>(left)) <= 0)
            continue;
        // A writing side that closes with nothing left to read raises POLLHUP without POLLIN; it
        // has to pass here so that read() can report the end of file.
        if ((fds[0].revents & (POLLIN | POLLHUP)) == 0)
            continue;
        std::array<char, 256> buffer{};
        const ssize_t got = read(fd, buffer.data(), buffer.size());
        if (got < 0 && (errno == EINTR || errno == EAGAIN))
            continue;
        // End of file before a line end: the part gathered so far is not returned as a line.
        if (got <= 0)
            return std::nullopt;
        text.append(buffer.data(), static_cast<std::size_t>(got));
        // What follows the line end in the same read is dropped, so this suits a writer of which
        // one line is wanted.
        if (const auto end = text.find('\n'); end != std::string::npos)
            return text.substr(0, end);
    }
}

// A user's account, by name, or this process's user's; false when there is
// none.
bool lookUpAccount(const char *name, std::string &userName, uid_t &uid, gid_t &gid)
{
    // entry's strings live in this buffer, which is why userName takes a copy. No match leaves
    // found null with error 0, so both are tested.
    std::array<char, 16384> buffer{};
    passwd entry{};
    passwd *found = nullptr;
    const int error = name == nullptr
                          ? getpwuid_r(getuid(), &entry, buffer.data(), buffer.size(), &found)
                          : getpwnam_r(name, &entry, buffer.data(), buffer.size(), &found);
    if (error != 0 || found == nullptr)
        return false;
    userName = entry.pw_name;
    uid = entry.pw_uid;
    gid = entry.pw_gid;
    return true;
}

// Whether a program carries a file capability, which a sandbox without that
// capability refuses to run (EPERM).
bool carriesCapability(const std::filesystem::path &program)
{
    // With a size of 0, getxattr returns the length of the value without copying it; a missing
    // attribute gives -1, which counts as no capability.
    return getxattr(program.c_str(), "security.capability", nullptr, 0) > 0;
}

} // namespace

DesktopSession::DesktopSession(const std::string &name, Bus bus, milliseconds budget)
    : BackgroundService(name), runtime_(makeRuntimeDirectory())
{
    // Without a bus, bus_ stays null and busAddress_ empty, which sessionLog() and environment()
    // test for.
    if (bus == Bus::None)
        return;
    // dbus-daemon says its address on the pipe once it listens there.
    std::array<int, 2> pipe{};
    // O_CLOEXEC keeps both ends out of other programs started from here; the bus gets its end
    // through inheritedFds alone.
    if (pipe2(pipe.data(), O_CLOEXEC) != 0)
        throw std::system_error(errno, std::generic_category(), "pipe2");
    // Both ends get an owner at once, so an exception from the steps below closes them.
    Descriptor reading(pipe[0]);
    Descriptor writing(pipe[1]);
    ChildProcess::Options options;
    options.argv = {requireOnPath("dbus-daemon", "dbus-daemon").string(),
                    "--session",
                    "--nofork",
                    "--nopidfile",
                    "--address=unix:path=" + (runtime_ / "bus").string(),
                    "--print-address=3"};
    options.environment = {"HOME=" + home_.string(), "XDG_RUNTIME_DIR=" + runtime_.string(),
                           kSystemPath};
    // Descriptor 3 in the child is the one that --print-address=3 writes to.
    options.inheritedFds = {{writing.get(), 3}};
    bus_ = std::make_unique<ChildProcess>(options);
    // With this copy closed, dbus-daemon holds the writing end, so firstLine sees end of file if
    // the daemon closes it.
    writing.reset();
    const auto address = firstLine(reading.get(), Clock::now() + scaled(budget), *bus_);
    if (!address || address->empty()) {
        const std::string said = bus_->standardOutput() + bus_->standardError();
        // An exception from this constructor skips ~DesktopSession, but the members and the base
        // are still destroyed, and ~BackgroundService removes the home.
        bus_.reset();
        throw std::runtime_error("the session bus (dbus-daemon) did not say its address:\n" + said);
    }
    busAddress_ = *address;
}

DesktopSession::~DesktopSession()
{
    // The desktop first, then what it started, then its bus.
    if (process_ && process_->running())
        process_->stop(SIGTERM);
    // ~BackgroundService runs after this body; it finds process_ null and has just the home left
    // to remove.
    process_.reset();
    bus_.reset();
    // A negative value means that no report pipe is open.
    if (report_ >= 0)
        close(report_);
}

std::string DesktopSession::sessionLog() const
{
    std::string text = BackgroundService::log();
    if (bus_)
        text += bus_->standardOutput() + bus_->standardError();
    return text;
}

std::vector<std::string> DesktopSession::environment() const
{
    std::vector<std::string> environment = {"HOME=" + home_.string(),
                                            "XDG_RUNTIME_DIR=" + runtime_.string(),
                                            "XDG_CONFIG_HOME=" + (home_ / "config").string(),
                                            "XDG_CACHE_HOME=" + (home_ / "cache").string(),
                                            "XDG_DATA_HOME=" + (home_ / "data").string(),
                                            kSystemPath};
    // The bus address is known once the constructor has returned, so derived constructors can call
    // this from their bodies.
    if (!busAddress_.empty())
        environment.push_back("DBUS_SESSION_BUS_ADDRESS=" + busAddress_);
    return environment;
}

void DesktopSession::startWindowManager(const std::string &name, std::vector<std::string> argv,
                                        const std::string &display, Clock::time_point deadline)
{
    ChildProcess::Options options;
    options.argv = std::move(argv);
    options.environment = environment();
    options.environment.push_back("DISPLAY=" + display);
    // waitUntilManaged probes the member and not the argument, so the display is stored first.
    displayName_ = display;
    start(options);
    waitUntilManaged(name, deadline);
}

std::string DesktopSession::reportingScript()
{
    // Opened here first, without waiting for a writer, so that the
    // compositor's end can be watched beside it.
    const auto report = home_ / "report";
    // The pipe must exist before the compositor starts its command. One call per session is the
    // limit, since a second mkfifo on this path fails with EEXIST.
    if (mkfifo(report.c_str(), 0600) != 0)
        throw std::system_error(errno, std::generic_category(), "mkfifo " + report.string());
    chmod(report.c_str(), 0666); // the script may run as another user (sway's)
    report_ = open(report.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
    if (report_ < 0)
        throw std::system_error(errno, std::generic_category(), "open " + report.string());
    // No single quotes: the script goes inside them.
    std::string user;
    uid_t uid = 0;
    gid_t gid = 0;
    if (!lookUpAccount(nullptr, user, uid, gid))
        throw std::runtime_error("this process's user has no name, for the X server's access list");
    // The redirection of xhost's output keeps its messages out of the compositor's log. exec turns
    // the shell itself into the sleep, so the command stays one process.
    return "xhost +si:localuser:" + user + " >/dev/null && echo \"$DISPLAY $SWAYSOCK\" >" +
           report.string() + " && exec sleep infinity";
}

void DesktopSession::readReport(const std::string &name, Clock::time_point deadline)
{
    const auto line = firstLine(report_, deadline, *process_);
    // An absent line covers the deadline, the compositor's exit and a closed pipe; running() then
    // tells which message fits.
    if (!line || line->empty() || line->front() != ':')
        fail(name + " did not hand its command an X display (" +
             (process_->running() ? "the command said nothing" : "it ended") + ")");
    // From ":2 /tmp/sway.sock" the display is ":2" and the socket "/tmp/sway.sock". A compositor
    // that sets no SWAYSOCK yields ":2 " and an empty socket.
    const auto space = line->find(' ');
    displayName_ = line->substr(0, space);
    if (space != std::string::npos)
        swaySocket_ = line->substr(space + 1);
}

void DesktopSession::waitUntilManaged(const std::string &name, Clock::time_point deadline)
{
    // This needs displayName_ and process_ set, by startWindowManager or by start() and
    // readReport.
    if (!waitUntilManaging(displayName_, deadline, *process_))
        fail(name + " did not manage a window on " + displayName_ + " (" +
             (process_->running() ? "its probe was not taken" : "it ended") + ")");
}

MutterOnX11::MutterOnX11(const std::string &displayName, milliseconds budget)
    : DesktopSession("mutter", Bus::Session, budget)
{
    // The deadline is counted from here, after the base constructor has waited for the bus under a
    // deadline of its own.
    startWindowManager(
        "mutter",
        {requireOnPath("mutter", "mutter").string(), "--x11", "--replace", "--sm-disable"},
        displayName, Clock::now() + scaled(budget));
}

MutterWithXwayland::MutterWithXwayland(milliseconds budget)
    : DesktopSession("mutter-wayland", Bus::Session, budget)
{
    // One deadline covers both the report and the probe window, so a slow report leaves less time
    // for the probe.
    const auto deadline = Clock::now() + scaled(budget);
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

KwinOnX11::KwinOnX11(const std::string &displayName, milliseconds budget)
    : DesktopSession("kwin", Bus::Session, budget)
{
    // It owns WM_S0 and manages windows before it names itself on the root.
    startWindowManager("kwin_x11", {requireOnPath("kwin_x11", "kwin-x11").string(), "--replace"},
                       displayName, Clock::now() + scaled(budget));
}

KwinWithXwayland::KwinWithXwayland(milliseconds budget)
    : DesktopSession("kwin-wayland", Bus::Session, budget)
{
    const auto deadline = Clock::now() + scaled(budget);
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
    // std::system_error derives from std::runtime_error, so a start refused with an error code is
    // caught here too.
    try {
        start(options);
    } catch (const std::runtime_error &) {
        // Refused (EPERM) for its capability: a copy without it runs.
        if (!carriesCapability(kwin))
            throw;
        // The capability is kept in an extended attribute, which copy_file does not carry over;
        // the contents and the permission bits are enough to run the copy.
        const auto copy = home_ / "kwin_wayland";
        std::filesystem::copy_file(kwin, copy);
        // argv stays as it was, and so does the report pipe that its script names, so the second
        // start needs no new script.
        options.executable = copy;
        start(options);
    }
    readReport("kwin_wayland", deadline);
    waitUntilManaged("kwin_wayland's XWayland", deadline);
}

Xfwm4::Xfwm4(const std::string &displayName, milliseconds budget)
    : DesktopSession("xfwm4", Bus::Session, budget)
{
    startWindowManager("xfwm4", {requireOnPath("xfwm4", "xfwm4").string(), "--sm-client-disable"},
                       displayName, Clock::now() + scaled(budget));
}

Sway::Sway(milliseconds budget) : DesktopSession("sway", Bus::None, budget)
{
    const auto deadline = Clock::now() + scaled(budget);
    const auto sway = requireOnPath("sway", "sway");
    const auto config = home_ / "config";
    // The file is written and closed within this statement, so it exists for the chown below and
    // for sway. The call inside it also makes the report pipe before the start.
    std::ofstream(config) << "output HEADLESS-1 mode 1920x1200\n"
                          << "exec /bin/sh -c '" << reportingScript() << "'\n";
    ChildProcess::Options options;
    options.argv = {sway.string(), "--config", config.string()};
    // sway refuses to run as root, so root starts it as another user; any other user runs it
    // directly.
    if (geteuid() == 0) {
        // nobody's, with the session's directories made its own.
        std::string name;
        uid_t uid = 0;
        gid_t gid = 0;
        if (!lookUpAccount("nobody", name, uid, gid))
            fail("sway refuses to run as root, and there is no user nobody to run it as");
        // The runtime directory has mode 0700, so its new user could not enter it without owning
        // it. The report pipe is not listed, since its mode lets any user write to it.
        const std::array<std::filesystem::path, 3> its{home_, runtime_, config};
        // find_if stops at the first chown that fails, so the error names that path.
        const auto *const refused = std::find_if(its.begin(), its.end(), [&](const auto &path) {
            return chown(path.c_str(), uid, gid) != 0;
        });
        if (refused != its.end())
            throw std::system_error(errno, std::generic_category(), "chown " + refused->string());
        // setpriv goes in front and runs the rest as its command. With 65534 as nobody's ids the
        // line reads: setpriv --reuid=65534 --regid=65534 --clear-groups sway --config and the
        // file.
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
    readReport("sway (whose XWayland takes one of the displays :0 to :32)", deadline);
    // message() needs this socket, so a report with a display but no socket counts as a failed
    // start.
    if (swaySocket_.empty())
        fail("sway's command found no SWAYSOCK");
    waitUntilManaged("sway's XWayland", deadline);
}

Completed Sway::message(const std::string &command, milliseconds budget)
{
    ChildProcess::Options options;
    // The socket is given as an argument, so swaymsg needs no SWAYSOCK and its environment can be
    // just the PATH.
    options.argv = {requireOnPath("swaymsg", "sway").string(), "--socket", swaySocket_, command};
    options.environment = {kSystemPath};
    return runToEnd(options, budget);
}

} // namespace xautomation
