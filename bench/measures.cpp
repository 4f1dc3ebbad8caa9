// The measures, each of threepoints side by side with its floor:
//
// - start-up: exec to the end of the first frame, against a bare Xlib+GLX
//   program that opens the same window and draws the same picture, run
//   interleaved after warm-ups;
// - repaint: one displayScene against one clear, in process (repaint_bench);
// - idle: CPU ticks and context switches while nothing happens, and peak
//   resident memory, against the floor program;
// - resize: from a resize request to the paint of the picture that the window
//   settles on, checked to be exact at the new size;
// - the web page: to its first frame in a fresh headless Chromium, against
//   a hand-written WebGL page (bench/web/floor.html), launched in turn.
#include "bench/measures.h"

#include "bench/statistics.h"
#include "expected/expected_picture.h"
#include "expected/expected_window.h"
#include "xautomation/pictures/difference.h"
#include "xautomation/pictures/image.h"
#include "xautomation/pictures/png_file.h"
#include "xautomation/programs/program.h"
#include "xautomation/servers/renderer.h"
#include "xautomation/servers/xvfb_server.h"
#include "xautomation/system/child_process.h"
#include "xautomation/system/command_search.h"
#include "xautomation/system/files.h"
#include "xautomation/system/proc.h"
#include "xautomation/windows/x_client.h"

#include <nlohmann/json.hpp>

#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <map>
#include <memory>
#include <sstream>
#include <stdexcept>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include <sys/types.h>

namespace bench {

Settings quickSettings()
{
    Settings settings;
    settings.quick = true;
    settings.warmUps = 1;
    settings.pairs = 3;
    settings.memoryRuns = 1;
    settings.resizes = 4;
    settings.idle = xautomation::milliseconds(500);
    settings.longIdle = xautomation::milliseconds(0);
    settings.repaintMinTime = "0.02";
    settings.repaintRepetitions = 2;
    settings.webPairs = 3;
    settings.webWarmUps = 1;
    return settings;
}

namespace {

using xautomation::milliseconds;

constexpr milliseconds kBudget(30000);

double millisecondsBetween(xautomation::Clock::time_point from, xautomation::Clock::time_point to)
{
    return std::chrono::duration<double, std::milli>(to - from).count();
}

double secondsIn(milliseconds duration)
{
    return std::chrono::duration<double>(duration).count();
}

// One of the two programs that are measured side by side.
struct Subject {
    const char *name;
    std::string binary;
};

// A private home for the runs: Mesa keeps its shader cache there, so that the
// warm-ups warm it as a user's earlier runs would.
class Scratch {
  public:
    Scratch() : directory_(xautomation::makeTemporaryDirectory("threepoints-bench")) {}
    ~Scratch() { std::filesystem::remove_all(directory_); }
    Scratch(const Scratch &) = delete;
    Scratch &operator=(const Scratch &) = delete;

    const std::filesystem::path &path() const { return directory_; }

    std::vector<std::string> environment(const std::string &display) const
    {
        return {"DISPLAY=" + display, "HOME=" + directory_.string(),
                "XDG_CACHE_HOME=" + (directory_ / "cache").string()};
    }

