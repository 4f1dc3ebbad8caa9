#include "paint_watcher.h"

#include "x_client.h"

#include <algorithm>
#include <stdexcept>
#include <string>

#include <X11/Xlib.h>
#include <X11/extensions/Xdamage.h>
#include <poll.h>

namespace xautomation {

PaintWatcher::PaintWatcher(XClient &x, int damageEventBase)
    : x_(x), damageEventBase_(damageEventBase)
{
}

bool PaintWatcher::watch(WindowId window)
{
    if (damageEventBase_ < 0)
        throw std::runtime_error("the X server has no Damage extension, which shows paints");
    if (watching(window))
        return false;
    // The Damage lives as long as the window or the connection.
    const bool started = x_.withoutErrors([&] {
        XSelectInput(x_.display_, window, StructureNotifyMask | PropertyChangeMask);
        XDamageCreate(x_.display_, window, XDamageReportRawRectangles);
    });
    const auto place = started ? x_.geometry(window) : std::nullopt;
    if (!place)
        throw std::runtime_error("the window to watch is gone");
    Watch watch;
    watch.width = place->width;
    watch.height = place->height;
    watched_[window] = watch;
    return true;
}

void PaintWatcher::askForRepaint(WindowId window)
{
    const auto place = x_.geometry(window);
    if (!place)
        return;
    XEvent expose{};
    expose.xexpose.type = Expose;
    expose.xexpose.window = window;
    expose.xexpose.width = place->width;
    expose.xexpose.height = place->height;
    // Once a round trip is back, every paint made so far (the server's own
    // among them) has been reported; the mark goes there, before the
    // exposure, so that a repaint however quick comes after it.
    x_.sync();
    x_.handleQueuedEvents();
    if (const auto watch = watched_.find(window); watch != watched_.end())
        watch->second.mark();
    x_.withoutErrors([&] { XSendEvent(x_.display_, window, False, ExposureMask, &expose); });
}

void PaintWatcher::markAll()
{
    for (auto &[window, watch] : watched_)
        watch.mark();
}

void PaintWatcher::followResize(WindowId window, int width, int height, Clock::time_point deadline,
                                milliseconds budget)
{
    auto watch = watched_.find(window);
    if (watch == watched_.end() || (watch->second.width == width && watch->second.height == height))
        return;
    while ((watch = watched_.find(window)) != watched_.end() &&
           (watch->second.width != width || watch->second.height != height)) {
        if (!x_.waitForNews(deadline))
            throw std::runtime_error("the window was not resized to " + std::to_string(width) +
                                     "x" + std::to_string(height) + " within " +
                                     std::to_string(budget.count() / 1000) + " s");
    }
    askForRepaint(window);
}

PaintWatcher::Settling PaintWatcher::waitForSettledPaint(WindowId window, milliseconds quiet,
                                                         Clock::time_point deadline, int alsoWakeOn)
{
    for (;;) {
        x_.handleQueuedEvents();
        const auto found = watched_.find(window);
        if (found == watched_.end())
            return Settling::NotPainted; // gone, or never watched
        const Watch &paint = found->second;
        // Only a paint of the whole window is a picture: a program whose
        // driver has not yet seen a resize paints the old size first.
        const bool painted = paint.paints > paint.paintsAtMark;
        const bool whole = painted && paint.paintedWhole();
        const auto now = Clock::now();
        if (whole && now - paint.lastPaint >= quiet)
            return Settling::Settled;
        // A program paints each picture once or twice; one that has painted
        // this often without a pause is not going to settle.
        constexpr long kPaintsWithoutPause = 100;
        if (paint.paints - paint.paintsAtMark > kPaintsWithoutPause)
            return Settling::StillPainting;
        if (now >= deadline)
            return !painted ? Settling::NotPainted
                   : whole  ? Settling::StillPainting
                            : Settling::PaintedInPart;
        const auto until = whole ? std::min(deadline, paint.lastPaint + quiet) : deadline;
        if (x_.waitForNews(until, alsoWakeOn) && alsoWakeOn >= 0) {
            pollfd woken{alsoWakeOn, POLLIN, 0};
            if (poll(&woken, 1, 0) > 0)
                return Settling::Woken;
        }
        if (interrupted() != 0)
            return painted ? Settling::StillPainting : Settling::NotPainted;
    }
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

long PaintWatcher::countPaints(WindowId window, milliseconds period)
{
    x_.handleQueuedEvents();
    const long before = paintsSoFar(window);
    const auto end = Clock::now() + period;
    while (x_.waitForNews(end)) {
    }
    return paintsSoFar(window) - before;
}

bool PaintWatcher::handle(const void *raw)
{
    const auto &event = *static_cast<const XEvent *>(raw);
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
                watch->second.lastPaint = Clock::now();
            }
        }
        return true;
    }
    switch (event.type) {
    case ConfigureNotify:
        if (const auto watch = watched_.find(event.xconfigure.window); watch != watched_.end()) {
            auto &paint = watch->second;
            if (event.xconfigure.width != paint.width || event.xconfigure.height != paint.height) {
                paint.width = event.xconfigure.width;
                paint.height = event.xconfigure.height;
                paint.mark(); // a picture of the new size must come
            }
        }
        break;
    case DestroyNotify:
        watched_.erase(event.xdestroywindow.window);
        break;
    default:
        break;
    }
    return false;
}

} // namespace xautomation
