// Stands in front of a fault below the program. libxcb reads the screen number
// of a display name with strtoul and keeps it in an int, so ":0.2147483648",
// ":0.4294967295" or ":0.-1" give a negative screen; libX11 checks only that
// it is below the server's number of screens, and freeglut's glutInit then
// indexes the server's screens with it, reading outside them: a crash
// (SIGSEGV) or, by luck, an X error.
#include "display_guard.h"

#if !(defined(_WIN32) || defined(__EMSCRIPTEN__) || defined(__APPLE__))

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string_view>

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
    // libX11 and libxcb take DISPLAY for a missing or empty name.
    if (name == nullptr || *name == '\0')
        name = std::getenv("DISPLAY"); // NOLINT(concurrency-mt-unsafe): one thread yet
    return name;
}

// Whether libxcb, parsing `name` as it does ([protocol/]host:display[.screen]),
// accepts it with a screen number that is negative once kept in an int.
bool screenReadsNegative(const char *name)
{
    if (const char *slash = std::strrchr(name, '/'))
        name = slash + 1;
    const char *colon = std::strrchr(name, ':');
    if (colon == nullptr)
        return false;
    ++colon;
    char *dot = nullptr;
    static_cast<void>(std::strtoul(colon, &dot, 10));
    if (dot == colon || *dot != '.')
        return false;
    ++dot;
    char *end = nullptr;
    const unsigned long screen = std::strtoul(dot, &end, 10);
    if (end == dot || *end != '\0')
        return false; // libxcb refuses the name, and GLUT says so
    // The int keeps the low 32 bits of strtoul's result (ULONG_MAX when it
    // overflows, the negation for a minus sign): their top bit is the sign.
    return (screen & 0x80000000UL) != 0;
}

} // namespace

bool refuseDisplayWithNegativeScreen(int argc, char **argv)
{
    const char *name = displayGlutOpens(argc, argv);
    if (name == nullptr || !screenReadsNegative(name))
        return false;
    // As freeglut words its own: the program, by argv[0] where there is one.
    const bool named = argc > 0 && argv[0] != nullptr && *argv[0] != '\0';
    static_cast<void>(std::fprintf(
        stderr, "threepoints%s%s%s refusing display '%s': screen number out of range\n",
        named ? " (" : "", named ? argv[0] : "", named ? "):" : ":", name));
    return true;
}

#endif