  private:
    std::filesystem::path directory_;
};

// From exec to the end of the first frame, in milliseconds.
double timeToFirstFrame(const Subject &subject, const std::string &display, const Scratch &scratch)
{
    const auto stamp = scratch.path() / "first-frame";
    std::filesystem::remove(stamp);
    xautomation::ChildProcess::Options options;
    options.argv = {subject.binary};
    options.environment = scratch.environment(display);
    options.environment.push_back(std::string("LD_PRELOAD=") + FIRST_FRAME_SHIM);
    options.environment.push_back("THREEPOINTS_FIRST_FRAME_STAMP=" + stamp.string());
    xautomation::ChildProcess process(options);
    const auto status = process.waitForExit(kBudget);
    if (!status || !status->exitedWith(0))
        throw std::runtime_error(std::string(subject.name) +
                                 " did not end after its first frame: " + process.standardError());
    std::ifstream in(stamp);
    long long endNanoseconds = 0;
    if (!(in >> endNanoseconds))
        throw std::runtime_error(std::string(subject.name) + " left no first-frame stamp");
    const auto end = xautomation::Clock::time_point(std::chrono::nanoseconds(endNanoseconds));
    return millisecondsBetween(process.startedAt(), end);
}

StartUp measureStartUp(const Settings &settings, const Subject &program, const Subject &floor)
{
    xautomation::XvfbServer server;
    Scratch scratch;
    for (int i = 0; i < settings.warmUps; ++i) {
        timeToFirstFrame(program, server.displayName(), scratch);
        timeToFirstFrame(floor, server.displayName(), scratch);
    }
    std::vector<double> programTimes, floorTimes, ratios;
    for (int i = 0; i < settings.pairs; ++i) {
        programTimes.push_back(timeToFirstFrame(program, server.displayName(), scratch));
        floorTimes.push_back(timeToFirstFrame(floor, server.displayName(), scratch));
        ratios.push_back(programTimes.back() / floorTimes.back());
    }
    return {settings.pairs, median(programTimes), median(floorTimes), median(ratios)};
}

// One subject running with its picture shown, on a server of its own.
class Shown {
  public:
    Shown(const Subject &subject, const Scratch &scratch)
        : name_(subject.name), x_(server_.displayName())
    {
        xautomation::ChildProcess::Options options;
        options.argv = {subject.binary};
        options.environment = scratch.environment(server_.displayName());
        process_ = std::make_unique<xautomation::ChildProcess>(options);
        const auto first = xautomation::waitForFirstPicture(x_, *process_, kBudget);
        window_ = first.window;
        const auto difference = xautomation::describeDifference(
            first.picture,
            threepoints::expectedPicture(threepoints::kWindowWidth, threepoints::kWindowHeight));
        if (!difference.empty())
            throw std::runtime_error(name_ + " did not show its picture: " + difference);
    }
    ~Shown() { x_.requestClose(window_); }
    Shown(const Shown &) = delete;
    Shown &operator=(const Shown &) = delete;

    xautomation::XClient &x() { return x_; }
    xautomation::WindowId window() const { return window_; }

    // What the kernel counts for it so far; throws when it has gone, as its
    // counters would then say nothing of it.
    xautomation::ProcessCounters counters() const
    {
        const auto counters = xautomation::readCounters(process_->pid());
        if (counters.cpuTicks < 0)
            throw std::runtime_error(name_ + " ended while it was measured");
        return counters;
    }

