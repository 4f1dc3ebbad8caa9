#include "program.h"

#include "xautomation/servers/renderer.h"
#include "xautomation/system/proc.h"

#include <algorithm>
#include <stdexcept>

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
    if (launch.sandbox) {
        Sandbox sandbox = *launch.sandbox;
        if (launch.display && !sandbox.socket)
            sandbox.socket = xDisplaySocket(*launch.display);
        const auto places = sandboxPlaces(launch.binary);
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

std::string seconds(milliseconds budget)
{
    return std::to_string(budget.count() / 1000) + " s";
}

[[noreturn]] void programEnded(ChildProcess &program, const std::string &before)
{
    const auto status = program.waitForExit(milliseconds(1000));
    const std::string error = program.standardError();
    const std::string said = error.substr(0, error.find('\n'));
    const std::string how =
        !status ? "ended" : (status->signal != 0 ? "was " : "") + status->describe();
    throw std::runtime_error("the program " + how + " " + before +
                             (said.empty() ? "" : ": " + said));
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

Image settledPicture(XClient &x, WindowId window, milliseconds budget, const Deadline &deadline,
                     ChildProcess *program, Settle settle, milliseconds quiet = kQuietSpell)
{
    // A daemon's first process has ended already: its notice would wake the
    // wait at once.
    const int wake = program != nullptr && program->running() ? program->exitNotice() : -1;
    switch (x.paints().waitForSettledPaint(window, quiet, deadline, wake)) {
    case PaintWatcher::Settling::Settled:
        break;
    case PaintWatcher::Settling::NotPainted:
        throw std::runtime_error("the window was not painted within " + seconds(budget) + " (" +
                                 std::to_string(x.paints().paintsSoFar(window)) +
                                 " paint(s) before it was last asked to paint)");
    case PaintWatcher::Settling::PaintedInPart:
        throw std::runtime_error("the window was painted only in part within " + seconds(budget) +
                                 ", never all of it at its size");
    case PaintWatcher::Settling::StillPainting: {
        if (settle == Settle::WhenPaintsPause)
            throw std::runtime_error("the window kept changing: it was never still for " +
                                     std::to_string(kQuietSpell.count()) + " ms");
        // Its paints came without a pause; what it shows may not change.
        Image picture;
        const Looked looked = !deadline.passed() && x.paints().paintedWhole(window)
                                  ? lookUntilSteady(x, window, deadline, wake, picture)
                                  : Looked::KeptChanging;
        if (looked == Looked::Steady)
            return picture;
        if (looked == Looked::Woken && program != nullptr)
            programEnded(*program, "while its window was painted");
        if (looked != Looked::Gone)
            throw PictureKeptChanging("the window kept changing: its picture was never the same "
                                      "for " +
                                      std::to_string(kQuietSpell.count()) + " ms");
        break; // the capture below says how it went
    }
    case PaintWatcher::Settling::Hidden:
        throw std::runtime_error("the window was hidden (unmapped) and not shown again within " +
                                 seconds(budget));
    case PaintWatcher::Settling::OffScreen: {
        const auto place = x.geometry(window);
        const auto screen = x.geometry(x.root());
        auto size = [](const std::optional<WindowGeometry> &of) {
            return of ? std::to_string(of->width) + "x" + std::to_string(of->height)
                      : std::string("?");
        };
        throw std::runtime_error(
            "the window does not fit the screen: it is " + size(place) + " at (" +
            (place ? std::to_string(place->x) + ", " + std::to_string(place->y) : "?") + ") on a " +
            size(screen) + " screen, so it can never be painted whole");
    }
    case PaintWatcher::Settling::Woken: // only the program's end wakes it
        if (program != nullptr)
            programEnded(*program, "while its window was painted");
        break;
    }
    auto shown = x.capture(window);
    if (!shown)
        throw std::runtime_error("the window could not be read: it is gone, unmapped or not "
                                 "wholly on the screen");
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
    for (;;) {
        // A program that has ended well may have left a process of its own
        // to show the window (a daemon's fork): it is followed while one runs.
        // (Its end first: what it started before it ended is found then.)
        const bool ended = !program.running();
        const auto processes = processesOf(program);
        if (const auto window = x.viewableWindowOf(processes))
            return *window;
        if (ended &&
            (processes.size() <= 1 || !program.waitForExit(milliseconds(0))->exitedWith(0)))
            programEnded(program, "before it showed a window");
        // Without a pidfd, or once the program has ended, the end of its
        // processes is looked for now and then; their windows are news.
        const int exitNotice = ended ? -1 : program.exitNotice();
        const auto until =
            exitNotice >= 0 ? deadline : deadline.atMost(Clock::now() + milliseconds(50));
        if (!x.waitForNews(until, exitNotice) && (deadline.passed() || interrupted() != 0))
            throw std::runtime_error("no window appeared within " + seconds(deadline.allowed()));
    }
}

} // namespace

WindowId waitForProgramWindow(XClient &x, ChildProcess &program, milliseconds budget)
{
    return programWindow(x, program, Deadline::after(budget));
}

Image waitForSettledPicture(XClient &x, WindowId window, milliseconds budget, ChildProcess *program,
                            Settle settle)
{
    if (x.paints().watchPaints(window))
        x.paints().askForRepaint(window); // it may have painted before it was watched
    const auto deadline = Deadline::after(budget);
    return settledPicture(x, window, deadline.allowed(), deadline, program, settle);
}

Image waitForPictureAt(XClient &x, WindowId window, Clock::time_point moment, milliseconds budget,
                       ChildProcess *program)
{
    if (x.paints().watchPaints(window))
        x.paints().askForRepaint(window);
    // Settled or not: the first whole paint, without a quiet spell.
    const auto deadline = Deadline::after(budget);
    Image shown = settledPicture(x, window, deadline.allowed(), deadline, program,
                                 Settle::WhenPaintsPause, milliseconds(0));
    if (Clock::now() >= moment)
        return shown;
    const int wake = program != nullptr && program->running() ? program->exitNotice() : -1;
    while (Clock::now() < moment) {
        if (x.waitForNews(Deadline::after(budget).atMost(moment), wake) && readable(wake))
            programEnded(*program, "while its window was painted");
        if (interrupted() != 0)
            throw std::runtime_error("interrupted");
    }
    auto now = x.capture(window);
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
    return {window,
            settledPicture(x, window, deadline.allowed(), deadline, &program, settle, quiet)};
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
