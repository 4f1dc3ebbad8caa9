#ifndef THREEPOINTS_BENCH_TARGETS_H
#define THREEPOINTS_BENCH_TARGETS_H

#include "bench/statistics.h"

// What threepoints must come to against its floors, each stated here alone:
// the table, the JSON and the verdicts all read them from here.
namespace bench::targets {

// GLUT may add no more than 5% to what opening a GLX window costs anyway.
inline constexpr Target kStartUpRatio{1.05, 2};
// Three points may cost no more than 10% over clearing the window.
inline constexpr Target kRepaintRatio{1.10, 2};
// Over the short idle time nothing happens, so nothing may run: no CPU tick,
// no wake-up.
inline constexpr Target kIdleCpuTicks{0, 0};
inline constexpr Target kIdleContextSwitches{0, 0};
// GLUT may add no more than 3% to the memory of a bare GLX window.
inline constexpr Target kPeakMemoryRatio{1.03, 2};

// The web page may take no more than 1.5 times as long to its first frame as
// a hand-written WebGL page takes to draw the same picture,
inline constexpr Target kWebFirstFrameRatio{1.5, 1};
// and, as one file, may weigh no more than 20 KiB gzipped.
inline constexpr Target kWebPageGzipKiB{20, 0};

} // namespace bench::targets

#endif
