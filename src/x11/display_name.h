#ifndef THREEPOINTS_X11_DISPLAY_NAME_H
#define THREEPOINTS_X11_DISPLAY_NAME_H

#include <optional>
#include <string>
#include <string_view>

// Which X display a GLUT program opens, and how libxcb reads its name: for
// the program's guard, and under the tools' reading of GLUT's options
// (tools/glut_options.h) and the fuzz, which must all agree with GLUT and
// the X libraries.
namespace threepoints::x11 {

// The name that glutInit passes to XOpenDisplay for the command line argv[1]
// to argv[argc - 1], read by freeglut's rules: "-display NAME" and
// "-geometry SPEC" take the next word, whatever it is, and the last -display
// wins; an empty name, or none, means DISPLAY (`variable`, null when unset).
// Null when no name is given anywhere, and when freeglut ends on its options
// before it opens a display: -display or -geometry without a value, or
// -direct with -indirect (whether it ends so is `givesUp`, when given).
const char *displayGlutOpens(int argc, const char *const *argv, const char *variable,
                             bool *givesUp = nullptr);

// Whether freeglut takes the word after this option as its value, whatever
// it is: -display and -geometry do.
bool takesNextWord(std::string_view option);

// A display name as libxcb reads it (xcb_parse_display): the host, and the
// display and screen numbers as it keeps them (the low 32 bits of what
// strtoul read, in an int, so possibly negative). Nothing when libxcb
// refuses the name; an empty name is refused here rather than read as
// DISPLAY.
struct DisplayParts {
    std::string host;
    int display = 0;
    int screen = 0;
};
std::optional<DisplayParts> parseDisplayName(const std::string &name);

} // namespace threepoints::x11

#endif
