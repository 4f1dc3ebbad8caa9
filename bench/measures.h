#ifndef THREEPOINTS_BENCH_MEASURES_H
#define THREEPOINTS_BENCH_MEASURES_H

#include "xautomation/system/deadline.h"

#include <cmath>
#include <map>
#include <optional>
#include <string>

namespace bench {

// How long and how often each measure runs.
struct Settings {
    bool quick = false;
    int warmUps = 3;
    int pairs = 30;
    int memoryRuns = 3;
    int resizes = 40;
    xautomation::milliseconds idle{3000};
    xautomation::milliseconds longIdle{40000}; // longer than GLUT's longest sleep; 0 to skip
    const char *repaintMinTime = "0.2";        // seconds for each repaint benchmark
    int repaintRepetitions = 20;               // interleaved at random; medians reported
    int webPairs = 30;                         // launches of each web page, in turn
    int webWarmUps = 2;
};

// A few iterations of each, to show that the benchmarks work, not to judge
// the figures.
Settings quickSettings();

// Start-up to the end of the first frame, against the floor program.
struct StartUp {
    int pairs = 0;
    double programMedianMs = 0;
    double floorMedianMs = 0;
    double ratioMedian = 0; // of the pairwise ratios
};

// One subject with its picture shown: idle cost, peak memory, resizes.
struct Running {
    double peakResidentKiB = 0;     // median over the runs
    double idleCpuTicks = 0;        // the most of any run
    double idleContextSwitches = 0; // the most of any run
    double idleSeconds = 0;
    double resizeMedianMs = 0;
    double resizeP90Ms = 0;
    int resizes = 0;
};

// Both subjects side by side over a long quiet time.
struct LongIdle {
    double seconds = 0;
    long long programContextSwitches = 0;
    long long floorContextSwitches = 0;
    long long programCpuTicks = 0;
    long long floorCpuTicks = 0;
};

// One repaint and one clear at one window size, medians of the repetitions.
struct RepaintAtSize {
    double displaySceneUs = NAN;
    double displaySceneFps = NAN;
    double clearOnlyUs = NAN;
    double clearOnlyFps = NAN;
    double ratio = NAN; // from the frames taken in turn
};

struct Repaint {
    std::map<std::string, RepaintAtSize> sizes; // by "<width>x<height>"
    int repetitions = 0;
};

// The web page against a hand-written WebGL page, each launch in a fresh
// headless Chromium. Times are from the start of the navigation.
struct WebPages {
    int pairs = 0;
    long long pageRawBytes = 0;
    long long pageGzipBytes = 0; // gzip -9
    long long floorRawBytes = 0;
    long long floorGzipBytes = 0;
    double pageFirstFrameMs = 0; // first contentful paint, medians
    double floorFirstFrameMs = 0;
    double firstFrameRatio = 0; // median of the pairwise ratios
    double pageDrawnMs = 0;     // the first WebGL draw call returned, medians
    double floorDrawnMs = 0;
    double drawnRatio = 0;
};

struct Results {
    std::string machine;
    std::string renderer;
    bool sameVisuals = false; // the program's window and the floor's
    StartUp startUp;
    Running program;
    Running floor;
    std::optional<LongIdle> longIdle; // none when skipped
    Repaint repaint;
    std::optional<WebPages> web; // none where the build was not given the page
};

// Runs every measure, saying on stderr which one is running. Throws
// std::runtime_error when a subject fails to do what it is measured at.
Results measureAll(const Settings &settings);

} // namespace bench

#endif
