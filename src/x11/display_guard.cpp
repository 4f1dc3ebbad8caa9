// Stands in front of a fault below the program. libxcb reads the screen number
// of a display name with strtoul and keeps it in an int, so ":0.2147483648",
// ":0.4294967295" or ":0.-1" give a negative screen; libX11 checks only that
// it is below the server's number of screens, and freeglut's glutInit then
// indexes the server's screens with it, reading outside them: a crash
// (SIGSEGV) or, by luck, an X error. The guard asks libxcb itself for the
// screen number, and runs before main, so that main stays the same everywhere.
#include <xcb/xcb.h>

#include <cstdio>
#include <cstdlib>
#include <string_view>

// glibc calls the functions of .init_array with main's arguments; a C library
// that calls them with none (musl) leaves the guard out.
#if defined(__GLIBC__)

namespace {

// The name that glutInit passes to XOpenDisplay, read from the command line
// by freeglut's rules; null when freeglut ends on its options first (a
// -display or -geometry without a value, -direct with -indirect), or when
// no name is given anywhere.
const char *displayGlutOpens(int argc, char **argv)
{
    const char *name = nullptr;
    bool direct = false;
    bool indirect = false;
    for (int i = 1; i < argc; ++i) {
        const std::string_view option = argv[i];
        if (option == "-display" || option == "-geometry") {
            if (++i >= argc)
                return nullptr;
            if (option == "-display")
                name = argv[i];
        } else if (option == "-direct") {
            if (indirect)
                return nullptr;
            direct = true;
        } else if (option == "-indirect") {
            if (direct)
                return nullptr;
            indirect = true;
        }
    }
    // libX11 and libxcb take DISPLAY for a missing or empty name; the
    // message names what they take.
    if (name == nullptr || *name == '\0')
        name = std::getenv("DISPLAY"); // NOLINT(concurrency-mt-unsafe): one thread yet
    return name;
}

// Whether libxcb accepts `name` with a negative screen number.
bool screenReadsNegative(const char *name)
{
    char *host = nullptr;
    int display = 0;
    int screen = 0;
    if (xcb_parse_display(name, &host, &display, &screen) == 0)
        return false; // libxcb refuses the name, and GLUT says so
    // libxcb allocates the host's name with malloc.
    std::free(host); // NOLINT(cppcoreguidelines-owning-memory,cppcoreguidelines-no-malloc)
    return screen < 0;
}

// Ends the program with GLUT's kind of message and status 1, before any
// window, when glutInit would open a display with a negative screen.
__attribute__((constructor)) void refuseDisplayWithNegativeScreen(int argc, char **argv,
                                                                  char ** /*environment*/)
{
    const char *name = displayGlutOpens(argc, argv);
    if (name == nullptr || !screenReadsNegative(name))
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
