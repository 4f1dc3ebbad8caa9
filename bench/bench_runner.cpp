// Measures threepoints side by side with its floors and prints the table:
//
//   threepoints-bench [--quick] [--json FILE]
//
// - start-up: exec to the end of the first frame, against a bare Xlib+GLX
//   program that opens the same window and draws the same picture, run
//   interleaved after warm-ups;
// - repaint: one displayScene against one clear, in process (repaint_bench);
// - idle: CPU ticks and context switches while nothing happens, and peak
//   resident memory, against the floor program;
// - resize: from a resize request to the exact picture at the new size.
//
// Every figure is a ratio measured in the same run, or a count, because
// absolute times on shared machines drift. --quick runs a few iterations of
// each, to show that the benchmarks work, not to judge the figures.
#include "harness/child_process.h"
#include "harness/expected_picture.h"
#include "harness/proc.h"
#include "harness/program.h"
#include "harness/renderer.h"
#include "harness/x_client.h"
#include "harness/xvfb_server.h"

#include <nlohmann/json.hpp>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <iostream>
#include <iterator>
#include <sstream>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

#include <unistd.h>

namespace {

using harness::milliseconds;
using nlohmann::json;

constexpr milliseconds kBudget(30000);

struct Settings {
    int warmUps = 3;
    int pairs = 30;
    int memoryRuns = 3;
    int resizes = 40;
    milliseconds idle{3000};
    milliseconds longIdle{40000};       // longer than GLUT's longest sleep; 0 to skip
    const char *repaintMinTime = "0.2"; // seconds for each repaint benchmark
    int repaintRepetitions = 20;        // interleaved at random; medians reported
    std::string jsonPath;
};

Settings parseArguments(int argc, char **argv)
{
    Settings settings;
    for (int i = 1; i < argc; ++i) {
        const std::string argument = argv[i];
        if (argument == "--quick") {
            settings.warmUps = 1;
            settings.pairs = 3;
            settings.memoryRuns = 1;
            settings.resizes = 4;
            settings.idle = milliseconds(500);
            settings.longIdle = milliseconds(0);
            settings.repaintMinTime = "0.02";
            settings.repaintRepetitions = 2;
        } else if (argument == "--json" && i + 1 < argc) {
            settings.jsonPath = argv[++i];
        } else {
            throw std::invalid_argument("usage: threepoints-bench [--quick] [--json FILE]");
        }
    }
    return settings;
}

double median(std::vector<double> values)
{
    if (values.empty())
        return NAN;
    std::sort(values.begin(), values.end());
    const size_t middle = values.size() / 2;
    return values.size() % 2 == 1 ? values[middle] : (values[middle - 1] + values[middle]) / 2;
}

double percentile(std::vector<double> values, double fraction)
{
    if (values.empty())
        return NAN;
    std::sort(values.begin(), values.end());
    const auto rank = static_cast<size_t>(std::ceil(fraction * static_cast<double>(values.size())));
    return values[std::clamp<size_t>(rank, 1, values.size()) - 1];
}

double millisecondsBetween(harness::Clock::time_point from, harness::Clock::time_point to)
{
    return std::chrono::duration<double, std::milli>(to - from).count();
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
    Scratch() : directory_(harness::makeTemporaryDirectory("threepoints-bench")) {}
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
    harness::ChildProcess::Options options;
    options.argv = {subject.binary};
    options.environment = scratch.environment(display);
    options.environment.push_back(std::string("LD_PRELOAD=") + FIRST_FRAME_SHIM);
    options.environment.push_back("THREEPOINTS_FIRST_FRAME_STAMP=" + stamp.string());
    harness::ChildProcess process(options);
    const auto status = process.waitForExit(kBudget);
    if (!status || !status->exitedWith(0))
        throw std::runtime_error(std::string(subject.name) +
                                 " did not end after its first frame: " + process.standardError());
    std::ifstream in(stamp);
    long long endNanoseconds = 0;
    if (!(in >> endNanoseconds))
        throw std::runtime_error(std::string(subject.name) + " left no first-frame stamp");
    const auto end = harness::Clock::time_point(std::chrono::nanoseconds(endNanoseconds));
    return millisecondsBetween(process.startedAt(), end);
}

json measureStartUp(const Settings &settings, const Subject &program, const Subject &floor)
{
    harness::XvfbServer server;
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
    return {{"pairs", settings.pairs},
            {"program_median_ms", median(programTimes)},
            {"floor_median_ms", median(floorTimes)},
            {"ratio_median", median(ratios)},
            {"target_ratio", 1.05}};
}

// One subject running with its picture shown, on a server of its own.
class Shown {
  public:
    Shown(const Subject &subject, const Scratch &scratch) : x_(server_.displayName())
    {
        harness::ChildProcess::Options options;
        options.argv = {subject.binary};
        options.environment = scratch.environment(server_.displayName());
        process_ = std::make_unique<harness::ChildProcess>(options);
        const auto first = harness::waitForFirstPicture(x_, *process_, kBudget);
        window_ = first.window;
        if (!first.difference.empty())
            throw std::runtime_error(std::string(subject.name) +
                                     " did not show its picture: " + first.difference);
    }
    ~Shown() { x_.requestClose(window_); }
    Shown(const Shown &) = delete;
    Shown &operator=(const Shown &) = delete;

