#include "manager_readiness.h"

#include "xautomation/x/connection.h"
#include "xautomation/x/xlib.h"

#include <optional>
#include <stdexcept>

namespace xautomation {
namespace {

// How long a manager that has not taken the probe may stay silent before the
// probe is mapped again.
constexpr milliseconds kSilenceBeforeMappingAgain(250);

std::optional<XConnection> connect(const std::string &displayName)
{
    try {
        return std::optional<XConnection>(std::in_place, displayName);
    } catch (const std::runtime_error &) {
        return std::nullopt;
    }
}

// Whether the window manager has taken the window: given it a state, or put it
// into a frame of its own.
bool taken(XConnection &x, WindowId window)
{
    if (const auto state = x.property(window, "WM_STATE", "WM_STATE");
        state && !state->items.empty())
        return true;
    const auto geometry = x.geometry(window);
    return geometry && geometry->parent != x.root();
}

} // namespace

bool someoneManages(const std::string &displayName)
{
    auto x = connect(displayName);
    if (!x)
        return false;
    // The server refuses the redirection to a second client (BadAccess);
    // when it grants it, the redirection ends with the connection.
    return !x->withoutErrors(
        [&] { XSelectInput(x->display(), x->root(), SubstructureRedirectMask); });
}

bool waitUntilManaging(const std::string &displayName, const Deadline &deadline,
                       ChildProcess &manager)
{
    auto x = connect(displayName);
    if (!x)
        return false;
    // The root's properties: what a manager changes as it gets going.
    bool rootChanged = false;
    const XConnection::Listening rootChanges(*x, [&](const XEvent &event) {
        rootChanged =
            rootChanged || (event.type == PropertyNotify && event.xany.window == x->root());
    });
    x->selectEvents(x->root(), PropertyChangeMask);
    const Window probe = XCreateSimpleWindow(x->display(), x->root(), 0, 0, 16, 16, 0, 0, 0);
    XStoreName(x->display(), probe, "threepoints readiness probe");
    x->selectEvents(probe, StructureNotifyMask | PropertyChangeMask);
    XMapWindow(x->display(), probe);
    x->sync();

    bool managed = false;
    bool quiet = false;
    while (!(managed = taken(*x, probe))) {
        x->handleQueuedEvents();
        if (rootChanged || quiet) {
            // A map that came while the manager was starting may have been
            // lost, or left unhandled in the manager's own queue of events
            // (openbox's, until another event wakes it): mapping again asks
            // it anew, and does nothing to a window that is mapped.
            XMapWindow(x->display(), probe);
            x->sync();
            rootChanged = quiet = false;
            continue;
        }
        if (deadline.passed() || interrupted() != 0 || !manager.running())
            break;
        quiet = !x->waitForNews(
            Deadline::earlier(deadline, Deadline::after(kSilenceBeforeMappingAgain)),
            manager.exitNotice());
    }
    x->withoutErrors([&] { XDestroyWindow(x->display(), probe); });
    return managed;
}

} // namespace xautomation
