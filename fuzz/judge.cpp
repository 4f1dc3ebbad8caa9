#include "fuzz/judge.h"

#include "case_tables/placeholders.h"
#include "expected/expected_end.h"
#include "expected/expected_picture.h"
#include "expected/expected_window.h"
#include "xautomation/programs/program.h"
#include "xautomation/servers/xvfb_server.h"

#include <algorithm>
#include <csignal>
#include <stdexcept>
#include <vector>

#include <sched.h>
#include <sys/mount.h>

namespace fuzz {
namespace {

constexpr const char *kSocketDir = "/tmp/.X11-unix";
constexpr const char *kKeymapDir = "/var/lib/xkb";

bool hasSanitizerReport(const std::string &said)
{
    const auto markers = {"AddressSanitizer", "LeakSanitizer", "UndefinedBehaviorSanitizer",
                          "runtime error:", "==ERROR:"};
    return std::any_of(markers.begin(), markers.end(), [&said](const char *marker) {
        return said.find(marker) != std::string::npos;
    });
}

// Xlib's report of an X error: a first line, then indented ones.
bool isXlibReport(const std::vector<std::string> &lines, std::size_t from)
{
    if (from >= lines.size() || lines[from].rfind("X Error of failed request:", 0) != 0)
        return false;
    for (std::size_t i = from + 1; i < lines.size(); ++i)
        if (lines[i].rfind("  ", 0) != 0 && lines[i].rfind("X Error of failed request:", 0) != 0)
            return false;
    return true;
}

// GLUT's messages, and the program's own refusal worded as they are: one
// line that begins with the library's or the program's name and argv[0] in
// brackets (no brackets when argv[0] is empty). GLUT's X libraries may add
// Xlib's report of the X error behind it, or give only that. Returns what is
// wrong with `error`, else "message" or "x-error".
std::string judgeMessage(const std::string &error, const std::string &programName, bool &fault)
{
    fault = true;
    if (error.empty())
        return "no message";
    if (hasSanitizerReport(error))
        return "a sanitizer report: " + error.substr(0, error.find('\n'));
    if (error.back() != '\n')
        return "a message cut short: " + error.substr(0, 200);
    std::vector<std::string> lines;
    for (std::size_t at = 0; at < error.size();) {
        const auto end = error.find('\n', at);
        lines.push_back(error.substr(at, end - at));
        at = end + 1;
    }
    const std::string named = programName.empty() ? " " : " (" + programName + "): ";
    const std::string glut = "freeglut" + named;
    const std::string own = programName.empty() ? "threepoints: " : "threepoints" + named;
    if (isXlibReport(lines, 0)) {
        fault = false;
        return "x-error";
    }
    if (lines[0].rfind(glut, 0) != 0 && lines[0].rfind(own, 0) != 0)
        return "not GLUT's message: " + error.substr(0, 200);
    if (lines.size() == 1) {
        fault = false;
        return "message";
    }
    if (isXlibReport(lines, 1)) {
        fault = false;
        return "x-error";
    }
    return "more than GLUT's one line: " + error.substr(0, 300);
}

} // namespace

bool isolate()
{
    if (unshare(CLONE_NEWNET | CLONE_NEWNS) != 0)
        return false;
    // Mounts made here stay here. A /tmp/.X11-unix of its own hides the
    // machine's X sockets, and the new network, whose loopback is down,
    // their abstract sockets and TCP; the lock files in /tmp are shared, so
    // that the runs' servers still take numbers of their own.
    std::error_code ignored;
    std::filesystem::create_directories(kSocketDir, ignored);
    // Xvfb keeps its compiled keymaps in /var/lib/xkb, where the runs'
    // servers would overwrite each other's: one of its own there too.
    if (mount(nullptr, "/", nullptr, MS_REC | MS_PRIVATE, nullptr) != 0 ||
        mount("tmpfs", kSocketDir, "tmpfs", MS_NOSUID | MS_NODEV, "mode=1777") != 0 ||
        (std::filesystem::is_directory(kKeymapDir) &&
         mount("tmpfs", kKeymapDir, "tmpfs", MS_NOSUID | MS_NODEV, "mode=755") != 0))
        throw std::runtime_error(std::string("in namespaces of its own, but cannot mount a ") +
                                 kSocketDir + " or " + kKeymapDir + " of its own");
    return true;
}

std::string windowDifference(xautomation::XClient &x, const xautomation::FirstPicture &first)
{
    const std::string difference = threepoints::pictureDifference(
        first.picture, threepoints::kWindowWidth, threepoints::kWindowHeight);
    if (!difference.empty())
        return difference.substr(0, difference.find('\n'));
    const auto place = x.geometry(first.window);
    if (!place)
        return "the window went away";
    return threepoints::placementDifference(place->x, place->y, place->width, place->height);
}

namespace {
Verdict judgeRun(const Vector &vector, const std::filesystem::path &program, bool isolated,
                 xautomation::milliseconds deadline);
} // namespace

Verdict judge(const Vector &vector, const std::filesystem::path &program, bool isolated,
              xautomation::milliseconds deadline)
{
    // A verdict takes one line, whatever the program printed.
    Verdict verdict = judgeRun(vector, program, isolated, deadline);
    std::replace(verdict.outcome.begin(), verdict.outcome.end(), '\n', ' ');
    return verdict;
}

namespace {

Verdict judgeRun(const Vector &vector, const std::filesystem::path &program, bool isolated,
                 xautomation::milliseconds deadline)
{
    xautomation::XvfbServer server;
    const std::string number = server.displayName().substr(1);
    const auto named = [&](const std::string &text) {
        return case_tables::substitute(text, {{"{n}", number}});
    };

    const std::string programName =
        case_tables::substitute(vector.programName, {{"{program}", program.string()}});
    xautomation::ProgramLaunch launch;
    launch.binary = program;
    launch.name = programName;
    for (const auto &argument : vector.arguments)
        launch.arguments.push_back(named(argument));
    if (vector.display)
        launch.display = named(*vector.display);
    if (!isolated) {
        std::vector<std::string> names;
        for (std::size_t i = 0; i + 1 < launch.arguments.size(); ++i)
            if (launch.arguments[i] == "-display")
                names.push_back(launch.arguments[i + 1]);
        if (launch.display)
            names.push_back(*launch.display);
        const unsigned long own = std::stoul(number);
        const auto stray = std::find_if(names.begin(), names.end(), [own](const std::string &name) {
            return !fuzz::reachesOnlyOwnServer(name, own);
        });
        if (stray != names.end())
            throw std::runtime_error("without namespaces of its own, the display name '" +
                                     stray->substr(0, 100) + "' might reach another server");
    }

    xautomation::XClient x(server.displayName());
    const auto started = xautomation::startProgram(launch);
    xautomation::ChildProcess &run = *started;

    std::optional<xautomation::FirstPicture> first;
    try {
        first = xautomation::waitForFirstPicture(x, run, deadline);
    } catch (const std::runtime_error &) {
        // Ended, or no window within the deadline: judged below.
    }

    if (first) {
        const std::string difference = windowDifference(x, *first);
        if (!difference.empty())
            return {true, "not the exact window: " + difference};
        x.requestClose(first->window);
        const auto status = run.waitForExit(deadline);
        const std::string ending = threepoints::closingDifference(
            status, status ? run.standardOutput() + run.standardError() : "", 200);
        if (!ending.empty())
            return {true, (status ? "closed, it " : "a hang: ") + ending};
        return {false, "window"};
    }

    const auto status = run.waitForExit(xautomation::milliseconds(0));
    if (!status) {
        run.stop(SIGKILL);
        return {true, "a hang: neither a window nor an end within " +
                          std::to_string(deadline.count() / 1000) + " s"};
    }
    if (status->signal != 0 || status->code == 0)
        return {true, status->describe() + " without a window, having printed \"" +
                          run.standardError().substr(0, 200) + "\""};
    if (!run.standardOutput().empty())
        return {true, "printed on stdout: " + run.standardOutput().substr(0, 200)};
    bool fault = true;
    const std::string message = judgeMessage(run.standardError(), programName, fault);
    if (fault)
        return {true, message};
    return {false, message};
}

} // namespace

} // namespace fuzz
