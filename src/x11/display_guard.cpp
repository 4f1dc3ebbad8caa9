// Stands in front of a fault below the program. libxcb reads the screen number
// of a display name with strtoul and keeps it in an int, so ":0.2147483648",
// ":0.4294967295" or ":0.-1" give a negative screen; libX11 checks only that
// it is below the server's number of screens, and freeglut's glutInit then
// indexes the server's screens with it, reading outside them: a crash
// (SIGSEGV) or, by luck, an X error. The guard asks libxcb itself for the
// screen number (display_name.h), and runs before main, so that main stays the
// same everywhere.
#include "src/x11/display_name.h"

#include <cstdio>
#include <cstdlib>

// glibc calls the functions of .init_array with main's arguments; a C library
// that calls them with none (musl) leaves the guard out.
#if defined(__GLIBC__)

namespace {

// Ends the program with GLUT's kind of message and status 1, before any
// window, when glutInit would open a display with a negative screen.
__attribute__((constructor)) void refuseDisplayWithNegativeScreen(int argc, char **argv,
                                                                  char ** /*environment*/)
{
    // One thread yet.
    const char *name = threepoints::x11::displayGlutOpens(
        argc, argv, std::getenv("DISPLAY")); // NOLINT(concurrency-mt-unsafe)
    if (name == nullptr)
        return;
    // A name that libxcb refuses is GLUT's to refuse, with its own message.
    const auto parts = threepoints::x11::parseDisplayName(name);
    if (!parts || parts->screen >= 0)
        return;
    // As freeglut words its own: the program, by argv[0] where there is one.
    const bool named = argc > 0 && argv[0] != nullptr && *argv[0] != '\0';
    static_cast<void>(std::fprintf(
        stderr, "threepoints%s%s%s refusing display '%s': screen number out of range\n",
        named ? " (" : "", named ? argv[0] : "", named ? "):" : ":", name));
    std::exit(1); // NOLINT(concurrency-mt-unsafe): one thread yet
}

} // namespace

#endif
