#include "program.h"

#include "renderer.h"
#include "xautomation/system/proc.h"

#include <algorithm>
#include <stdexcept>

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

std::unique_ptr<ChildProcess> startProgram(const ProgramLaunch &launch)
{
    ChildProcess::Options options;
    options.executable = launch.binary;
    options.argv.push_back(launch.name.value_or(launch.binary.string()));
    options.argv.insert(options.argv.end(), launch.arguments.begin(), launch.arguments.end());
    if (launch.display)
        options.environment.push_back("DISPLAY=" + *launch.display);
    options.environment.emplace_back(kNoShaderCache);
    const auto sanitizer = sanitizerEnvironment();
    options.environment.insert(options.environment.end(), sanitizer.begin(), sanitizer.end());
    options.environment.insert(options.environment.end(), launch.extraEnvironment.begin(),
                               launch.extraEnvironment.end());
    options.ownProcessGroup = launch.ownProcessGroup;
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

Image settledPicture(XClient &x, WindowId window, milliseconds budget, Clock::time_point deadline,
                     ChildProcess *program)
{
    // A daemon's first process has ended already: its notice would wake the
    // wait at once.
    const int wake = program != nullptr && program->running() ? program->exitNotice() : -1;
    switch (x.paints().waitForSettledPaint(window, kQuietSpell, deadline, wake)) {
    case PaintWatcher::Settling::Settled:
        break;
    case PaintWatcher::Settling::NotPainted:
        throw std::runtime_error("the window was not painted within " + seconds(budget) + " (" +
                                 std::to_string(x.paints().paintsSoFar(window)) +
                                 " paint(s) before it was last asked to paint)");
    case PaintWatcher::Settling::PaintedInPart:
        throw std::runtime_error("the window was painted only in part within " + seconds(budget) +
                                 ", never all of it at its size");
    case PaintWatcher::Settling::StillPainting:
        throw std::runtime_error("the window kept changing: it was never still for " +
                                 std::to_string(kQuietSpell.count()) + " ms");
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

// waitForProgramWindow with its budget scaled already.
WindowId programWindow(XClient &x, ChildProcess &program, milliseconds budget)
{
    // The tree's news first, then a look at what is there already: a window
    // made in between is seen either way.
    x.followWindowTree();
    const auto deadline = Clock::now() + budget;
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
            exitNotice >= 0 ? deadline : std::min(deadline, Clock::now() + milliseconds(50));
        if (!x.waitForNews(until, exitNotice) && (Clock::now() >= deadline || interrupted() != 0))
            throw std::runtime_error("no window appeared within " + seconds(budget));
    }
}

} // namespace

WindowId waitForProgramWindow(XClient &x, ChildProcess &program, milliseconds budget)
{
    return programWindow(x, program, scaled(budget));
}

Image waitForSettledPicture(XClient &x, WindowId window, milliseconds budget, ChildProcess *program)
{
    if (x.paints().watchPaints(window))
        x.paints().askForRepaint(window); // it may have painted before it was watched
    const auto allowed = scaled(budget);
    return settledPicture(x, window, allowed, Clock::now() + allowed, program);
}

FirstPicture waitForFirstPicture(XClient &x, ChildProcess &program, milliseconds budget)
{
    const auto allowed = scaled(budget);
    const auto deadline = Clock::now() + allowed;
    const WindowId window = programWindow(x, program, allowed);
    x.paints().watchPaints(window);
    x.paints().askForRepaint(window);
    return {window, settledPicture(x, window, allowed, deadline, &program)};
}

} // namespace xautomation
