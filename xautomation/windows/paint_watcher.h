#ifndef THREEPOINTS_XAUTOMATION_WINDOWS_PAINT_WATCHER_H
#define THREEPOINTS_XAUTOMATION_WINDOWS_PAINT_WATCHER_H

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
// its new size, so the change of size marks and asks again; so does the end
// of another window, which may have covered it; one that is hidden
// (unmapped) is asked again once it is shown, and what it paints from the
// moment it is shown counts, since it may repaint on its own before the ask
// reaches it. A window that is not wholly on the screen can never be read
// whole, since the screen holds only its part: once it has been still for
// the quiet spell, it is told apart at once rather than waited for.
//
// A window's pixels go with it when its program ends, as they do when it is
// hidden. Asked to keep them, the watcher has the server draw every top-level
// window into a pixmap of its own (X Composite, redirected automatically, so
// the screen shows them as before) and holds on to that pixmap, which outlives
// the window: what a program's window last showed can be read after a crash.
//
// Everything here waits on the X connection's events, never on a clock of
// its own: the deadline bounds only the wait for the next event.

#include "xautomation/x/connection.h"

#include <map>
#include <optional>
#include <vector>

namespace xautomation {

class PaintWatcher {
  public:
    explicit PaintWatcher(XConnection &x);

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
    Settling waitForSettledPaint(WindowId window, milliseconds quiet, const Deadline &deadline,
                                 int alsoWakeOn = -1);

    // From now on, every top-level window made on the server keeps its pixels
    // in a pixmap that this connection holds on to, also once the window is
    // gone, and every one that is shown is noted. Throws std::runtime_error
    // when the server has no Composite extension. Needs the window tree
    // followed (WindowSearch::followWindowTree).
    void keepPictures();
    // The top-level windows shown (mapped) since keepPictures, in the order
    // they first were, gone or not.
    const std::vector<WindowId> &shownWindows() const { return shown_; }
    // Where a window's pixels are kept, and its size then, as long as it was
    // shown since keepPictures; also once it is gone.
    struct KeptPixels {
        unsigned long pixmap = 0;
        int width = 0;
        int height = 0;
    };
    std::optional<KeptPixels> keptPixels(WindowId window) const;

    // Whether the paints of a watched window since it was last asked to
    // paint have covered all of it.
    bool paintedWhole(WindowId window) const;
    // How many paints of a watched window have been reported so far.
    long paintsSoFar(WindowId window) const;
    // When the last paint of a watched window was reported.
    std::optional<Clock::time_point> lastPaint(WindowId window) const;
    // The paints of a watched window reported from now until `end`.
    long countPaints(WindowId window, const Deadline &end);

  private:
    struct Watch {
        long paints = 0;
        long paintsAtMark = 0;
        Clock::time_point lastPaint;
        Clock::time_point lastChange; // of a paint or of the size
        bool shown = true;            // mapped, as far as the news goes
        // Shown again, resized or uncovered since it was last asked to paint.
        bool askAgain = false;
        // Shown again since then, and neither resized nor uncovered.
        bool shownAgain = false;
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

    void handle(const _XEvent &event);
    void uncovered();
    // An exposure of the whole window, as askForRepaint sends, without a mark.
    void sendExposure(WindowId window);
    // Holds on to the pixmap that the window is drawn into now.
    void keepPixmapOf(WindowId window, int width, int height);
    // Whether all of the window is on the screen, as the server says now.
    bool whollyOnScreen(WindowId window);

    XConnection &x_;
    XConnection::Listening listening_;
    int damageEventBase_ = -1; // the Damage extension's first event code; -1 when there is none
    std::map<WindowId, Watch> watched_;
    bool keeping_ = false;
    std::map<WindowId, KeptPixels> kept_;
    std::map<WindowId, std::pair<int, int>> sizes_; // of the top-level windows
    std::vector<WindowId> shown_;
};

} // namespace xautomation

#endif