  private:
    std::string name_;
    xautomation::XvfbServer server_;
    xautomation::XClient x_;
    std::unique_ptr<xautomation::ChildProcess> process_;
    xautomation::WindowId window_ = xautomation::kNoWindow;
};

// Idle cost and peak memory, and the latency of resizes, of one subject.
Running measureRunning(const Settings &settings, const Subject &subject, unsigned long *visual)
{
    Scratch scratch;
    std::vector<double> peaks, idleTicks, idleSwitches, resizeTimes;
    for (int run = 0; run < settings.memoryRuns; ++run) {
        Shown shown(subject, scratch);
        if (const auto id = shown.x().visualId(shown.window()))
            *visual = *id;
        const auto before = shown.counters();
        // Nothing happens for this long: any tick or switch is a wake-up.
        std::this_thread::sleep_for(settings.idle);
        const auto after = shown.counters();
        idleTicks.push_back(static_cast<double>(after.cpuTicks - before.cpuTicks));
        idleSwitches.push_back(static_cast<double>(after.contextSwitches - before.contextSwitches));
        peaks.push_back(static_cast<double>(after.peakResidentKiB));

        if (run == 0) {
            const std::pair<int, int> sizes[] = {{800, 600}, {640, 480}, {1024, 768}, {320, 240}};
            for (int i = 0; i < settings.resizes; ++i) {
                const auto [width, height] = sizes[i % 4];
                // From the request to the paint that the picture settled on,
                // which is then checked.
                const auto start = xautomation::Clock::now();
                shown.x().resize(shown.window(), width, height);
                const auto picture =
                    xautomation::waitForSettledPicture(shown.x(), shown.window(), kBudget);
                if (!(picture == threepoints::expectedPicture(width, height)))
                    throw std::runtime_error(std::string(subject.name) +
                                             " did not show its picture at " +
                                             std::to_string(width) + "x" + std::to_string(height));
                resizeTimes.push_back(
                    millisecondsBetween(start, *shown.x().paints().lastPaint(shown.window())));
            }
        }
    }
    Running running;
    running.peakResidentKiB = median(peaks);
    running.idleCpuTicks = maximum(idleTicks);
    running.idleContextSwitches = maximum(idleSwitches);
    running.idleSeconds = secondsIn(settings.idle);
    running.resizeMedianMs = median(resizeTimes);
    running.resizeP90Ms = percentile(resizeTimes, 0.9);
    running.resizes = settings.resizes;
    return running;
}

// Wake-ups over a long quiet time, of both subjects at once.
std::optional<LongIdle> measureLongIdle(const Settings &settings, const Subject &program,
                                        const Subject &floor)
{
    if (settings.longIdle.count() == 0)
        return std::nullopt;
    Scratch scratch;
    const Shown shownProgram(program, scratch);
    const Shown shownFloor(floor, scratch);
    const auto programBefore = shownProgram.counters();
    const auto floorBefore = shownFloor.counters();
    std::this_thread::sleep_for(settings.longIdle);
    const auto programAfter = shownProgram.counters();
    const auto floorAfter = shownFloor.counters();
    return LongIdle{
        secondsIn(settings.longIdle), programAfter.contextSwitches - programBefore.contextSwitches,
        floorAfter.contextSwitches - floorBefore.contextSwitches,
        programAfter.cpuTicks - programBefore.cpuTicks, floorAfter.cpuTicks - floorBefore.cpuTicks};
}

Repaint measureRepaint(const Settings &settings)
{
    xautomation::ChildProcess::Options options;
    options.argv = {REPAINT_BENCH,
                    "--benchmark_format=json",
                    std::string("--benchmark_min_time=") + settings.repaintMinTime,
                    "--benchmark_repetitions=" + std::to_string(settings.repaintRepetitions),
                    "--benchmark_enable_random_interleaving=true",
                    "--benchmark_report_aggregates_only=true"};
    options.environment = {xautomation::kNoShaderCache};
    const auto result = xautomation::runToEnd(options, milliseconds(600000));
    if (!result.status.exitedWith(0))
        throw std::runtime_error("repaint_bench failed: " + result.error);
    const auto report = nlohmann::json::parse(result.output);
    Repaint repaint;
    repaint.repetitions = settings.repaintRepetitions;
    for (const auto &entry : report.at("benchmarks")) {
        if (entry.value("aggregate_name", "") != "median")
            continue;
        // Runs are named "<function>/<width>/<height>/real_time".
        std::istringstream name(entry.at("run_name").get<std::string>());
        std::string function, width, height;
        std::getline(name, function, '/');
        std::getline(name, width, '/');
        std::getline(name, height, '/');
        auto &size = repaint.sizes[width.append("x").append(height)];
        if (function == "sceneOverClear") {
            size.ratio = entry.at("ratio").get<double>();
        } else if (function == "displayScene") {
            size.displaySceneUs = entry.at("real_time").get<double>();
            size.displaySceneFps = entry.at("fps").get<double>();
        } else if (function == "clearOnly") {
            size.clearOnlyUs = entry.at("real_time").get<double>();
            size.clearOnlyFps = entry.at("fps").get<double>();
        }
    }
    for (const auto &[size, figures] : repaint.sizes)
        for (const double figure : {figures.displaySceneUs, figures.displaySceneFps,
                                    figures.clearOnlyUs, figures.clearOnlyFps, figures.ratio})
            if (std::isnan(figure))
                throw std::runtime_error("repaint_bench left out a figure at " + size);
    return repaint;
}

// Whether the build was given the page to time (scripts/bench gives it).
constexpr bool webPageGiven()
{
    return WEB_PAGE[0] != '\0';
}

std::optional<WebPages> measureWebPages(const Settings &settings)
{
    if (!webPageGiven())
        return std::nullopt;
    const Scratch scratch;
    const char *path = std::getenv("PATH");
    xautomation::ChildProcess::Options options;
    options.environment = {std::string("PATH=") + (path != nullptr ? path : "/usr/bin:/bin")};
    options.argv = {xautomation::requireOnPath("node", "nodejs").string(),
                    WEB_FIRST_FRAME,
                    "--title",
                    threepoints::kWindowTitle,
                    "--out",
                    scratch.path().string(),
                    "--pairs",
                    std::to_string(settings.webPairs),
                    "--warm-ups",
                    std::to_string(settings.webWarmUps),
                    WEB_PAGE,
                    WEB_FLOOR_PAGE};
    const auto result = xautomation::runToEnd(options, milliseconds(900000));
    if (!result.status.exitedWith(0))
        throw std::runtime_error("timing the web pages failed: " + result.error);

    // By run: the page's and the floor's times.
    std::map<int, std::pair<double, double>> firstFrames, drawn;
    WebPages web;
    web.pairs = settings.webPairs;
    const auto expected =
        threepoints::expectedPicture(threepoints::kWindowWidth, threepoints::kWindowHeight);
    std::istringstream lines(result.output);
    std::string text;
    while (std::getline(lines, text)) {
        const auto record = nlohmann::json::parse(text);
        const bool isPage = record.at("page").get<std::string>() != WEB_FLOOR_PAGE;
        const char *name = isPage ? "the page" : "the floor page";
        if (!record.contains("run")) {
            const auto raw = record.at("rawBytes").get<long long>();
            const auto gzip = record.at("gzipBytes").get<long long>();
            (isPage ? web.pageRawBytes : web.floorRawBytes) = raw;
            (isPage ? web.pageGzipBytes : web.floorGzipBytes) = gzip;
            continue;
        }
        const int run = record.at("run").get<int>();
        // A time counts only where the picture was the right one.
        const auto difference = xautomation::describeDifference(
            xautomation::readRgb(record.at("pixels").get<std::string>(),
                                 record.at("width").get<int>(), record.at("height").get<int>()),
            expected);
        if (!difference.empty())
            throw std::runtime_error(std::string(name) + " showed the wrong picture in run " +
                                     std::to_string(run) + ": " + difference);
        auto &firstFrame = isPage ? firstFrames[run].first : firstFrames[run].second;
        auto &draw = isPage ? drawn[run].first : drawn[run].second;
        firstFrame = record.at("firstFrameMs").get<double>();
        draw = record.at("drawnMs").get<double>();
    }
    if (static_cast<int>(firstFrames.size()) != settings.webPairs)
        throw std::runtime_error("timing the web pages gave " + std::to_string(firstFrames.size()) +
                                 " runs of " + std::to_string(settings.webPairs));
    const auto summarise = [](const std::map<int, std::pair<double, double>> &times, double *page,
                              double *floor, double *ratio) {
        std::vector<double> pages, floors, ratios;
        for (const auto &[run, pair] : times) {
            pages.push_back(pair.first);
            floors.push_back(pair.second);
            ratios.push_back(pair.first / pair.second);
        }
        *page = median(pages);
        *floor = median(floors);
        *ratio = median(ratios);
    };
    summarise(firstFrames, &web.pageFirstFrameMs, &web.floorFirstFrameMs, &web.firstFrameRatio);
    summarise(drawn, &web.pageDrawnMs, &web.floorDrawnMs, &web.drawnRatio);
    return web;
}

} // namespace

Results measureAll(const Settings &settings)
{
    const Subject program{"threepoints", THREEPOINTS_BINARY};
    const Subject floor{"bare_glx", BARE_GLX_BINARY};

    Results results;
    results.machine = xautomation::machineDescription();
    std::cerr << "bench: start-up (" << settings.pairs << " pairs)\n";
    results.startUp = measureStartUp(settings, program, floor);
    std::cerr << "bench: idle, memory and resizes\n";
    unsigned long programVisual = 0, floorVisual = 0;
    results.program = measureRunning(settings, program, &programVisual);
    results.floor = measureRunning(settings, floor, &floorVisual);
    results.sameVisuals = programVisual == floorVisual;
    if (settings.longIdle.count() != 0)
        std::cerr << "bench: a long idle time\n";
    results.longIdle = measureLongIdle(settings, program, floor);
    std::cerr << "bench: repaint\n";
    results.repaint = measureRepaint(settings);
    if (!webPageGiven())
        std::cerr << "bench: the web page is not measured (no THREEPOINTS_BENCH_WEB_PAGE)\n";
    else
        std::cerr << "bench: the web page (" << settings.webPairs << " pairs)\n";
    results.web = measureWebPages(settings);
    {
        const xautomation::XvfbServer server;
        results.renderer = xautomation::rendererOn(server.displayName());
    }
    return results;
}

} // namespace bench
