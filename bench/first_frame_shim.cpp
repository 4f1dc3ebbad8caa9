// Preloaded into a program under the start-up benchmark: the first glFlush is
// carried out and finished, its end is written (CLOCK_MONOTONIC nanoseconds)
// to the file that THREEPOINTS_FIRST_FRAME_STAMP names, and the process ends
// there, so that a run measures exec to first frame and nothing after it.
// The exit status is 0 only when the stamp was written.
#include <dlfcn.h>
#include <fcntl.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <ctime>

namespace {

using GlFunction = void (*)();

GlFunction next(const char *name)
{
    return reinterpret_cast<GlFunction>(dlsym(RTLD_NEXT, name));
}

} // namespace

extern "C" void glFlush()
{
    next("glFlush")();
    next("glFinish")();
    timespec now{};
    clock_gettime(CLOCK_MONOTONIC, &now);
    const char *path = std::getenv("THREEPOINTS_FIRST_FRAME_STAMP");
    if (path == nullptr)
        _exit(0);
    char line[32];
    const int length =
        std::snprintf(line, sizeof line, "%lld\n",
                      static_cast<long long>(now.tv_sec) * 1000000000LL + now.tv_nsec);
    const int stamp = open(path, O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
    if (stamp < 0)
        _exit(1);
    const bool written = length > 0 && write(stamp, line, static_cast<size_t>(length)) ==
                                           static_cast<ssize_t>(length);
    const bool closed = close(stamp) == 0;
    // A run without its stamp must not pass for a measurement.
    _exit(written && closed ? 0 : 1);
}
