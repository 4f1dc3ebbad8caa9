#ifndef THREEPOINTS_TOOLS_GLUT_OPTIONS_H
#define THREEPOINTS_TOOLS_GLUT_OPTIONS_H

#include <optional>
#include <string>
#include <vector>

// GLUT's options as the tools hold them, the program's command line from
// argv[1] on, read by the rules of the program's own guard
// (src/x11/display_name.h), so that a tool and the program agree.
namespace threepoints::tools {

// The display that glutInit opens for these options: a copy of what
// x11::displayGlutOpens gives for the same command line.
std::optional<std::string> displayGlutOpens(const std::vector<std::string> &options,
                                            const char *variable, bool *givesUp = nullptr);

// The same options without the "-display NAME" pairs that freeglut reads (a
// -display without a value stays, so that GLUT still says so).
std::vector<std::string> withoutDisplayOptions(const std::vector<std::string> &options);

} // namespace threepoints::tools

#endif