    harness::XClient &x() { return x_; }
    harness::WindowId window() const { return window_; }
    pid_t pid() const { return process_->pid(); }

  private:
    harness::XvfbServer server_;
    harness::XClient x_;
    std::unique_ptr<harness::ChildProcess> process_;
    harness::WindowId window_ = harness::kNoWindow;
};

// Idle cost and peak memory, and the latency of resizes, of one subject.
json measureRunning(const Settings &settings, const Subject &subject, unsigned long *visual)
{
    Scratch scratch;
    std::vector<double> peaks, idleTicks, idleSwitches, resizeTimes;
    for (int run = 0; run < settings.memoryRuns; ++run) {
        Shown shown(subject, scratch);
        if (const auto id = shown.x().visualId(shown.window()))
            *visual = *id;
        const auto before = harness::readCounters(shown.pid());
        // Nothing happens for this long: any tick or switch is a wake-up.
        std::this_thread::sleep_for(settings.idle);
        const auto after = harness::readCounters(shown.pid());
        idleTicks.push_back(static_cast<double>(after.cpuTicks - before.cpuTicks));
        idleSwitches.push_back(static_cast<double>(after.contextSwitches - before.contextSwitches));
        peaks.push_back(static_cast<double>(after.peakResidentKiB));

        if (run == 0) {
            const std::pair<int, int> sizes[] = {{800, 600}, {640, 480}, {1024, 768}, {320, 240}};
            for (int i = 0; i < settings.resizes; ++i) {
                const auto [width, height] = sizes[i % 4];
                const auto expected = harness::expectedPicture(width, height);
                const auto start = harness::Clock::now();
                shown.x().resize(shown.window(), width, height);
                harness::pollUntil(
                    [&] {
                        const auto image = shown.x().capture(shown.window());
                        return image && *image == expected;
                    },
                    kBudget, milliseconds(1));
                resizeTimes.push_back(millisecondsBetween(start, harness::Clock::now()));
            }
        }
    }
    return {{"peak_resident_kib", median(peaks)},
            {"idle_cpu_ticks", *std::max_element(idleTicks.begin(), idleTicks.end())},
            {"idle_context_switches", *std::max_element(idleSwitches.begin(), idleSwitches.end())},
            {"idle_seconds", std::chrono::duration<double>(settings.idle).count()},
            {"resize_median_ms", median(resizeTimes)},
            {"resize_p90_ms", percentile(resizeTimes, 0.9)},
            {"resizes", settings.resizes}};
}

// Wake-ups over a long quiet time, of both subjects at once.
json measureLongIdle(const Settings &settings, const Subject &program, const Subject &floor)
{
    if (settings.longIdle.count() == 0)
        return nullptr;
    Scratch scratch;
    Shown shownProgram(program, scratch);
    Shown shownFloor(floor, scratch);
    const auto programBefore = harness::readCounters(shownProgram.pid());
    const auto floorBefore = harness::readCounters(shownFloor.pid());
    std::this_thread::sleep_for(settings.longIdle);
    const auto programAfter = harness::readCounters(shownProgram.pid());
    const auto floorAfter = harness::readCounters(shownFloor.pid());
    return {
        {"seconds", std::chrono::duration<double>(settings.longIdle).count()},
        {"program_context_switches", programAfter.contextSwitches - programBefore.contextSwitches},
        {"floor_context_switches", floorAfter.contextSwitches - floorBefore.contextSwitches},
        {"program_cpu_ticks", programAfter.cpuTicks - programBefore.cpuTicks},
        {"floor_cpu_ticks", floorAfter.cpuTicks - floorBefore.cpuTicks}};
}

json measureRepaint(const Settings &settings)
{
    harness::ChildProcess::Options options;
    options.argv = {REPAINT_BENCH,
                    "--benchmark_format=json",
                    std::string("--benchmark_min_time=") + settings.repaintMinTime,
                    "--benchmark_repetitions=" + std::to_string(settings.repaintRepetitions),
                    "--benchmark_enable_random_interleaving=true",
                    "--benchmark_report_aggregates_only=true"};
    options.environment = {"MESA_SHADER_CACHE_DISABLE=true"};
    const auto result = harness::runToEnd(options, milliseconds(600000));
    if (!result.status.exitedWith(0))
        throw std::runtime_error("repaint_bench failed: " + result.error);
    const json report = json::parse(result.output);
    json sizes = json::object();
    for (const auto &entry : report.at("benchmarks")) {
        if (entry.value("aggregate_name", "") != "median")
            continue;
        // Runs are named "<function>/<width>/<height>/real_time".
        std::istringstream name(entry.at("run_name").get<std::string>());
        std::string function, width, height;
        std::getline(name, function, '/');
        std::getline(name, width, '/');
        std::getline(name, height, '/');
        auto &size = sizes[width.append("x").append(height)];
        if (function == "sceneOverClear") {
            size["ratio"] = entry.at("ratio").get<double>();
        } else {
            size[function + "_us"] = entry.at("real_time").get<double>();
            size[function + "_fps"] = entry.at("fps").get<double>();
        }
    }
    return {{"sizes", sizes}, {"repetitions", settings.repaintRepetitions}, {"target_ratio", 1.10}};
}

std::string format(const char *pattern, double value)
{
    char text[64];
    return std::snprintf(text, sizeof text, pattern, value) > 0 ? text : "?";
}

void printTable(const json &results)
{
    const auto &start = results.at("start_up");
    const auto &program = results.at("program");
    const auto &floor = results.at("floor");
    const auto &repaint = results.at("repaint").at("sizes");
    std::vector<std::vector<std::string>> rows{
        {"measure", "threepoints", "floor", "ratio", "target"},
        {"start-up to first frame, median", format("%.2f ms", start.at("program_median_ms")),
         format("%.2f ms", start.at("floor_median_ms")), format("%.3f", start.at("ratio_median")),
         "<= 1.05"}};
    for (const char *size : {"640x480", "3840x2160"}) {
        const auto &figures = repaint.at(size);
        rows.push_back({std::string("repaint at ") + size + ", per frame",
                        format("%.1f us", figures.at("displayScene_us")),
                        format("%.1f us", figures.at("clearOnly_us")),
                        format("%.3f", figures.at("ratio")), "<= 1.10"});
        rows.push_back({std::string("  frames per second at ") + size,
                        format("%.0f", figures.at("displayScene_fps")),
                        format("%.0f", figures.at("clearOnly_fps")), "", ""});
    }
    const double growthProgram = repaint.at("3840x2160").at("displayScene_us").get<double>() /
                                 repaint.at("640x480").at("displayScene_us").get<double>();
    const double growthFloor = repaint.at("3840x2160").at("clearOnly_us").get<double>() /
                               repaint.at("640x480").at("clearOnly_us").get<double>();
    rows.push_back({"  repaint growth, 640x480 to 3840x2160 (27x the pixels)",
                    format("%.1fx", growthProgram), format("%.1fx", growthFloor), "", ""});
    rows.push_back({"idle CPU ticks over " + format("%.1f s", program.at("idle_seconds")),
                    format("%.0f", program.at("idle_cpu_ticks")),
                    format("%.0f", floor.at("idle_cpu_ticks")), "", "0"});
    rows.push_back({"idle context switches (wake-ups)",
                    format("%.0f", program.at("idle_context_switches")),
                    format("%.0f", floor.at("idle_context_switches")), "", "0"});
    if (const auto &longIdle = results.at("long_idle"); !longIdle.is_null()) {
        rows.push_back({"idle context switches over " + format("%.0f s", longIdle.at("seconds")),
                        format("%.0f", longIdle.at("program_context_switches")),
                        format("%.0f", longIdle.at("floor_context_switches")), "", ""});
        rows.push_back({"idle CPU ticks over " + format("%.0f s", longIdle.at("seconds")),
                        format("%.0f", longIdle.at("program_cpu_ticks")),
                        format("%.0f", longIdle.at("floor_cpu_ticks")), "", ""});
    }
    rows.push_back({"peak resident memory",
                    format("%.1f MiB", program.at("peak_resident_kib").get<double>() / 1024),
                    format("%.1f MiB", floor.at("peak_resident_kib").get<double>() / 1024),
                    format("%.3f", program.at("peak_resident_kib").get<double>() /
                                       floor.at("peak_resident_kib").get<double>()),
                    "<= 1.03"});
    rows.push_back({"resize to exact picture, median (p90)",
                    format("%.1f ms", program.at("resize_median_ms")) +
                        format(" (%.1f)", program.at("resize_p90_ms")),
                    format("%.1f ms", floor.at("resize_median_ms")) +
                        format(" (%.1f)", floor.at("resize_p90_ms")),
                    "", ""});

    std::vector<size_t> widths(rows[0].size(), 0);
    for (const auto &row : rows)
        for (size_t i = 0; i < row.size(); ++i)
            widths[i] = std::max(widths[i], row[i].size());
    std::cout << "threepoints benchmarks on " << results.at("machine").get<std::string>() << "\n"
              << "renderer: " << results.at("renderer").get<std::string>()
              << "; visuals: " << results.at("visuals").get<std::string>() << "\n\n";
    for (const auto &row : rows) {
        std::cout << "| ";
        for (size_t i = 0; i < row.size(); ++i)
            std::cout << row[i] << std::string(widths[i] - row[i].size(), ' ') << " | ";
        std::cout << "\n";
        if (&row == &rows.front()) {
            std::cout << "|";
            for (const size_t width : widths)
                std::cout << std::string(width + 2, '-') << "|";
            std::cout << "\n";
        }
    }
    std::cout << "\nstart-up: median of " << start.at("pairs").get<int>()
              << " pairwise ratios, runs interleaved after warm-ups; repaint: medians of "
              << results.at("repaint").at("repetitions").get<int>()
              << " repetitions interleaved at random, the ratio from frames taken in turn; "
                 "resize: "
              << program.at("resizes").get<int>() << " resizes\n";
}

} // namespace

