#include "desktops.h"

#include "xautomation/system/command_search.h"
#include "xautomation/system/files.h"

#include <algorithm>
#include <csignal>
#include <cstring>
#include <fstream>
#include <stdexcept>
#include <system_error>

#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <poll.h>
#include <sys/stat.h>

namespace xautomation {
namespace {

void removeTree(const std::filesystem::path &path)
{
    std::error_code ignored;
    std::filesystem::remove_all(path, ignored);
}

// Whether the window manager has taken the window: given it a state, or put it
// into a frame of its own.
bool taken(Display *display, Window window)
{
    const Atom wmState = XInternAtom(display, "WM_STATE", False);
    Atom type = None;
    int format = 0;
    unsigned long count = 0, remaining = 0;
    unsigned char *data = nullptr;
    if (XGetWindowProperty(display, window, wmState, 0, 2, False, wmState, &type, &format, &count,
                           &remaining, &data) == Success &&
        data != nullptr) {
        XFree(data);
        if (type == wmState && count > 0)
            return true;
    }
    Window root = None, parent = None;
    Window *children = nullptr;
    unsigned int childCount = 0;
    if (XQueryTree(display, window, &root, &parent, &children, &childCount) == 0)
        return false;
    if (children != nullptr)
        XFree(children);
    return parent != root;
}

// How long a manager that has not taken the probe may stay silent before the
// probe is mapped again.
constexpr milliseconds kQuietSpell(250);

struct DisplayCloser {
    void operator()(Display *display) const { XCloseDisplay(display); }
};

// Set by refusalHandler; read after a round trip.
int refusedWith = Success; // NOLINT(cppcoreguidelines-avoid-non-const-global-variables)

int refusalHandler(Display * /*display*/, XErrorEvent *event)
{
    refusedWith = event->error_code;
    return 0;
}

} // namespace

WindowIdentity identityOf(const std::string &displayName, WindowId window)
{
    const std::unique_ptr<Display, DisplayCloser> owned(XOpenDisplay(displayName.c_str()));
    Display *display = owned.get();
    if (display == nullptr)
        throw std::runtime_error("cannot open X display " + displayName);
    // The whole of a property of `type` and `format`, as Xlib hands it over
    // (format 32 in longs); nothing when it is missing or of another kind.
    auto property = [&](const char *name, Atom type,
                        int format) -> std::optional<std::vector<unsigned char>> {
        Atom actualType = None;
        int actualFormat = 0;
        unsigned long count = 0, remaining = 0;
        unsigned char *data = nullptr;
        if (XGetWindowProperty(display, window, XInternAtom(display, name, False), 0, 1 << 24,
                               False, type, &actualType, &actualFormat, &count, &remaining,
                               &data) != Success ||
            data == nullptr)
            return std::nullopt;
        const std::size_t unit = actualFormat == 32 ? sizeof(long) : actualFormat / 8;
        std::vector<unsigned char> bytes(data, data + count * unit);
        XFree(data);
        if (actualType != type || actualFormat != format)
            return std::nullopt;
        return bytes;
    };
    auto longs = [](const std::vector<unsigned char> &bytes) {
        std::vector<long> values(bytes.size() / sizeof(long));
        std::memcpy(values.data(), bytes.data(), values.size() * sizeof(long));
        return values;
    };

    WindowIdentity identity;
    if (const auto wmClass = property("WM_CLASS", XA_STRING, 8)) {
        // Two strings, each ended by a zero byte.
        const std::string both(wmClass->begin(), wmClass->end());
        const auto first = both.find('\0');
        if (first != std::string::npos && both.size() > first + 1 && both.back() == '\0') {
            identity.instance = both.substr(0, first);
            identity.windowClass = both.substr(first + 1, both.size() - first - 2);
        }
    }
    if (const auto pid = property("_NET_WM_PID", XA_CARDINAL, 32);
        pid && pid->size() == sizeof(long))
        identity.processId = longs(*pid).front();
    if (const auto name = property("_NET_WM_NAME", XInternAtom(display, "UTF8_STRING", False), 8))
        identity.name = std::string(name->begin(), name->end());
    if (const auto icon = property("_NET_WM_ICON", XA_CARDINAL, 32)) {
        const auto words = longs(*icon);
        std::vector<Image> icons;
        bool opaque = true;
        for (std::size_t at = 0; at + 2 <= words.size();) {
            const long width = words[at], height = words[at + 1];
            at += 2;
            if (width <= 0 || height <= 0 ||
                static_cast<unsigned long>(width * height) > words.size() - at)
                return identity; // malformed: no icons
            Image picture(static_cast<int>(width), static_cast<int>(height), Rgb{});
            for (long row = 0; row < height; ++row) {
                for (long column = 0; column < width; ++column, ++at) {
                    const auto pixel = static_cast<unsigned long>(words[at]);
                    opaque = opaque && (pixel >> 24 & 0xff) == 0xff;
                    picture.row(static_cast<int>(row))[column] =
                        Rgb{static_cast<std::uint8_t>(pixel >> 16 & 0xff),
                            static_cast<std::uint8_t>(pixel >> 8 & 0xff),
                            static_cast<std::uint8_t>(pixel & 0xff)};
                }
            }
            icons.push_back(std::move(picture));
        }
        identity.icons = std::move(icons);
        identity.iconsOpaque = opaque;
    }
    return identity;
}

bool someoneManages(const std::string &displayName)
{
    const std::unique_ptr<Display, DisplayCloser> owned(XOpenDisplay(displayName.c_str()));
    Display *display = owned.get();
    if (display == nullptr)
        return false;
    // The server refuses the redirection to a second client (BadAccess).
    // Xlib's handler is the process's: the one in place is put back.
    XSync(display, False);
    const auto previous = XSetErrorHandler(refusalHandler);
    refusedWith = Success;
    XSelectInput(display, DefaultRootWindow(display), SubstructureRedirectMask);
    XSync(display, False);
    const bool refused = refusedWith == BadAccess;
    XSetErrorHandler(previous);
    return refused; // when granted, it ends with the connection
}

bool waitUntilManaging(const std::string &displayName, Clock::time_point deadline,
                       ChildProcess &manager)
{
    const std::unique_ptr<Display, DisplayCloser> owned(XOpenDisplay(displayName.c_str()));
    Display *display = owned.get();
    if (display == nullptr)
        return false;
    const Window root = DefaultRootWindow(display);
    // The root's properties: what a manager changes as it gets going.
    XSelectInput(display, root, PropertyChangeMask);
    const Window probe = XCreateSimpleWindow(display, root, 0, 0, 16, 16, 0, 0, 0);
    XStoreName(display, probe, "threepoints readiness probe");
    XSelectInput(display, probe, StructureNotifyMask | PropertyChangeMask);
    XMapWindow(display, probe);
    XSync(display, False);

    bool managed = false;
    bool quiet = false;
    while (!(managed = taken(display, probe))) {
        bool rootChanged = false;
        while (XPending(display) > 0) {
            XEvent event;
            XNextEvent(display, &event);
            rootChanged =
                rootChanged || (event.type == PropertyNotify && event.xany.window == root);
        }
        if (rootChanged || quiet) {
            // A map that came while the manager was starting may have been
            // lost, or left unhandled in the manager's own queue of events
            // (openbox's, until another event wakes it): mapping again asks
            // it anew, and does nothing to a window that is mapped.
            XMapWindow(display, probe);
            XSync(display, False);
            quiet = false;
            continue;
        }
        const auto now = Clock::now();
        if (now >= deadline || interrupted() != 0 || !manager.running())
            break;
        pollfd fds[2] = {{ConnectionNumber(display), POLLIN, 0}, {manager.exitNotice(), POLLIN, 0}};
        const auto wait = std::min(deadline, now + kQuietSpell);
        const auto left = std::chrono::duration_cast<milliseconds>(wait - now).count() + 1;
        quiet = poll(fds, manager.exitNotice() >= 0 ? 2 : 1, static_cast<int>(left)) == 0;
    }
    XDestroyWindow(display, probe);
    XSync(display, False);
    return managed;
}

BackgroundService::BackgroundService(const std::string &name)
    : home_(makeTemporaryDirectory("threepoints-" + name))
{
}

BackgroundService::~BackgroundService()
{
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
    const std::string failure = what + ":\n" + log();
    process_.reset();
    removeTree(home_);
    throw std::runtime_error(failure);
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
    // Wayland insists that only its user may enter the runtime directory.
    const auto runtime = home_ / "runtime";
    std::filesystem::create_directory(runtime);
    chmod(runtime.c_str(), 0700);

    ChildProcess::Options options;
    options.argv = {requireOnPath("weston", "weston").string(),
                    "--backend=headless-backend.so",
                    "--xwayland",
                    "--width=1600",
                    "--height=1200",
                    "--idle-time=0"};
    options.environment = {"HOME=" + home_.string(), "XDG_RUNTIME_DIR=" + runtime.string(),
                           "PATH=/usr/local/bin:/usr/bin:/bin"}; // weston starts Xwayland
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
                if (end != std::string::npos && end > number)
                    displayName_ = ":" + text.substr(number, end - number);
            }
            return !displayName_.empty() || !process_->running();
        },
        budget, milliseconds(10));
    if (displayName_.empty())
        fail("weston did not offer XWayland");
    // XWayland starts with the first X client; weston's window manager then
    // takes the X windows.
    if (!waitUntilManaging(displayName_, Clock::now() + scaled(budget), *process_))
        fail("weston's XWayland did not manage a window");
}

} // namespace xautomation
