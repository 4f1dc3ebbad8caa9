#ifndef THREEPOINTS_XAUTOMATION_PAINT_WATCHER_H
#define THREEPOINTS_XAUTOMATION_PAINT_WATCHER_H

// When a window's picture has settled.
//
// A window is never read while it may still be drawing: its paints are
// followed through the X Damage extension, which reports every drawing into
// it as a rectangle (the last one of a paint says so). To take a picture, the
// watcher first asks the window to paint again, as uncovering it would (an
// exposure of the whole window), and marks that moment: only what is painted
// after the mark can be the program's picture, never what the server painted
// before it (a window's background, XWayland's fresh pixmaps). The picture
// has settled once the paints since the mark have covered the whole window
// (a driver that has not yet seen a resize paints the old size first) and
// then nothing has changed for a quiet spell. A window that paints a hundred
// times without a pause never settles; one that is resized must paint anew at
// its new size, so the change of size marks again; one that is hidden
// (unmapped) is asked again once it is shown. A window that is not wholly on
// the screen can never be painted whole, since the server keeps no pixels
// off the screen: once it has been still for the quiet spell, it is told
// apart at once rather than waited for.
//
// Everything here waits on the X connection's events, never on a clock of
// its own: the deadline bounds only the wait for the next event.

#include "deadline.h"

#include <map>
#include <optional>

namespace xautomation {

class XClient;
using WindowId = unsigned long;

class PaintWatcher {
  public:
    // `damageEventBase` is the X Damage extension's first event code, -1 when
    // the server has none.
    PaintWatcher(XClient &x, int damageEventBase);

    // Counts the paints of `window` from now on: each change of its contents
    // (or of the windows inside it) that the server reports. True when it was
    // not watched before. Throws std::runtime_error when the server has no
    // Damage extension or the window is gone.
    bool watchPaints(WindowId window);
    bool watching(WindowId window) const { return watched_.count(window) != 0; }

    // Asks the window to paint again, as uncovering it would (an exposure of
    // the whole window, which leaves its contents alone), and from then on
    // takes only a paint that follows as its picture.
    void askForRepaint(WindowId window);
    // From now on, every watched window must paint anew before it settles:
    // something has uncovered them all.
    void markAll();
    // How many changes of a watched window's size the server has reported.
    long sizeChanges(WindowId window) const;
    // After a request for width x height: waits until the server reports a
    // change of the window's size since `changesBefore` (the size asked for,
    // or another that the program or a window manager chose), then asks it
    // for a repaint; throws std::runtime_error when none comes by the
    // deadline. Nothing to wait for when the window is not watched or has
    // that size already.
    void followResize(WindowId window, int width, int height, long changesBefore,
                      Clock::time_point deadline, milliseconds budget);

    // How a wait for a watched window's painting ended.
    enum class Settling {
        Settled,       // painted whole since the mark, then no change for the quiet spell
        NotPainted,    // no paint since the mark before the deadline
        PaintedInPart, // painted since the mark, but never the whole window
        StillPainting, // painted, but never quiet for the spell: a hundred paints
                       // without a pause, or the deadline
        Woken,         // `alsoWakeOn` became readable
        Hidden,        // unmapped, and not shown again before the deadline
        OffScreen,     // painted and still, but not wholly on the screen
    };
    Settling waitForSettledPaint(WindowId window, milliseconds quiet, Clock::time_point deadline,
                                 int alsoWakeOn = -1);

    // How many paints of a watched window have been reported so far.
    long paintsSoFar(WindowId window) const;
    // When the last paint of a watched window was reported.
    std::optional<Clock::time_point> lastPaint(WindowId window) const;
    // The paints of a watched window reported over the next `period`.
    long countPaints(WindowId window, milliseconds period);

    // Takes note of one of the server's events (Xlib's XEvent); true when it
    // was a paint report, which concerns nobody else.
    bool handle(const void *raw);

  private:
    struct Watch {
        long paints = 0;
        long paintsAtMark = 0;
        Clock::time_point lastPaint;
        Clock::time_point lastChange; // of a paint or of the size
        long sizeChanges = 0;
        bool shown = true;       // mapped, as far as the news goes
        bool shownAgain = false; // mapped since it was last asked to paint
        int width = 0;
        int height = 0;
        // What the paints since the mark have covered, as a bounding box.
        int paintedLeft = 0, paintedTop = 0, paintedRight = 0, paintedBottom = 0;

        void mark()
        {
            paintsAtMark = paints;
            paintedLeft = paintedTop = paintedRight = paintedBottom = 0;
        }
        void painted(int x, int y, int w, int h);
        bool paintedWhole() const
        {
            return paintedLeft <= 0 && paintedTop <= 0 && paintedRight >= width &&
                   paintedBottom >= height;
        }
    };

    // Whether all of the window is on the screen, as the server says now.
    bool whollyOnScreen(WindowId window);

    XClient &x_;
    int damageEventBase_;
    std::map<WindowId, Watch> watched_;
};

} // namespace xautomation

#endif
