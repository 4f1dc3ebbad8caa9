/*
 * Brings up a desktop on an X display and hands it back once a probe window shows that it manages
 * windows, or at once when no window manager is wanted. startDesktop picks the class by kind and,
 * for a kind on X11, starts an Xvfb server first unless the caller names a display. The order
 * matters: startBus comes before environment(), which carries the bus address, then start(), then
 * waitUntilManaged on displayName_. A Wayland compositor reports its display through a pipe, made
 * by reportingScript before the start and read by readReport after it. Those two waits end in
 * fail() when they run out.
 */
#include "desktop.h"

#include "wayland_compositors.h"
#include "x11_window_managers.h"

#include "xautomation/servers/xvfb_server.h"
#include "xautomation/system/command_search.h"
#include "xautomation/system/file_descriptor.h"
#include "xautomation/system/files.h"
#include "xautomation/system/line_reader.h"
#include "xautomation/windows/manager_readiness.h"

#include <array>
#include <cerrno>
#include <csignal>
#include <stdexcept>
#include <system_error>
#include <utility>

#include <fcntl.h>
#include <pwd.h>
#include <sys/stat.h>
#include <unistd.h>

namespace xautomation {
namespace {

void removeTree(const std::filesystem::path &path)
{
    // The error_code overload does not throw on a failed removal, which suits a destructor. A path
    // that is already gone is no error either, so fail() and then ~Desktop can both remove home_.
    std::error_code ignored;
    std::filesystem::remove_all(path, ignored);
}

// A private X server that no window manager manages, as a kiosk runs one.
class NoDesktop : public Desktop {
  public:
    NoDesktop() : Desktop("no-desktop") {}
};

} // namespace

bool Desktop::lookUpAccount(const char *name, std::string &userName, uid_t &uid, gid_t &gid)
{
    // The strings of entry point into buffer, so the name is copied out before both go. An unknown
    // account gives error 0 with found still null, and an entry too long for 16384 bytes gives
    // ERANGE; either returns false with the outputs untouched.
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

// runtime_ is built from home_, which works because home_ is declared before it in the class.
Desktop::Desktop(const std::string &name)
    : home_(makeTemporaryDirectory("threepoints-" + name)), runtime_(home_ / "runtime")
{
    std::filesystem::create_directory(runtime_);
    // The umask cuts the mode that create_directory gives, so the exact mode is set afterwards.
    chmod(runtime_.c_str(), 0700);
}

Desktop::~Desktop()
{
    // The desktop first, then what it started, then its bus; the server it
    // manages last.
    if (process_ && process_->running())
        process_->stop(SIGTERM);
    process_.reset();
    // The bus listens on a socket below home_, so it ends before the tree is removed.
    bus_.reset();
    report_.reset();
    removeTree(home_);
}

std::string Desktop::log() const
{
    // process_ and bus_ are null until they are started and again after fail(), hence the two
    // tests.
    std::string text;
    if (process_)
        text += process_->standardOutput() + process_->standardError();
    if (bus_)
        text += bus_->standardOutput() + bus_->standardError();
    return text;
}

void Desktop::close(XClient &x, WindowId window, milliseconds /*budget*/)
{
    // A derived class chooses the route by setting the flag. Neither branch waits, so the budget
    // has no use here.
    if (closesThroughWindowManager_)
        x.requestCloseThroughWindowManager(window);
    else
        x.requestClose(window);
}

void Desktop::resize(XClient &x, WindowId window, int width, int height, milliseconds budget)
{
    x.resize(window, width, height, budget);
}

void Desktop::startBus(milliseconds budget)
{
    // dbus-daemon says its address on the pipe once it listens there.
    Pipe said = makePipe();
    ChildProcess::Options options;
    options.argv = {requireOnPath("dbus-daemon", "dbus-daemon").string(),
                    "--session",
                    "--nofork",
                    "--nopidfile",
                    "--address=unix:path=" + (runtime_ / "bus").string(),
                    "--print-address=3"};
    options.environment = {"HOME=" + home_.string(), "XDG_RUNTIME_DIR=" + runtime_.string(),
                           kSystemPath};
    // The child gets the pipe's writing end as descriptor 3, the number that --print-address names
    // above; the two must agree.
    options.inheritedFds = {{said.writing.get(), 3}};
    bus_ = std::make_unique<ChildProcess>(options);
    // This process has to give up its own copy of the writing end, or the reader would see no end
    // of file if dbus-daemon closed its copy without a word.
    said.writing.reset();
    LineReader address(std::move(said.reading));
    const auto line = address.next(Deadline::after(budget), bus_->exitNotice());
    if (!line || line->empty()) {
        // The output is taken before reset() destroys the object that holds it.
        const std::string busSaid = bus_->standardOutput() + bus_->standardError();
        bus_.reset();
        throw std::runtime_error("the session bus (dbus-daemon) did not say its address:\n" +
                                 busSaid);
    }
    busAddress_ = *line;
}

std::vector<std::string> Desktop::environment() const
{
    std::vector<std::string> environment = {"HOME=" + home_.string(),
                                            "XDG_RUNTIME_DIR=" + runtime_.string(),
                                            "XDG_CONFIG_HOME=" + (home_ / "config").string(),
                                            "XDG_CACHE_HOME=" + (home_ / "cache").string(),
                                            "XDG_DATA_HOME=" + (home_ / "data").string(),
                                            kSystemPath};
    // Without a bus the variable is left out rather than set empty. A bus started after this call
    // does not reach the environment already built.
    if (!busAddress_.empty())
        environment.push_back("DBUS_SESSION_BUS_ADDRESS=" + busAddress_);
    return environment;
}

void Desktop::start(const ChildProcess::Options &options)
{
    process_ = std::make_unique<ChildProcess>(options);
}

void Desktop::startWindowManager(const std::string &name, std::vector<std::string> argv,
                                 const std::string &display, const Deadline &deadline,
                                 const std::vector<std::string> &moreEnvironment)
{
    ChildProcess::Options options;
    options.argv = std::move(argv);
    options.environment = environment();
    options.environment.push_back("DISPLAY=" + display);
    options.environment.insert(options.environment.end(), moreEnvironment.begin(),
                               moreEnvironment.end());
    // The wait below probes displayName_, so it is set before that call.
    displayName_ = display;
    start(options);
    waitUntilManaged(name, deadline);
}

void Desktop::waitUntilManaged(const std::string &name, const Deadline &deadline)
{
    // The message is built before fail() runs and resets process_, so running() still has a
    // process to ask. start() must have come first, since process_ is not tested for null.
    if (!waitUntilManaging(displayName_, deadline, *process_))
        fail(name + " did not manage a window on " + displayName_ + " (" +
             (process_->running() ? "its probe was not taken" : "it ended") + ")");
}

std::string Desktop::reportingScript()
{
    // Opened here first, without waiting for a writer, so that the
    // compositor's end can be watched beside it.
    const auto report = home_ / "report";
    // A second call on the same desktop would fail here with EEXIST, because the pipe keeps its
    // fixed name in the home.
    if (mkfifo(report.c_str(), 0600) != 0)
        throw std::system_error(errno, std::generic_category(), "mkfifo " + report.string());
    chmod(report.c_str(), 0666); // the script may run as another user (sway's)
    FileDescriptor reading(open(report.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC));
    if (!reading.valid())
        throw std::system_error(errno, std::generic_category(), "open " + report.string());
    report_ = std::make_unique<LineReader>(std::move(reading));
    // No single quotes: the script goes inside them.
    std::string user;
    uid_t uid = 0;
    gid_t gid = 0;
    // The access list gets the user that this process runs as, who need not be the one that runs
    // the script.
    if (!lookUpAccount(nullptr, user, uid, gid))
        throw std::runtime_error("this process's user has no name, for the X server's access list");
    // The steps are chained with &&, so a display is reported just when xhost has succeeded. The
    // echo finds the pipe's reading end open already and so does not block on opening it.
    return "xhost +si:localuser:" + user + " >/dev/null && echo \"$DISPLAY $SWAYSOCK\" >" +
           report.string() + " && exec sleep infinity";
}

std::string Desktop::readReport(const std::string &name, const Deadline &deadline)
{
    const auto line = report_->next(deadline, process_->exitNotice());
    // The leading colon tells a display from a line without one: with DISPLAY empty, the echo
    // would write a line that starts with a space.
    if (!line || line->empty() || line->front() != ':')
        fail(name + " did not hand its command an X display (" +
             (process_->running() ? "the command said nothing" : "it ended") + ")");
    // The line ":1 /tmp/sway.sock" gives the display ":1" and returns "/tmp/sway.sock". With
    // SWAYSOCK unset the line is ":1 ", which gives ":1" and an empty string.
    const auto space = line->find(' ');
    displayName_ = line->substr(0, space);
    return space == std::string::npos ? std::string() : line->substr(space + 1);
}

void Desktop::fail(const std::string &what)
{
    // log() has nothing to read once both processes are reset, so the text is gathered first. When
    // a derived constructor calls this, the exception still runs ~Desktop, which then finds both
    // pointers null.
    const std::string failure = what + ":\n" + log();
    process_.reset();
    bus_.reset();
    removeTree(home_);
    throw std::runtime_error(failure);
}

std::unique_ptr<Desktop> startDesktop(Desktop::Kind kind, milliseconds budget,
                                      const Desktop::Options &options)
{
    using Kind = Desktop::Kind;
    // A new kind on X11 must be added here as well as to the second switch; left out of this list,
    // it would reach the default of the first switch and start sway.
    const bool onX11 = kind == Kind::None || kind == Kind::Openbox || kind == Kind::MutterX11 ||
                       kind == Kind::KwinX11 || kind == Kind::Xfwm4;
    if (!onX11) {
        if (!options.display.empty())
            throw std::invalid_argument("a Wayland compositor serves an X display of its own, "
                                        "not " +
                                        options.display);
        switch (kind) {
        case Kind::Weston:
            return std::make_unique<WestonWithXwayland>(budget);
        case Kind::MutterWayland:
            return std::make_unique<MutterWithXwayland>(budget);
        case Kind::KwinWayland:
            return std::make_unique<KwinWithXwayland>(budget);
        default:
            return std::make_unique<Sway>(budget);
        }
    }
    // The server is started first and goes last, after its window manager.
    std::unique_ptr<XvfbServer> server;
    std::string display = options.display;
    if (display.empty()) {
        server = std::make_unique<XvfbServer>();
        display = server->displayName();
    }
    std::unique_ptr<Desktop> desktop;
    switch (kind) {
    case Kind::Openbox:
        desktop = std::make_unique<Openbox>(display, budget, options.coldFontCaches);
        break;
    case Kind::MutterX11:
        desktop = std::make_unique<MutterOnX11>(display, budget);
        break;
    case Kind::KwinX11:
        desktop = std::make_unique<KwinOnX11>(display, budget);
        break;
    case Kind::Xfwm4:
        desktop = std::make_unique<Xfwm4>(display, budget);
        break;
    default:
        // No constructor sets the display for this kind, so it is filled in here.
        desktop = std::make_unique<NoDesktop>();
        desktop->displayName_ = display;
        break;
    }
    // Until this line the local owns the server, so when a constructor above throws, the desktop
    // is torn down first and the server after it. With a display from the caller server_ stays
    // null, and that server is left running.
    desktop->server_ = std::move(server);
    return desktop;
}

} // namespace xautomation
