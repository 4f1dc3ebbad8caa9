// The table and the JSON, both with the verdicts of the targets in
// bench/targets.h.
#include "bench/report.h"

#include "bench/targets.h"

#include <nlohmann/json.hpp>

#include <algorithm>
#include <cstdio>
#include <utility>

namespace bench {

namespace {

using nlohmann::json;

std::string format(const char *pattern, double value)
{
    char text[64];
    return std::snprintf(text, sizeof text, pattern, value) > 0 ? text : "?";
}

// A line without a target.
Row line(std::string measure, std::string program, std::string floor, std::string ratio = "")
{
    Row row;
    row.measure = std::move(measure);
    row.program = std::move(program);
    row.floor = std::move(floor);
    row.ratio = std::move(ratio);
    return row;
}

// A line whose target judges `figure`.
Row judged(Row row, double figure, const Target &target)
{
    row.figure = figure;
    row.target = target;
    return row;
}

json toJson(const Running &running)
{
    return {{"peak_resident_kib", running.peakResidentKiB},
            {"idle_cpu_ticks", running.idleCpuTicks},
            {"idle_context_switches", running.idleContextSwitches},
            {"idle_seconds", running.idleSeconds},
            {"resize_median_ms", running.resizeMedianMs},
            {"resize_p90_ms", running.resizeP90Ms},
            {"resizes", running.resizes}};
}

} // namespace

std::vector<Row> tableRows(const Results &results)
{
    const auto &start = results.startUp;
    const auto &program = results.program;
    const auto &floor = results.floor;
    std::vector<Row> rows;
    rows.push_back(
        judged(line("start-up to first frame, median", format("%.2f ms", start.programMedianMs),
                    format("%.2f ms", start.floorMedianMs), format("%.3f", start.ratioMedian)),
               start.ratioMedian, targets::kStartUpRatio));
    const auto &small = results.repaint.sizes.at("640x480");
    const auto &large = results.repaint.sizes.at("3840x2160");
    for (const auto &[size, figures] : {std::pair{"640x480", small}, {"3840x2160", large}}) {
        rows.push_back(
            judged(line(std::string("repaint at ") + size + ", per frame",
                        format("%.1f us", figures.displaySceneUs),
                        format("%.1f us", figures.clearOnlyUs), format("%.3f", figures.ratio)),
                   figures.ratio, targets::kRepaintRatio));
        rows.push_back(line(std::string("  frames per second at ") + size,
                            format("%.0f", figures.displaySceneFps),
                            format("%.0f", figures.clearOnlyFps)));
    }
    rows.push_back(line("  repaint growth, 640x480 to 3840x2160 (27x the pixels)",
                        format("%.1fx", large.displaySceneUs / small.displaySceneUs),
                        format("%.1fx", large.clearOnlyUs / small.clearOnlyUs)));
    rows.push_back(
        judged(line("idle CPU ticks over " + format("%.1f s", program.idleSeconds),
                    format("%.0f", program.idleCpuTicks), format("%.0f", floor.idleCpuTicks)),
               program.idleCpuTicks, targets::kIdleCpuTicks));
    rows.push_back(
        judged(line("idle context switches (wake-ups)", format("%.0f", program.idleContextSwitches),
                    format("%.0f", floor.idleContextSwitches)),
               program.idleContextSwitches, targets::kIdleContextSwitches));
    if (const auto &longIdle = results.longIdle) {
        const auto seconds = format("%.0f s", longIdle->seconds);
        rows.push_back(line("idle context switches over " + seconds,
                            std::to_string(longIdle->programContextSwitches),
                            std::to_string(longIdle->floorContextSwitches)));
        rows.push_back(line("idle CPU ticks over " + seconds,
                            std::to_string(longIdle->programCpuTicks),
                            std::to_string(longIdle->floorCpuTicks)));
    }
    const double memoryRatio = program.peakResidentKiB / floor.peakResidentKiB;
    rows.push_back(
        judged(line("peak resident memory", format("%.1f MiB", program.peakResidentKiB / 1024),
                    format("%.1f MiB", floor.peakResidentKiB / 1024), format("%.3f", memoryRatio)),
               memoryRatio, targets::kPeakMemoryRatio));
    rows.push_back(
        line("resize to exact picture, median (p90)",
             format("%.1f ms", program.resizeMedianMs) + format(" (%.1f)", program.resizeP90Ms),
             format("%.1f ms", floor.resizeMedianMs) + format(" (%.1f)", floor.resizeP90Ms)));
    if (const auto &web = results.web) {
        const auto kib = [](long long bytes) { return static_cast<double>(bytes) / 1024; };
        rows.push_back(judged(line("web page, gzip -9 (raw)",
                                   format("%.1f KiB", kib(web->pageGzipBytes)) +
                                       format(" (%.1f)", kib(web->pageRawBytes)),
                                   format("%.1f KiB", kib(web->floorGzipBytes)) +
                                       format(" (%.1f)", kib(web->floorRawBytes))),
                              kib(web->pageGzipBytes), targets::kWebPageGzipKiB));
        rows.push_back(judged(line("web first frame (first contentful paint), median",
                                   format("%.1f ms", web->pageFirstFrameMs),
                                   format("%.1f ms", web->floorFirstFrameMs),
                                   format("%.3f", web->firstFrameRatio)),
                              web->firstFrameRatio, targets::kWebFirstFrameRatio));
        rows.push_back(line("  web first draw call done, median",
                            format("%.1f ms", web->pageDrawnMs),
                            format("%.1f ms", web->floorDrawnMs), format("%.3f", web->drawnRatio)));
    }
    return rows;
}

int targetsMissed(const std::vector<Row> &rows)
{
    return static_cast<int>(std::count_if(rows.begin(), rows.end(), [](const Row &row) {
        return row.target && judge(row.figure, *row.target) == Verdict::missed;
    }));
}

void printTable(std::ostream &out, const Results &results, const std::vector<Row> &rows, bool quick)
{
    std::vector<std::vector<std::string>> cells{
        {"measure", "threepoints", "floor", "ratio, median of pairs", "target", "verdict"}};
    int withTarget = 0;
    for (const auto &row : rows) {
        cells.push_back({row.measure, row.program, row.floor, row.ratio,
                         row.target ? written(*row.target) : "",
                         row.target ? toString(judge(row.figure, *row.target)) : ""});
        withTarget += row.target ? 1 : 0;
    }

    std::vector<size_t> widths(cells[0].size(), 0);
    for (const auto &line : cells)
        for (size_t i = 0; i < line.size(); ++i)
            widths[i] = std::max(widths[i], line[i].size());
    out << "threepoints benchmarks on " << results.machine << "\n"
        << "renderer: " << results.renderer
        << "; visuals: " << (results.sameVisuals ? "the same" : "different") << "\n\n";
    for (const auto &line : cells) {
        out << "|";
        for (size_t i = 0; i < line.size(); ++i)
            out << " " << line[i] << std::string(widths[i] - line[i].size(), ' ') << " |";
        out << "\n";
        if (&line == &cells.front()) {
            out << "|";
            for (const size_t width : widths)
                out << std::string(width + 2, '-') << "|";
            out << "\n";
        }
    }
    out << "\nstart-up: median of " << results.startUp.pairs
        << " pairwise ratios, runs interleaved after warm-ups; repaint: medians of "
        << results.repaint.repetitions
        << " repetitions interleaved at random, the ratio from frames taken in turn; "
           "resize: "
        << results.program.resizes << " resizes";
    if (const auto &web = results.web)
        out << "; web: " << web->pairs
            << " launches of each page in fresh headless Chromium, in turn, each picture "
               "verified, the ratios medians of the pairwise ratios";
    out << "\nratio: threepoints over the floor in each pair of runs taken in turn, and the "
           "median of those; on a noisy machine it can differ from the ratio of the two "
           "medians beside it, and it is what the target judges\n";
    const int missed = targetsMissed(rows);
    out << "targets: " << withTarget - missed << " met, " << missed << " missed";
    if (quick)
        out << " (a quick run: its figures mean little, so it does not fail on them)";
    out << "\n";
}

std::string toJson(const Results &results, const std::vector<Row> &rows, bool quick)
{
    json repaintSizes = json::object();
    for (const auto &[size, figures] : results.repaint.sizes)
        repaintSizes[size] = {{"displayScene_us", figures.displaySceneUs},
                              {"displayScene_fps", figures.displaySceneFps},
                              {"clearOnly_us", figures.clearOnlyUs},
                              {"clearOnly_fps", figures.clearOnlyFps},
                              {"ratio", figures.ratio}};
    json longIdle = nullptr;
    if (const auto &idle = results.longIdle)
        longIdle = {{"seconds", idle->seconds},
                    {"program_context_switches", idle->programContextSwitches},
                    {"floor_context_switches", idle->floorContextSwitches},
                    {"program_cpu_ticks", idle->programCpuTicks},
                    {"floor_cpu_ticks", idle->floorCpuTicks}};
    json web = nullptr;
    if (const auto &pages = results.web)
        web = {{"pairs", pages->pairs},
               {"page_raw_bytes", pages->pageRawBytes},
               {"page_gzip_bytes", pages->pageGzipBytes},
               {"floor_raw_bytes", pages->floorRawBytes},
               {"floor_gzip_bytes", pages->floorGzipBytes},
               {"page_first_frame_ms", pages->pageFirstFrameMs},
               {"floor_first_frame_ms", pages->floorFirstFrameMs},
               {"first_frame_ratio", pages->firstFrameRatio},
               {"page_drawn_ms", pages->pageDrawnMs},
               {"floor_drawn_ms", pages->floorDrawnMs},
               {"drawn_ratio", pages->drawnRatio},
               {"target_first_frame_ratio", targets::kWebFirstFrameRatio.limit},
               {"target_gzip_kib", targets::kWebPageGzipKiB.limit}};
    json verdicts = json::array();
    for (const auto &row : rows)
        if (row.target)
            verdicts.push_back({{"measure", row.measure},
                                {"figure", row.figure},
                                {"target", written(*row.target)},
                                {"limit", row.target->limit},
                                {"verdict", toString(judge(row.figure, *row.target))}});
    const json report = {{"machine", results.machine},
                         {"renderer", results.renderer},
                         {"visuals", results.sameVisuals ? "the same" : "different"},
                         {"quick", quick},
                         {"start_up",
                          {{"pairs", results.startUp.pairs},
                           {"program_median_ms", results.startUp.programMedianMs},
                           {"floor_median_ms", results.startUp.floorMedianMs},
                           {"ratio_median", results.startUp.ratioMedian},
                           {"target_ratio", targets::kStartUpRatio.limit}}},
                         {"program", toJson(results.program)},
                         {"floor", toJson(results.floor)},
                         {"long_idle", longIdle},
                         {"repaint",
                          {{"sizes", repaintSizes},
                           {"repetitions", results.repaint.repetitions},
                           {"target_ratio", targets::kRepaintRatio.limit}}},
                         {"web", web},
                         {"verdicts", verdicts},
                         {"targets_missed", targetsMissed(rows)}};
    return report.dump(2) + "\n";
}

} // namespace bench
