#ifndef THREEPOINTS_XAUTOMATION_PROGRAM_H
#define THREEPOINTS_XAUTOMATION_PROGRAM_H

#include "xautomation/system/child_process.h"
#include "xautomation/system/sandbox.h"
#include "xautomation/windows/x_client.h"

#include <filesystem>
#include <memory>
#include <optional>
#include <stdexcept>
#include <string>
#include <vector>

namespace xautomation {

struct ProgramLaunch {
    std::filesystem::path binary;
    std::vector<std::string> arguments;
    std::optional<std::string> display; // DISPLAY; left unset when empty
    std::vector<std::string> extraEnvironment;
    std::optional<std::string> name{}; // argv[0]; the binary's path when unset
    bool ownProcessGroup = false;      // see ChildProcess::Options
    // With this process's standard input rather than /dev/null, unless it is
    // a terminal: a program in a process group of its own would be stopped
    // as it read one.
    bool usersStandardInput = false;
    // With this process's own environment (the user's, for a tool), but for
    // what names a display (namesADisplay), rather than a clean one.
    bool usersEnvironment = false;
    // Run in a sandbox of its own (see Sandbox), which reaches only the X
    // server of `display`; argv[0] is then the binary's path, whatever
    // `name` says. Its processes keep their mark, and its windows are found
    // by the pids that the X server sees, which are this side's.
    std::optional<Sandbox> sandbox{};
};

// Whether an environment variable tells a program which display server to
// talk to: DISPLAY, WAYLAND_DISPLAY and WAYLAND_SOCKET, and XAUTHORITY, the
// key to another server (a private one asks for none).
bool namesADisplay(const std::string &variable);

// In a sanitizer build, the settings that the program's sanitizer runtimes
// need, as environment entries ("NAME=value"); else nothing.
std::vector<std::string> sanitizerEnvironment();

// Starts a program with a clean environment (or the user's, see
// usersEnvironment): DISPLAY when given, Mesa's on-disk shader cache off so
// that no run writes into a home directory, the sanitizer runtimes' settings
// in a sanitizer build, and whatever `extraEnvironment` adds; each of these
// replaces a variable of the same name.
std::unique_ptr<ChildProcess> startProgram(const ProgramLaunch &launch);

// A window's painting has settled once it has painted and then not changed
// for this long. Each paint of the program is one whole picture, so a spell
// well above one frame's time and below a person's notice will do.
inline constexpr milliseconds kQuietSpell(250);

// The processes that belong to a program started as a ChildProcess: those
// that carry its mark, which keeps what it started even where a loader forked
// it away from its parent and its session (as Wine's does), and everything
// descended from it (in case a process cleared its environment).
std::vector<pid_t> processesOf(const ChildProcess &program);

// Why a program's picture could not be taken, as a tool tells its user: the
// message says what happened, in the order it did.
struct ProgramFailed : std::runtime_error {
    enum class Reason {
        Ended,      // by itself, with a status of its own
        Killed,     // by a signal
        NotPainted, // its window was not painted, or never settled, in time
        NoWindow,   // it showed no window in time
    };
    ProgramFailed(Reason reason, WindowId window, const std::string &what)
        : std::runtime_error(what), reason(reason), window(window)
    {
    }
    Reason reason;
    WindowId window; // the window it showed, gone or not; kNoWindow when none
};

// What a window last showed: read from the pixels kept for it
// (PaintWatcher::keepPictures) also once it is gone, else from the window.
std::optional<Image> lastPicture(XClient &x, WindowId window);

// The program's viewable top-level windows other than `window`: a second
// one that it shows, say.
std::vector<WindowId> otherWindowsOf(XClient &x, const ChildProcess &program, WindowId window);

// Waits for the program's own window: the outermost window that one of its
// processes made, whatever its title, once it is viewable.
// Throws ProgramFailed when the program ends before it shows a window
// (saying how, with the first line it printed on stderr; a window it showed
// and took away with it is named, where the pixels of windows are kept), or
// when no window is shown within the budget.
WindowId waitForProgramWindow(XClient &x, ChildProcess &program, milliseconds budget);

// A window that asks for no place of its own (WM_NORMAL_HINTS without a user's
// or the program's position) is placed by the window manager. On a server
// without one it stays where the program made it, which freeglut makes
// (-1, -1), never wholly on the screen; such a window is placed as a window
// manager would: at the top-left corner, where any size that the screen
// holds fits. One that asked for its place keeps it, on the screen or not.
void placeAsAWindowManagerWould(XClient &x, WindowId window);

// What says that a window's picture has settled.
enum class Settle {
    // Its paints pausing for the quiet spell: what the tests hold threepoints
    // to, which paints only when it is asked to.
    WhenPaintsPause,
    // Also what it shows staying the same for the quiet spell while its paints
    // keep coming (an animation's first step redraws one frame from its idle
    // callback), as a person looking at it would judge: what the snapshot
    // tool holds any program to. It is looked at after its paints.
    WhenPictureStays,
};

// Thrown when a window's picture never stayed the same for the quiet spell.
struct PictureKeptChanging : ProgramFailed {
    PictureKeptChanging(WindowId window, const std::string &what)
        : ProgramFailed(Reason::NotPainted, window, what)
    {
    }
};

// Waits until the window's painting has settled (see PaintWatcher::askForRepaint
// for what counts as a new picture; a window not watched before is asked for
// one) and returns what it shows then. Throws ProgramFailed, saying which
// event did not come, when it is not painted, or never quiet, within the
// budget, or when `program` ends first; PictureKeptChanging when, judged
// WhenPictureStays, its picture never stayed the same. A window that asks
// to cover the screen (its size is the screen's) is placed where it does,
// as a window manager would, rather than left half off it.
Image waitForSettledPicture(XClient &x, WindowId window, milliseconds budget,
                            ChildProcess *program = nullptr,
                            Settle settle = Settle::WhenPaintsPause);

// Waits as waitForSettledPicture does, but only until the whole window has
// been painted since it was asked to paint, and then until `moment`; returns
// what it shows then, settled or not (at once when the moment has passed).
Image waitForPictureAt(XClient &x, WindowId window, Clock::time_point moment, milliseconds budget,
                       ChildProcess *program = nullptr);

// The program's window and what it showed once its first painting settled.
struct FirstPicture {
    WindowId window = kNoWindow;
    Image picture;
};

// waitForProgramWindow, the window placed (placeAsAWindowManagerWould), then
// a repaint asked for and waitForSettledPicture, within one budget.
//
// Resize the window only once this has returned: with Mesa's software driver,
// a resize that arrives before the first paint can leave that paint drawn at
// the old size until the next exposure.
FirstPicture waitForFirstPicture(XClient &x, ChildProcess &program, milliseconds budget,
                                 Settle settle = Settle::WhenPaintsPause);
// The same, but only until the first paint of the whole window, settled or
// not.
FirstPicture waitForFirstPaint(XClient &x, ChildProcess &program, milliseconds budget);

} // namespace xautomation

#endif