int main(int argc, char **argv)
{
    try {
        const Settings settings = parseArguments(argc, argv);
        const Subject program{"threepoints", THREEPOINTS_BINARY};
        const Subject floor{"bare_glx", BARE_GLX_BINARY};

        json results;
        results["machine"] = harness::machineDescription();
        std::cerr << "bench: start-up (" << settings.pairs << " pairs)\n";
        results["start_up"] = measureStartUp(settings, program, floor);
        std::cerr << "bench: idle, memory and resizes\n";
        unsigned long programVisual = 0, floorVisual = 0;
        results["program"] = measureRunning(settings, program, &programVisual);
        results["floor"] = measureRunning(settings, floor, &floorVisual);
        results["visuals"] = programVisual == floorVisual ? "the same" : "different";
        if (settings.longIdle.count() != 0)
            std::cerr << "bench: a long idle time\n";
        results["long_idle"] = measureLongIdle(settings, program, floor);
        std::cerr << "bench: repaint\n";
        results["repaint"] = measureRepaint(settings);
        {
            harness::XvfbServer server;
            results["renderer"] = harness::rendererOn(server.displayName());
        }

        printTable(results);
        if (!settings.jsonPath.empty())
            std::ofstream(settings.jsonPath) << results.dump(2) << "\n";
        return 0;
    } catch (const std::exception &error) {
        std::cerr << "bench: " << error.what() << "\n";
        return 1;
    }
}
