// The cost of one repaint of the picture, in process: displayScene followed by
// glFinish, against the floor of clearing the window alone (glClear and
// glFinish), at 640x480 and at 3840x2160: each alone, and both in turn for
// their ratio. Each size has a GLUT window of its
// own on a private Xvfb, set up as the program sets up its one window.
//
// A Google Benchmark program: the usual --benchmark_* options apply.
#include "scene.h"
#include "xautomation/programs/glut_display.h"
#include "xautomation/windows/x_client.h"

#include <GL/glut.h>
#if __has_include(<GL/freeglut_ext.h>)
#include <GL/freeglut_ext.h>
#endif
#include <benchmark/benchmark.h>

#include <array>
#include <chrono>
#include <iostream>
#include <map>
#include <memory>
#include <string>
#include <utility>

#include <unistd.h>

namespace {

using Size = std::pair<int, int>;
constexpr std::array<Size, 2> kSizes{{{640, 480}, {3840, 2160}}};

// The GLUT window of each size.
std::map<Size, int> &windows()
{
    static std::map<Size, int> bySize;
    return bySize;
}

void makeCurrent(const benchmark::State &state)
{
    glutSetWindow(
        windows().at({static_cast<int>(state.range(0)), static_cast<int>(state.range(1))}));
}

void reportFrames(benchmark::State &state)
{
    state.counters["fps"] =
        benchmark::Counter(static_cast<double>(state.iterations()), benchmark::Counter::kIsRate);
    state.counters["pixels"] = static_cast<double>(state.range(0) * state.range(1));
}

void displaySceneAndFinish(benchmark::State &state)
{
    makeCurrent(state);
    for (auto _ : state) {
        displayScene();
        glFinish();
    }
    reportFrames(state);
}

void clearAndFinish(benchmark::State &state)
{
    makeCurrent(state);
    for (auto _ : state) {
        glClear(GL_COLOR_BUFFER_BIT);
        glFinish();
    }
    reportFrames(state);
}

// Both, frame by frame in turn (in ABBA order), so that whatever drifts
// during the run weighs on both alike; reports the ratio of their total times.
void sceneOverClear(benchmark::State &state)
{
    makeCurrent(state);
    using Clock = std::chrono::steady_clock;
    Clock::duration scene{}, clear{};
    auto timed = [](auto &&frame) {
        const auto start = Clock::now();
        frame();
        glFinish();
        return Clock::now() - start;
    };
    auto paint = [] { displayScene(); };
    auto clearOnly = [] { glClear(GL_COLOR_BUFFER_BIT); };
    bool sceneFirst = true;
    for (auto _ : state) {
        if (sceneFirst) {
            scene += timed(paint);
            clear += timed(clearOnly);
        } else {
            clear += timed(clearOnly);
            scene += timed(paint);
        }
        sceneFirst = !sceneFirst;
    }
    state.counters["ratio"] =
        std::chrono::duration<double>(scene).count() / std::chrono::duration<double>(clear).count();
}

// Each benchmark at each size, from one table.
struct Repaint {
    const char *name;
    void (*measure)(benchmark::State &);
};
constexpr std::array<Repaint, 3> kRepaints{{{"displayScene", displaySceneAndFinish},
                                            {"clearOnly", clearAndFinish},
                                            {"sceneOverClear", sceneOverClear}}};

void registerBenchmarks()
{
    for (const auto &[width, height] : kSizes)
        for (const Repaint &repaint : kRepaints)
            benchmark::RegisterBenchmark(repaint.name, repaint.measure)
                ->Args({width, height})
                ->Unit(benchmark::kMicrosecond)
                ->UseRealTime();
}

// Waits until the server shows every window of this process, as the
// program's is shown before it paints; false when they are not shown within
// the budget.
bool waitUntilShown(xautomation::XClient &x, size_t windows)
{
    const auto deadline = xautomation::Deadline::after(xautomation::milliseconds(15000));
    for (;;) {
        size_t shown = 0;
        for (const auto window : x.windowsOf({getpid()}))
            if (const auto place = x.geometry(window); place && place->viewable)
                ++shown;
        if (shown == windows)
            return true;
        if (!x.waitForNews(deadline))
            return false;
    }
}

} // namespace

int main(int argc, char **argv)
{
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv))
        return 2;

    xautomation::XvfbServer::Options screen;
    screen.width = 4096;
    screen.height = 2304;
    std::unique_ptr<xautomation::GlutDisplay> glut;
    try {
        glut = std::make_unique<xautomation::GlutDisplay>("repaint_bench", screen);
    } catch (const std::exception &error) {
        std::cerr << "repaint_bench: " << error.what() << "\n";
        return 1;
    }
    xautomation::XClient x(glut->displayName());
    x.followWindowTree();
    glutInitDisplayMode(GLUT_RGB | GLUT_SINGLE);
    for (const auto &size : kSizes) {
        glutInitWindowSize(size.first, size.second);
        glutInitWindowPosition(0, 0);
        windows()[size] = glutCreateWindow("my first attemp");
        glutDisplayFunc([] {}); // the benchmark paints; GLUT need not
        initDrawingState();
    }
#if defined(FREEGLUT)
    glutMainLoopEvent(); // sends GLUT's requests to map them
#endif
    if (!waitUntilShown(x, kSizes.size())) {
        std::cerr << "repaint_bench: the windows were not shown within 15 s\n";
        return 1;
    }

    // The driver compiles its code for a drawing state on first use; that is
    // start-up, not repaint.
    for (const auto &[size, window] : windows()) {
        glutSetWindow(window);
        for (int frame = 0; frame < 5; ++frame) {
            displayScene();
            glClear(GL_COLOR_BUFFER_BIT);
            glFinish();
        }
    }

    registerBenchmarks();
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
