#include "program.h"

#include "xautomation/servers/renderer.h"
#include "xautomation/system/proc.h"

#include <algorithm>
#include <stdexcept>

#include <fcntl.h>
#include <poll.h>
#include <unistd.h>

#if defined(THREEPOINTS_SANITIZE)
#include "sanitizer_settings.h"
#endif

namespace xautomation {

std::vector<std::string> sanitizerEnvironment()
{
#if defined(THREEPOINTS_SANITIZE)
    // A sanitized program reports as the sanitized tests do.
    return {std::string("ASAN_OPTIONS=") + kAsanOptions,
            std::string("LSAN_OPTIONS=") + kLsanOptions,
            std::string("UBSAN_OPTIONS=") + kUbsanOptions,
            std::string("LD_PRELOAD=") + kKeepLibrariesLoaded};
#else
    return {};
#endif
}

bool namesADisplay(const std::string &variable)
{
    return variable == "DISPLAY" || variable == "WAYLAND_DISPLAY" || variable == "WAYLAND_SOCKET" ||
           variable == "XAUTHORITY";
}

namespace {

std::string nameOf(const std::string &entry)
{
    return entry.substr(0, entry.find('='));
}

// Sets an entry ("NAME=value"), in place of any of the same name.
void setEntry(std::vector<std::string> &environment, const std::string &entry)
{
    const std::string name = nameOf(entry);
    environment.erase(std::remove_if(environment.begin(), environment.end(),
                                     [&](const std::string &e) { return nameOf(e) == name; }),
                      environment.end());
    environment.push_back(entry);
}

} // namespace

std::unique_ptr<ChildProcess> startProgram(const ProgramLaunch &launch)
{
    ChildProcess::Options options;
    options.executable = launch.binary;
    options.argv.push_back(launch.name.value_or(launch.binary.string()));
    options.argv.insert(options.argv.end(), launch.arguments.begin(), launch.arguments.end());
    if (launch.usersEnvironment)
        for (char **entry = environ; *entry != nullptr; ++entry)
            if (!namesADisplay(nameOf(*entry)))
                options.environment.emplace_back(*entry);
    if (launch.display)
        setEntry(options.environment, "DISPLAY=" + *launch.display);
    setEntry(options.environment, kNoShaderCache);
    // Empty only in a build without the sanitizers.
    // cppcheck-suppress knownEmptyContainer
    for (const auto &entry : sanitizerEnvironment())
        setEntry(options.environment, entry);
    for (const auto &entry : launch.extraEnvironment)
        setEntry(options.environment, entry);
    options.ownProcessGroup = launch.ownProcessGroup;
    if (launch.usersStandardInput && fcntl(STDIN_FILENO, F_GETFD) != -1 &&
        isatty(STDIN_FILENO) == 0)
        options.inheritedFds.emplace_back(STDIN_FILENO, STDIN_FILENO);
    if (launch.sandbox) {
        Sandbox sandbox = *launch.sandbox;
        if (launch.display && !sandbox.socket)
            sandbox.socket = xDisplaySocket(*launch.display);
        auto places = sandboxPlaces(launch.binary);
#if defined(THREEPOINTS_SANITIZE)
        // What the sanitizer settings above name, wherever the build tree is
        // (under /tmp, which the sandbox hides, say).
        places.readable.push_back(std::filesystem::path(kKeepLibrariesLoaded).parent_path());
        places.readable.push_back(std::filesystem::path(kLeakSuppressions).parent_path());
#endif
        std::vector<std::string> command{places.program.string()};
        command.insert(command.end(), launch.arguments.begin(), launch.arguments.end());
        options.argv = sandboxedCommand(sandbox, places, command);
        options.executable = places.bubblewrap;
        options.handsOnSignals = true;
    }
    return std::make_unique<ChildProcess>(options);
}

std::vector<pid_t> processesOf(const ChildProcess &program)
{
    std::vector<pid_t> processes = program.markedProcesses();
    if (std::find(processes.begin(), processes.end(), program.pid()) == processes.end())
        processes.push_back(program.pid());
    return processes;
}

namespace {

// The time that has passed since `start`, as a message names it.
std::string secondsSince(Clock::time_point start)
{
    const auto tenths = std::chrono::duration_cast<std::chrono::duration<long long, std::deci>>(
                            Clock::now() - start)
                            .count();
    return std::to_string(tenths / 10) + "." + std::to_string(tenths % 10) + " s";
}

[[noreturn]] void programEnded(ChildProcess &program, WindowId window)
{
    const auto status = program.waitForExit(milliseconds(1000));
    const std::string error = program.standardError();
    const std::string said = error.substr(0, error.find('\n'));
    const bool killed = status && status->signal != 0;
    const std::string how = !status ? "ended" : (killed ? "was " : "") + status->describe();
    throw ProgramFailed(killed ? ProgramFailed::Reason::Killed : ProgramFailed::Reason::Ended,
                        window,
                        (window == kNoWindow ? "the program " + how + " before it showed a window"
                                             : "the program showed its window, then " + how +
                                                   " before its picture was taken") +
                            (said.empty() ? "" : ": " + said));
}

[[noreturn]] void notPainted(WindowId window, const std::string &what)
{
    throw ProgramFailed(ProgramFailed::Reason::NotPainted, window, what);
}

// The processor time a program's first process has used so far, in seconds;
// negative when it cannot be read.
double processorTime(const ChildProcess *program)
{
    if (program == nullptr)
        return -1.0;
    const long long ticks = readCounters(program->pid()).cpuTicks;
    return ticks < 0 ? -1.0
                     : static_cast<double>(ticks) / static_cast<double>(sysconf(_SC_CLK_TCK));
}

// What a window that was never painted shows, and the likeliest cause: a
// program kept busy (a loop that never ends) since `asked`, when it used the
// processor `busySince` seconds before; else a picture drawn but never
// flushed to the window, or never swapped onto it.
std::string whyNotPainted(XClient &x, WindowId window, const ChildProcess *program,
                          Clock::time_point asked, double busySince)
{
    std::string why;
    if (const auto shown = lastPicture(x, window)) {
        bool black = true;
        for (int y = 0; y < shown->height() && black; ++y)
            for (int column = 0; column < shown->width() && black; ++column)
                black = shown->at(column, y) == Rgb{0, 0, 0};
        if (black)
            why += ": it stayed black";
    }
    const double passed = std::chrono::duration<double>(Clock::now() - asked).count();
    const double busy = processorTime(program) - busySince;
    // A quarter of the time at least, on a machine that others keep busy
    // too; a program that waits for events uses next to none.
    if (busySince >= 0.0 && passed > 0.0 && busy >= passed / 4)
        return why + (why.empty() ? ": " : ", ") +
               "while the program kept the processor busy, as a loop that never ends does";
    if (const auto visual = x.glxVisual(window))
        why += visual->doubleBuffered
                   ? "; a double-buffered window (GLUT_DOUBLE) shows what display() drew only "
                     "once it calls glutSwapBuffers()"
                   : "; a single-buffered window (GLUT_SINGLE) shows what display() drew only "
                     "once it calls glFlush()";
    return why;
}

bool readable(int descriptor)
{
    pollfd woken{descriptor, POLLIN, 0};
    return descriptor >= 0 && poll(&woken, 1, 0) > 0;
}

// How looking at a window that keeps painting ended.
enum class Looked { Steady, KeptChanging, Woken, Gone };

// Looks at a window after its paints, at most every few milliseconds, until
// what it shows has stayed the same for the quiet spell; `picture` is what it
// showed then. A window that has shown this many other pictures without such
// a spell is not going to settle.
Looked lookUntilSteady(XClient &x, WindowId window, const Deadline &deadline, int wake,
                       Image &picture)
{
    constexpr long kPicturesWithoutPause = 20;
    constexpr milliseconds kBetweenLooks(10);
    auto shown = x.capture(window);
    if (!shown)
        return Looked::Gone;
    auto looked = Clock::now();
    auto sameSince = looked;
    long paintsAtLook = x.paints().paintsSoFar(window);
    long changes = 0;
    for (;;) {
        const auto now = Clock::now();
        const bool steady = now - sameSince >= kQuietSpell;
        const bool paintedSince = x.paints().paintsSoFar(window) != paintsAtLook;
        if (steady || (paintedSince && now - looked >= kBetweenLooks)) {
            paintsAtLook = x.paints().paintsSoFar(window);
            auto again = x.capture(window);
            if (!again)
                return Looked::Gone;
            looked = Clock::now();
            if (!(*again == *shown)) {
                shown = std::move(again);
                sameSince = looked;
                if (++changes > kPicturesWithoutPause)
                    return Looked::KeptChanging;
            } else if (steady) {
                picture = std::move(*again);
                return Looked::Steady;
            }
            continue;
        }
        if (now >= deadline.when() || interrupted() != 0)
            return Looked::KeptChanging;
        const auto until =
            deadline.atMost(paintedSince ? looked + kBetweenLooks : sameSince + kQuietSpell);
        if (x.waitForNews(until, wake) && readable(wake))
            return Looked::Woken;
    }
}

Image settledPicture(XClient &x, WindowId window, const Deadline &deadline, ChildProcess *program,
                     Settle settle, milliseconds quiet = kQuietSpell)
{
    // A daemon's first process has ended already: its notice would wake the
    // wait at once.
    const int wake = program != nullptr && program->running() ? program->exitNotice() : -1;
    const auto asked = Clock::now();
    const double busySince = processorTime(program);
    bool placedOnTheScreen = false;
    for (;;) {
        switch (x.paints().waitForSettledPaint(window, quiet, deadline, wake)) {
        case PaintWatcher::Settling::Settled:
            break;
        case PaintWatcher::Settling::NotPainted:
            if (!x.paints().watching(window)) { // gone: with its program, most often
                if (program != nullptr && program->waitForExit(milliseconds(1000)))
                    programEnded(*program, window);
                notPainted(window, "the program took its window away before its picture was "
                                   "taken");
            }
            notPainted(window, "the program showed its window, but it was not painted in the " +
                                   secondsSince(asked) + " that followed" +
                                   whyNotPainted(x, window, program, asked, busySince));
        case PaintWatcher::Settling::PaintedInPart:
            notPainted(window, "the program painted its window only in part in the " +
                                   secondsSince(asked) +
                                   " that followed, never all of it at its size");
        case PaintWatcher::Settling::StillPainting: {
            if (settle == Settle::WhenPaintsPause)
                notPainted(window, "the window kept changing: it was never still for " +
                                       std::to_string(kQuietSpell.count()) + " ms");
            // Its paints came without a pause; what it shows may not change.
            Image picture;
            const Looked looked = !deadline.passed() && x.paints().paintedWhole(window)
                                      ? lookUntilSteady(x, window, deadline, wake, picture)
                                      : Looked::KeptChanging;
            if (looked == Looked::Steady)
                return picture;
            if (looked == Looked::Woken && program != nullptr)
                programEnded(*program, window);
            if (looked != Looked::Gone)
                throw PictureKeptChanging(window, "the window kept changing: its picture was "
                                                  "never the same for " +
                                                      std::to_string(kQuietSpell.count()) + " ms");
            break; // the capture below says how it went
        }
        case PaintWatcher::Settling::Hidden:
            notPainted(window, "the window was hidden (unmapped) and not shown again in the " +
                                   secondsSince(asked) + " that followed");
        case PaintWatcher::Settling::OffScreen: {
            const auto place = x.geometry(window);
            const auto screen = x.geometry(x.root());
            // Full screen, as glutFullScreen() asks where no window manager
            // takes it: placed where it covers the screen.
            if (!placedOnTheScreen && place && screen && place->width == screen->width &&
                place->height == screen->height) {
                placedOnTheScreen = true;
                x.move(window, 0, 0);
                x.paints().askForRepaint(window);
                continue;
            }
            auto size = [](const std::optional<WindowGeometry> &of) {
                return of ? std::to_string(of->width) + "x" + std::to_string(of->height)
                          : std::string("?");
            };
            notPainted(
                window,
                "the window does not fit the screen: it is " + size(place) + " at (" +
                    (place ? std::to_string(place->x) + ", " + std::to_string(place->y) : "?") +
                    ") on a " + size(screen) + " screen, so it can never be painted whole");
        }
        case PaintWatcher::Settling::Woken: // only the program's end wakes it
            if (program != nullptr)
                programEnded(*program, window);
            break;
        }
        break;
    }
    auto shown = x.capture(window);
    if (!shown) {
        if (program != nullptr && !program->running())
            programEnded(*program, window);
        throw std::runtime_error("the window could not be read: it is gone, unmapped or not "
                                 "wholly on the screen");
    }
    return std::move(*shown);
}

} // namespace

namespace {

// waitForProgramWindow until the deadline.
WindowId programWindow(XClient &x, ChildProcess &program, const Deadline &deadline)
{
    // The tree's news first, then a look at what is there already: a window
    // made in between is seen either way.
    x.followWindowTree();
    const auto started = Clock::now();
    for (;;) {
        // A program that has ended well may have left a process of its own
        // to show the window (a daemon's fork): it is followed while one runs.
        // (Its end first: what it started before it ended is found then.)
        const bool ended = !program.running();
        const auto processes = processesOf(program);
        if (const auto window = x.viewableWindowOf(processes))
            return *window;
        if (ended &&
            (processes.size() <= 1 || !program.waitForExit(milliseconds(0))->exitedWith(0))) {
            // Where the pixels of windows are kept, a window that it showed
            // and took away with it is still known.
            x.handleQueuedEvents();
            const auto &shown = x.paints().shownWindows();
            programEnded(program, shown.empty() ? kNoWindow : shown.front());
        }
        // Without a pidfd, or once the program has ended, the end of its
        // processes is looked for now and then; their windows are news.
        const int exitNotice = ended ? -1 : program.exitNotice();
        const auto until =
            exitNotice >= 0 ? deadline : deadline.atMost(Clock::now() + milliseconds(50));
        if (!x.waitForNews(until, exitNotice) && (deadline.passed() || interrupted() != 0))
            throw ProgramFailed(ProgramFailed::Reason::NoWindow, kNoWindow,
                                "no window appeared within " + secondsSince(started));
    }
}

} // namespace

std::optional<Image> lastPicture(XClient &x, WindowId window)
{
    x.handleQueuedEvents(); // a pixmap of a later size, say
    if (const auto kept = x.paints().keptPixels(window))
        if (auto picture = x.capture(kept->pixmap, 0, 0, kept->width, kept->height))
            return picture;
    return x.capture(window);
}

std::vector<WindowId> otherWindowsOf(XClient &x, const ChildProcess &program, WindowId window)
{
    std::vector<WindowId> others;
    for (const WindowId other : x.windowsOf(processesOf(program))) {
        const auto place = x.geometry(other);
        if (other != window && place && place->viewable)
            others.push_back(other);
    }
    return others;
}

WindowId waitForProgramWindow(XClient &x, ChildProcess &program, milliseconds budget)
{
    return programWindow(x, program, Deadline::after(budget));
}

Image waitForSettledPicture(XClient &x, WindowId window, milliseconds budget, ChildProcess *program,
                            Settle settle)
{
    if (x.paints().watchPaints(window))
        x.paints().askForRepaint(window); // it may have painted before it was watched
    return settledPicture(x, window, Deadline::after(budget), program, settle);
}

Image waitForPictureAt(XClient &x, WindowId window, Clock::time_point moment, milliseconds budget,
                       ChildProcess *program)
{
    if (x.paints().watchPaints(window))
        x.paints().askForRepaint(window);
    // Settled or not: the first whole paint, without a quiet spell.
    Image shown = settledPicture(x, window, Deadline::after(budget), program,
                                 Settle::WhenPaintsPause, milliseconds(0));
    if (Clock::now() >= moment)
        return shown;
    const int wake = program != nullptr && program->running() ? program->exitNotice() : -1;
    while (Clock::now() < moment) {
        if (x.waitForNews(Deadline::after(budget).atMost(moment), wake) && readable(wake))
            programEnded(*program, window);
        if (interrupted() != 0)
            throw std::runtime_error("interrupted");
    }
    auto now = x.capture(window);
    if (!now && program != nullptr && !program->running())
        programEnded(*program, window);
    if (!now)
        throw std::runtime_error("the window could not be read: it is gone, unmapped or not "
                                 "wholly on the screen");
    return std::move(*now);
}

void placeAsAWindowManagerWould(XClient &x, WindowId window)
{
    const auto hints = x.sizeHints(window);
    if (hints && (hints->userPosition || hints->programPosition))
        return;
    const auto place = x.geometry(window);
    const auto screen = x.geometry(x.root());
    if (place && screen &&
        (place->x < 0 || place->y < 0 || place->x + place->width > screen->width ||
         place->y + place->height > screen->height))
        x.move(window, 0, 0);
}

namespace {

FirstPicture firstPicture(XClient &x, ChildProcess &program, milliseconds budget, Settle settle,
                          milliseconds quiet)
{
    const auto deadline = Deadline::after(budget);
    const WindowId window = programWindow(x, program, deadline);
    placeAsAWindowManagerWould(x, window);
    x.paints().watchPaints(window);
    x.paints().askForRepaint(window);
    return {window, settledPicture(x, window, deadline, &program, settle, quiet)};
}

} // namespace

FirstPicture waitForFirstPicture(XClient &x, ChildProcess &program, milliseconds budget,
                                 Settle settle)
{
    return firstPicture(x, program, budget, settle, kQuietSpell);
}

FirstPicture waitForFirstPaint(XClient &x, ChildProcess &program, milliseconds budget)
{
    return firstPicture(x, program, budget, Settle::WhenPaintsPause, milliseconds(0));
}

} // namespace xautomation
