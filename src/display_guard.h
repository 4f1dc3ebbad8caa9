#ifndef THREEPOINTS_DISPLAY_GUARD_H
#define THREEPOINTS_DISPLAY_GUARD_H

// Works out the one display that glutInit will open (the last -display value
// that GLUT takes from the command line, else DISPLAY) and refuses it when the
// X libraries would read its screen number as negative: prints GLUT's kind of
// message on stderr and returns true, and the program ends with status 1
// before any window. Returns false for every other name, which GLUT handles
// as ever. Only X has display names: elsewhere nothing is refused.
#if defined(_WIN32) || defined(__EMSCRIPTEN__) || defined(__APPLE__)
inline bool refuseDisplayWithNegativeScreen(int /*argc*/, char ** /*argv*/)
{
    return false;
}
#else
bool refuseDisplayWithNegativeScreen(int argc, char **argv);
#endif

#endif
