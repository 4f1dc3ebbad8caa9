// Whether the X display that a GLUT program would open answers, for
// scripts/run: its options are in kHelp below.
#include "command_line/command_line.h"
#include "tools/glut_options.h"

#include <cstdlib>
#include <exception>
#include <iostream>
#include <vector>

#include <X11/Xlib.h>

namespace {

const char *const kUsage = "usage:\n"
                           "  threepoints-display-reachable [-- GLUT options...]\n"
                           "  threepoints-display-reachable -h | --help\n";

const char *const kHelp =
    "Says whether the X display that a GLUT program would open with the GLUT\n"
    "options given answers: the last -display NAME among them, read as GLUT reads\n"
    "its options, else $DISPLAY.\n"
    "\n"
    "usage: threepoints-display-reachable [-- GLUT options...]\n"
    "\n"
    "Prints the display's name, when one is named. Exits 0 when the display\n"
    "accepts a connection, 1 when it does not (or none is named), 2 on misuse,\n"
    "and 3 when GLUT would end on these options before it opens any display\n"
    "(-display or -geometry without a value, -direct with -indirect).\n"
    "\n"
    "  -h, --help  print this and exit\n";

constexpr int kGlutEndsFirst = 3;

int probe(const std::vector<std::string> &glutOptions)
{
    bool givesUp = false;
    const auto name = threepoints::tools::displayGlutOpens(
        glutOptions, std::getenv("DISPLAY"), // NOLINT(concurrency-mt-unsafe): one thread
        &givesUp);
    if (givesUp)
        return kGlutEndsFirst;
    if (!name)
        return 1;
    std::cout << *name << "\n" << std::flush;
    Display *display = XOpenDisplay(name->c_str());
    if (display == nullptr)
        return 1;
    XCloseDisplay(display);
    return 0;
}

} // namespace

int main(int argc, char **argv)
{
    try {
        const auto arguments = command_line::parse(argc, argv, {});
        if (arguments.help) {
            std::cout << kHelp;
            return 0;
        }
        if (!arguments.operands.empty())
            throw command_line::UsageError("takes GLUT's options after '--' only, not '" +
                                           arguments.operands.front() + "'");
        return probe(arguments.afterSeparator);
    } catch (const command_line::UsageError &error) {
        return command_line::misuse("display-reachable", error, kUsage);
    } catch (const std::exception &error) {
        std::cerr << "display-reachable: " << error.what() << "\n";
        return 1;
    }
}
