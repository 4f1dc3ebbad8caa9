#include "paint_watcher.h"

#include "xautomation/x/xlib.h"

#include <algorithm>
#include <stdexcept>
#include <string>

#include <X11/extensions/Xcomposite.h>
#include <X11/extensions/Xdamage.h>
#include <poll.h>

namespace xautomation {

PaintWatcher::PaintWatcher(XConnection &x)
    : x_(x), listening_(x, [this](const XEvent &event) { handle(event); })
{
    int errorBase = 0;
    if (XDamageQueryExtension(x_.display(), &damageEventBase_, &errorBase) == 0)
        damageEventBase_ = -1;
}

bool PaintWatcher::watchPaints(WindowId window)
{
    if (damageEventBase_ < 0)
        throw std::runtime_error("the X server has no Damage extension, which shows paints");
    if (watching(window))
        return false;
    // The Damage lives as long as the window or the connection.
    x_.selectEvents(window, StructureNotifyMask | PropertyChangeMask);
    const bool started =
        x_.withoutErrors([&] { XDamageCreate(x_.display(), window, XDamageReportRawRectangles); });
    const auto place = started ? x_.geometry(window) : std::nullopt;
    if (!place)
        throw std::runtime_error("the window to watch is gone");
    Watch watch;
    watch.width = place->width;
    watch.height = place->height;
    watch.shown = place->viewable;
    watched_[window] = watch;
    return true;
}

void PaintWatcher::askForRepaint(WindowId window)
{
    // Once a round trip is back, every paint made so far (the server's own
    // among them) has been reported; the mark goes there, before the
    // exposure, so that a repaint however quick comes after it.
    x_.sync();
    x_.handleQueuedEvents();
    if (const auto watch = watched_.find(window); watch != watched_.end())
        watch->second.mark();
    sendExposure(window);
}

void PaintWatcher::sendExposure(WindowId window)
{
    if (const auto watch = watched_.find(window); watch != watched_.end())
        watch->second.askAgain = watch->second.shownAgain = false;
    const auto place = x_.geometry(window);
    if (!place)
        return;
    XEvent expose{};
    expose.xexpose.type = Expose;
    expose.xexpose.window = window;
    expose.xexpose.width = place->width;
    expose.xexpose.height = place->height;
    x_.withoutErrors([&] { XSendEvent(x_.display(), window, False, ExposureMask, &expose); });
}

void PaintWatcher::keepPictures()
{
    if (keeping_)
        return;
    int eventBase = 0;
    int errorBase = 0;
    if (XCompositeQueryExtension(x_.display(), &eventBase, &errorBase) == 0)
        throw std::runtime_error("the X server has no Composite extension, which keeps a "
                                 "window's pixels");
    // Automatically: the server still shows every window on the screen itself.
    XCompositeRedirectSubwindows(x_.display(), x_.root(), CompositeRedirectAutomatic);
    x_.sync();
    keeping_ = true;
}

std::optional<PaintWatcher::KeptPixels> PaintWatcher::keptPixels(WindowId window) const
{
    const auto kept = kept_.find(window);
    if (kept == kept_.end())
        return std::nullopt;
    return kept->second;
}

void PaintWatcher::keepPixmapOf(WindowId window, int width, int height)
{
    // A window gets a pixmap of its own each time it is shown or resized.
    Pixmap named = 0;
    const bool kept = x_.withoutErrors([&] {
        named = XCompositeNameWindowPixmap(x_.display(), window);
        XFlush(x_.display()); // ahead of whatever the program does next
    });
    if (!kept)
        return; // gone already, or not shown any more
    auto &pixels = kept_[window];
    if (pixels.pixmap != 0)
        XFreePixmap(x_.display(), pixels.pixmap);
    pixels = {named, width, height};
}

PaintWatcher::Settling PaintWatcher::waitForSettledPaint(WindowId window, milliseconds quiet,
                                                         const Deadline &deadline, int alsoWakeOn)
{
    for (;;) {
        x_.handleQueuedEvents();
        auto found = watched_.find(window);
        if (found == watched_.end())
            return Settling::NotPainted; // gone, or never watched
        if (found->second.askAgain) {
            // What it showed before it was hidden, resized or uncovered is
            // not its picture now. Shown again, it may repaint on its own
            // before the exposure reaches it (and take that for the same
            // one): the mark stays where the news of it came. Resized, a
            // paint at the old size may still be on its way: marked anew.
            if (found->second.shownAgain)
                sendExposure(window);
            else
                askForRepaint(window);
            continue;
        }
        const Watch &paint = found->second;
        const auto now = Clock::now();
        if (!paint.shown) {
            if (deadline.passed())
                return Settling::Hidden;
            x_.waitForNews(deadline, alsoWakeOn);
            if (alsoWakeOn >= 0) {
                pollfd woken{alsoWakeOn, POLLIN, 0};
                if (poll(&woken, 1, 0) > 0)
                    return Settling::Woken;
            }
            if (interrupted() != 0)
                return Settling::Hidden;
            continue;
        }
        // Only a paint of the whole window is a picture: a program whose
        // driver has not yet seen a resize paints the old size first.
        const bool painted = paint.paints > paint.paintsAtMark;
        const bool whole = painted && paint.paintedWhole();
        // A window whose pixels are kept is painted whole on the screen or
        // not, but only what the screen holds can be read from it.
        if (whole && now - paint.lastPaint >= quiet)
            return whollyOnScreen(window) ? Settling::Settled : Settling::OffScreen;
        if (painted && !whole && now - paint.lastChange >= quiet && !whollyOnScreen(window))
            return Settling::OffScreen;
        // A program paints each picture once or twice; one that has painted
        // this often without a pause is not going to settle.
        constexpr long kPaintsWithoutPause = 100;
        if (paint.paints - paint.paintsAtMark > kPaintsWithoutPause)
            return Settling::StillPainting;
        if (deadline.passed())
            return !painted ? Settling::NotPainted
                   : whole  ? Settling::StillPainting
                            : Settling::PaintedInPart;
        const auto until = whole     ? deadline.atMost(paint.lastPaint + quiet)
                           : painted ? deadline.atMost(paint.lastChange + quiet)
                                     : deadline;
        if (x_.waitForNews(until, alsoWakeOn) && alsoWakeOn >= 0) {
            pollfd woken{alsoWakeOn, POLLIN, 0};
            if (poll(&woken, 1, 0) > 0)
                return Settling::Woken;
        }
        if (interrupted() != 0)
            return painted ? Settling::StillPainting : Settling::NotPainted;
    }
}

bool PaintWatcher::whollyOnScreen(WindowId window)
{
    const auto place = x_.geometry(window);
    const auto screen = x_.geometry(x_.root());
    return !place || !screen ||
           (place->x >= 0 && place->y >= 0 && place->x + place->width <= screen->width &&
            place->y + place->height <= screen->height);
}

void PaintWatcher::Watch::painted(int x, int y, int w, int h)
{
    if (paintedRight <= paintedLeft || paintedBottom <= paintedTop) {
        paintedLeft = x;
        paintedTop = y;
        paintedRight = x + w;
        paintedBottom = y + h;
        return;
    }
    paintedLeft = std::min(paintedLeft, x);
    paintedTop = std::min(paintedTop, y);
    paintedRight = std::max(paintedRight, x + w);
    paintedBottom = std::max(paintedBottom, y + h);
}

bool PaintWatcher::paintedWhole(WindowId window) const
{
    const auto watch = watched_.find(window);
    return watch != watched_.end() && watch->second.paints > watch->second.paintsAtMark &&
           watch->second.paintedWhole();
}

long PaintWatcher::paintsSoFar(WindowId window) const
{
    const auto watch = watched_.find(window);
    return watch == watched_.end() ? 0 : watch->second.paints;
}

std::optional<Clock::time_point> PaintWatcher::lastPaint(WindowId window) const
{
    const auto watch = watched_.find(window);
    if (watch == watched_.end() || watch->second.paints == 0)
        return std::nullopt;
    return watch->second.lastPaint;
}

long PaintWatcher::countPaints(WindowId window, const Deadline &end)
{
    x_.handleQueuedEvents();
    const long before = paintsSoFar(window);
    while (x_.waitForNews(end)) {
    }
    return paintsSoFar(window) - before;
}

void PaintWatcher::handle(const XEvent &event)
{
    if (damageEventBase_ >= 0 && event.type == damageEventBase_ + XDamageNotify) {
        // Every drawing is reported, a rectangle an event; the last of them
        // ends one paint. (Reports only of the damage becoming non-empty would
        // need a subtraction after each, and lose a paint that comes before
        // the subtraction does.)
        const auto &damage = reinterpret_cast<const XDamageNotifyEvent &>(event);
        if (const auto watch = watched_.find(damage.drawable); watch != watched_.end()) {
            watch->second.painted(damage.area.x, damage.area.y, damage.area.width,
                                  damage.area.height);
            if (damage.more == False) {
                ++watch->second.paints;
                watch->second.lastPaint = watch->second.lastChange = Clock::now();
            }
        }
        return;
    }
    switch (event.type) {
    case CreateNotify:
        if (keeping_ && event.xcreatewindow.parent == x_.root())
            sizes_[event.xcreatewindow.window] = {event.xcreatewindow.width,
                                                  event.xcreatewindow.height};
        break;
    case ConfigureNotify:
        if (keeping_ && event.xconfigure.event == x_.root()) {
            // A window moved may be given a new pixmap too.
            auto &size = sizes_[event.xconfigure.window];
            size = {event.xconfigure.width, event.xconfigure.height};
            if (kept_.count(event.xconfigure.window) != 0)
                keepPixmapOf(event.xconfigure.window, size.first, size.second);
        }
        if (const auto watch = watched_.find(event.xconfigure.window); watch != watched_.end()) {
            auto &paint = watch->second;
            if (event.xconfigure.width != paint.width || event.xconfigure.height != paint.height) {
                paint.width = event.xconfigure.width;
                paint.height = event.xconfigure.height;
                paint.lastChange = Clock::now();
                paint.mark(); // a picture of the new size must come
                paint.askAgain = true;
                paint.shownAgain = false;
            }
        }
        break;
    case UnmapNotify:
        if (const auto watch = watched_.find(event.xunmap.window); watch != watched_.end()) {
            watch->second.shown = false;
            watch->second.mark();
        } else {
            uncovered();
        }
        break;
    case MapNotify:
        if (keeping_ && event.xmap.event == x_.root() && event.xmap.override_redirect == False) {
            if (std::find(shown_.begin(), shown_.end(), event.xmap.window) == shown_.end())
                shown_.push_back(event.xmap.window);
            if (const auto size = sizes_.find(event.xmap.window); size != sizes_.end())
                keepPixmapOf(event.xmap.window, size->second.first, size->second.second);
        }
        if (const auto watch = watched_.find(event.xmap.window); watch != watched_.end()) {
            // From here on, what it paints is its picture: the program may
            // paint on its own as it is shown, before a repaint it is asked
            // for (which it may take as the same one).
            watch->second.shown = true;
            watch->second.mark();
            watch->second.askAgain = true;
            watch->second.shownAgain = true;
        }
        break;
    case DestroyNotify:
        if (watched_.erase(event.xdestroywindow.window) == 0)
            uncovered();
        break;
    default:
        break;
    }
}

void PaintWatcher::uncovered()
{
    // Another window has gone, which may have covered the watched ones: each
    // must paint anew before it settles.
    for (auto &[window, watch] : watched_) {
        watch.mark();
        watch.askAgain = true;
        watch.shownAgain = false;
    }
}

} // namespace xautomation
