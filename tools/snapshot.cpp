// Writes a PNG of what a program's window shows once its painting has
// settled, drawn on a private X server, so that no display is needed. Its
// options are in kHelp below (threepoints-snapshot --help).
#include "command_line/command_line.h"
#include "expected/expected_picture.h"
#include "expected/expected_window.h"
#include "snapshot_status.h"
#include "tools/glut_options.h"
#include "xautomation/pictures/difference.h"
#include "xautomation/pictures/png_file.h"
#include "xautomation/programs/program.h"
#include "xautomation/servers/xvfb_server.h"
#include "xautomation/system/command_search.h"
#include "xautomation/windows/x_client.h"

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <iostream>
#include <iterator>
#include <memory>
#include <numeric>
#include <optional>
#include <stdexcept>
#include <string>
#include <vector>

#include <fcntl.h>
#include <unistd.h>

namespace {

constexpr int kLargestSide = 4096;
constexpr int kLongestTimeout = 3600;
constexpr long kLeastMemory = 256; // MiB, for --memory: Mesa needs near 200
constexpr long kMostMemory = 1L << 20;

struct Request {
    std::filesystem::path program = THREEPOINTS_BINARY;
    std::filesystem::path output;
    std::optional<std::pair<int, int>> size;
    std::vector<std::string> programArguments;
    xautomation::milliseconds budget{15000};
    // --at: when to take the picture, from the program's start, settled or not.
    std::optional<xautomation::milliseconds> at;
    bool expect = false;
    std::filesystem::path reference; // --expect=REF.png; empty for threepoints' own picture
    bool help = false;
    std::optional<xautomation::Sandbox> sandbox; // --sandbox
    std::optional<unsigned long long> memory;    // --memory, in bytes
};

using command_line::UsageError;

// What went wrong with the program, or with the tool's own part, told with
// the status that names it.
struct Failure : std::runtime_error {
    Failure(const std::string &what, int status) : std::runtime_error(what), status(status) {}
    int status;
};

int statusOf(xautomation::ProgramFailed::Reason reason)
{
    using Reason = xautomation::ProgramFailed::Reason;
    switch (reason) {
    case Reason::Ended:
        return snapshot_status::kProgramEnded;
    case Reason::Killed:
        return snapshot_status::kProgramKilled;
    case Reason::NotPainted:
        return snapshot_status::kNeverPainted;
    case Reason::NoWindow:
        break;
    }
    return snapshot_status::kNoWindow;
}

// What a misuse shows after saying what is wrong.
const char *const kUsage =
    "usage:\n"
    "  threepoints-snapshot [OPTIONS] OUT.png [WIDTHxHEIGHT] [-- GLUT options...]\n"
    "  threepoints-snapshot -h | --help\n";

// The header comment above, for --help.
const char *const kHelp =
    "Writes a PNG of what a program's window shows once its painting has settled,\n"
    "drawn on a private X server, so that no display is needed.\n"
    "\n"
    "usage: threepoints-snapshot [OPTIONS] OUT.png [WIDTHxHEIGHT] [-- GLUT options...]\n"
    "\n"
    "Any GLUT program will do, whatever its title and its picture. It runs with\n"
    "the tool's environment (but for what names a display), standard input\n"
    "(unless that is a terminal) and working directory, on a server of its own\n"
    "rather than the user's display. A window that leaves its place to the window\n"
    "manager is placed at the top-left corner, as one would. Its painting has\n"
    "settled once its picture stays the same for 250 ms, however often it paints;\n"
    "a picture that never does is refused, unless --at names the moment to take\n"
    "it. With a size, the window is resized to it first. Whenever the program\n"
    "fails once its window is shown (it ends, crashes, never paints it or never\n"
    "settles), OUT.png holds what the window last showed. Every process it\n"
    "starts ends with it, also on failure and on Ctrl-C.\n"
    "\n"
    "  --program PATH     the program to run (default: threepoints)\n"
    "  --timeout SECONDS  how long to wait for each of the window, its settled\n"
    "                     picture and a resize, from 1 to 3600 (default: 15)\n"
    "  --at SECONDS       take the picture that long after the program started\n"
    "                     (or once it is painted, if later), settled or not,\n"
    "                     from 0 to 3600, like 2 or 0.5\n"
    "  --expect           also judge the task against threepoints' own window: its\n"
    "                     size, title, place (one left to the window manager\n"
    "                     differs) and picture, saying each way it differs; give\n"
    "                     it after OUT.png\n"
    "  --expect=REF.png   the same, for the size and picture of REF.png, which is\n"
    "                     read before the program starts and never written over\n"
    "  --sandbox          run the program in a sandbox (bubblewrap's bwrap), for\n"
    "                     a program you do not trust, as below\n"
    "  --memory MIB       with --sandbox, the most memory the program may use\n"
    "                     (its heap and private mappings), from 256 (default:\n"
    "                     1024, 1 GiB)\n"
    "  -h, --help         print this and exit\n"
    "\n"
    "With --sandbox, the program sees the file system read-only, and none of your\n"
    "home, /home, /root, /tmp, /var/tmp or /run/user; its HOME and TMPDIR are an\n"
    "empty folder of its own (256 MiB at most), gone once it ends. Its own folder\n"
    "and the working directory stay readable, unless one of them is one of those\n"
    "folders or above one (your home, say). It has no network but a loopback of\n"
    "its own, sees and signals no process but its own, reaches no X server but\n"
    "the tool's private one, has no capabilities even as root, may use at most\n"
    "--memory MiB of memory, and runs at a lower CPU priority (nice 10); when it\n"
    "fails, the tool's message recalls these bounds. Its environment is as\n"
    "without the option, but for HOME and TMPDIR. It does not keep out what the\n"
    "rest of the file system lets anyone read, the CPU time it takes until\n"
    "--timeout, the number of processes it starts, or an attack on the kernel\n"
    "itself: it is not a defence against kernel exploits.\n"
    "\n"
    "Exit status:\n"
    "  0    written; with --expect, it matches in every way judged\n"
    "  1    written, and it differs (with --expect, or a size it kept)\n"
    "  2    a mistake in the command line: an option, a reference that cannot be\n"
    "       read, a program that cannot be run\n"
    "  3    the program ended by itself before its picture was taken\n"
    "  4    the program was killed by a signal (it crashed)\n"
    "  5    its window was never painted, or never settled, in time\n"
    "  6    it showed no window in time\n"
    "  7    the tool could not do its own part (write the picture, start X)\n"
    "  128+N  interrupted by signal N (130 for Ctrl-C)\n";

// Seconds with at most three decimals, from 0 to kLongestTimeout.
std::optional<xautomation::milliseconds> parseMoment(const std::string &text)
{
    const auto point = text.find('.');
    const std::string whole = text.substr(0, point);
    const std::string fraction = point == std::string::npos ? "" : text.substr(point + 1);
    auto digits = [](const std::string &part) {
        return std::all_of(part.begin(), part.end(), [](char c) { return c >= '0' && c <= '9'; });
    };
    if (whole.empty() || whole.size() > 4 || !digits(whole) || fraction.size() > 3 ||
        !digits(fraction) || (point != std::string::npos && fraction.empty()))
        return std::nullopt;
    const long milliseconds = std::stol(whole) * 1000 +
                              (fraction.empty() ? 0 : std::stol((fraction + "00").substr(0, 3)));
    if (milliseconds > kLongestTimeout * 1000L)
        return std::nullopt;
    return xautomation::milliseconds(milliseconds);
}

std::pair<int, int> parseSize(const std::string &text)
{
    const auto x = text.find('x');
    const auto width = x == std::string::npos
                           ? std::nullopt
                           : command_line::wholeNumber(text.substr(0, x), 1, kLargestSide);
    const auto height = x == std::string::npos
                            ? std::nullopt
                            : command_line::wholeNumber(text.substr(x + 1), 1, kLargestSide);
    if (!width || !height)
        throw UsageError("bad size '" + text + "': give WIDTHxHEIGHT, each from 1 to " +
                         std::to_string(kLargestSide) + ", like 1280x960");
    return {static_cast<int>(*width), static_cast<int>(*height)};
}

Request parseArguments(int argc, char **argv)
{
    using Takes = command_line::Option::Takes;
    Request request;
    const std::vector<command_line::Option> options = {
        {"program", Takes::kValue, [&](const char *value) { request.program = value; }},
        {"timeout", Takes::kValue,
         [&](const char *value) {
             const auto seconds =
                 command_line::wholeNumber("--timeout", value, 1, kLongestTimeout, "whole seconds");
             request.budget = xautomation::milliseconds(seconds * 1000);
         }},
        {"at", Takes::kValue,
         [&](const char *value) {
             request.at = parseMoment(value);
             if (!request.at)
                 throw UsageError("--at takes seconds after the program started, from 0 to " +
                                  std::to_string(kLongestTimeout) + ", like 2 or 0.5, not '" +
                                  value + "'");
         }},
        {"sandbox", Takes::kNothing, [&](const char *) { request.sandbox.emplace(); }},
        {"memory", Takes::kValue,
         [&](const char *value) {
             request.memory = static_cast<unsigned long long>(command_line::wholeNumber(
                                  "--memory", value, kLeastMemory, kMostMemory, "MiB"))
                              << 20;
         }},
        {"expect", Takes::kOptionalValue,
         [&](const char *value) {
             request.expect = true;
             if (value != nullptr && value[0] == '\0')
                 throw UsageError("--expect= needs the reference picture after the '='");
             request.reference = value != nullptr ? value : "";
         }},
    };
    // What follows the first "--" is the program's, options or not.
    const auto arguments = command_line::parse(argc, argv, options);
    request.help = arguments.help;
    if (request.help)
        return request;
    // "--expect REF.png" would take REF.png for the picture to write, and
    // write over it.
    if (!arguments.optionalValueApart.empty())
        throw UsageError("--expect takes its reference after '=' (--expect=REF.png); to judge "
                         "against threepoints' own window, put --expect after OUT.png");
    if (request.memory && !request.sandbox)
        throw UsageError("--memory bounds a sandboxed program: give --sandbox too");
    if (request.sandbox && request.memory)
        request.sandbox->memoryBytes = *request.memory;
    request.programArguments = arguments.afterSeparator;
    const auto &positional = arguments.operands;
    if (positional.empty())
        throw UsageError("needs the PNG to write");
    if (positional.size() > 2)
        throw UsageError("takes the PNG to write and a size at most, not also '" + positional[2] +
                         "'");
    request.output = positional[0];
    if (positional.size() == 2)
        request.size = parseSize(positional[1]);
    return request;
}

// Beside the output: OUT.expected.png for OUT.png, say.
std::filesystem::path besideOutput(const std::filesystem::path &output, const char *what)
{
    auto path = output;
    return path.replace_filename(output.stem().string() + "." + what +
                                 (output.has_extension() ? output.extension().string() : ".png"));
}

bool sameFile(const std::filesystem::path &a, const std::filesystem::path &b)
{
    std::error_code error;
    if (std::filesystem::equivalent(a, b, error))
        return true;
    const auto canonicalA = std::filesystem::weakly_canonical(std::filesystem::absolute(a), error);
    const auto canonicalB = std::filesystem::weakly_canonical(std::filesystem::absolute(b), error);
    return !error && canonicalA == canonicalB;
}

// The reference is never written over: neither as the picture nor as what is
// written beside it.
void checkReferenceKept(const Request &request)
{
    if (request.reference.empty())
        return;
    const std::filesystem::path written[] = {request.output,
                                             besideOutput(request.output, "expected"),
                                             besideOutput(request.output, "diff")};
    if (std::any_of(std::begin(written), std::end(written),
                    [&](const auto &path) { return sameFile(path, request.reference); }))
        throw UsageError(request.reference.string() +
                         " is the reference picture, which is never written over: give "
                         "another OUT.png than " +
                         request.output.string());
}

// The picture is written next to the target and renamed into place, so that a
// failure leaves no half-written file.
std::filesystem::path partialFile(const std::filesystem::path &output)
{
    return output.string() + ".partial";
}

// Fails before anything is started when the picture could not be saved: tries
// to make the file that it will be written to.
void checkWritable(const std::filesystem::path &output)
{
    std::error_code error;
    if (std::filesystem::is_directory(output, error))
        throw Failure("cannot write " + output.string() + ": it is a directory",
                      snapshot_status::kTrouble);
    const int fd =
        open(partialFile(output).c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
    if (fd < 0)
        throw Failure("cannot write " + output.string() + ": " + std::strerror(errno),
                      snapshot_status::kTrouble);
    close(fd);
    std::filesystem::remove(partialFile(output), error);
}

void savePicture(const xautomation::Image &picture, const std::filesystem::path &output)
{
    try {
        xautomation::writePng(picture, partialFile(output));
        std::filesystem::rename(partialFile(output), output);
    } catch (const std::exception &error) {
        std::error_code ignored;
        std::filesystem::remove(partialFile(output), ignored);
        throw Failure("cannot write " + output.string() + ": " + error.what(),
                      snapshot_status::kTrouble);
    }
}

void checkInterrupted()
{
    if (xautomation::interrupted() != 0)
        throw std::runtime_error("interrupted");
}

// The window as the task judges it, read once its first picture was taken,
// before any resize of the tool's.
struct WindowSeen {
    int width = 0;
    int height = 0;
    std::optional<std::string> title;
    // Where it asked to be (WM_NORMAL_HINTS' USPosition or PPosition), or
    // nothing when it left its place to the window manager.
    std::optional<std::pair<int, int>> askedPlace;
};

WindowSeen windowSeen(xautomation::XClient &x, const xautomation::FirstPicture &first)
{
    WindowSeen seen{first.picture.width(), first.picture.height(), x.title(first.window), {}};
    const auto hints = x.sizeHints(first.window);
    const auto place = x.geometry(first.window);
    if (hints && (hints->userPosition || hints->programPosition) && place)
        seen.askedPlace = std::make_pair(place->x, place->y);
    return seen;
}

// How the picture differs from the expected one, or empty when it does not;
// on a difference, writes the expected picture beside the output and, at one
// size, where they differ. Clears what an earlier run left there.
std::string pictureDifference(const xautomation::Image &shown, const xautomation::Image &expected,
                              const std::filesystem::path &output)
{
    const auto expectedFile = besideOutput(output, "expected");
    const auto differenceFile = besideOutput(output, "diff");
    std::error_code ignored;
    std::filesystem::remove(expectedFile, ignored);
    std::filesystem::remove(differenceFile, ignored);
    if (shown == expected)
        return {};
    savePicture(expected, expectedFile);
    if (shown.width() != expected.width() || shown.height() != expected.height())
        return "its picture cannot be compared pixel by pixel with one of another size; " +
               expectedFile.string() + " holds what was expected";
    savePicture(xautomation::differenceImage(shown, expected), differenceFile);
    const auto regions = xautomation::differingRegions(shown, expected);
    const long differing = std::accumulate(
        regions.begin(), regions.end(), 0L,
        [](long sum, const xautomation::DifferingRegion &region) { return sum + region.pixels; });
    return "its picture differs in " + std::to_string(differing) +
           " pixel(s): " + xautomation::describeRegions(shown, expected) +
           ", counted from the lower-left corner; " + expectedFile.string() +
           " holds what was expected and " + differenceFile.string() + " where they differ";
}

// Judges the task: against threepoints' own window, its size, title, place
// and picture; against a reference picture, its size and picture. Says the
// verdict, each way it differs on a line of its own, and returns its status.
int judge(const Request &request, const WindowSeen &seen, const xautomation::Image &shown,
          const std::optional<xautomation::Image> &reference)
{
    std::vector<std::pair<const char *, std::string>> aspects; // what is judged, how it differs
    if (reference) {
        aspects.emplace_back("size", shown.width() == reference->width() &&
                                             shown.height() == reference->height()
                                         ? ""
                                         : "its size is " + std::to_string(shown.width()) + "x" +
                                               std::to_string(shown.height()) + ", not " +
                                               std::to_string(reference->width()) + "x" +
                                               std::to_string(reference->height()));
        aspects.emplace_back("picture", pictureDifference(shown, *reference, request.output));
    } else {
        aspects.emplace_back("size", threepoints::sizeDifference(seen.width, seen.height));
        aspects.emplace_back("title", threepoints::titleDifference(seen.title));
        aspects.emplace_back("place", threepoints::placeDifference(seen.askedPlace));
        aspects.emplace_back(
            "picture",
            pictureDifference(shown, threepoints::expectedPicture(shown.width(), shown.height()),
                              request.output));
    }
    const std::string against =
        reference ? request.reference.string() : std::string("threepoints' own window");
    std::vector<std::string> matching;
    std::string differences;
    for (const auto &[aspect, difference] : aspects) {
        if (difference.empty())
            matching.emplace_back(aspect);
        else
            differences += "  " + difference + "\n";
    }
    std::string matches;
    for (std::size_t i = 0; i < matching.size(); ++i)
        matches += (i == 0 ? "" : i + 1 == matching.size() ? " and " : ", ") + matching[i];
    const std::string wrote = "snapshot: wrote " + request.output.string() + " (" +
                              std::to_string(shown.width()) + "x" + std::to_string(shown.height()) +
                              "), which ";
    if (differences.empty()) {
        std::cout << wrote << "matches " << against << " in " << matches << "\n";
        return snapshot_status::kWritten;
    }
    std::cerr << wrote << "differs from " << against << ":\n" << differences;
    if (!matching.empty())
        std::cerr << "  its " << matches << (matching.size() == 1 ? " matches" : " match") << "\n";
    return snapshot_status::kDiffers;
}

// A program that cannot be run is the command line's mistake, found before
// anything starts, as the kernel would find it (no search of PATH).
void checkRunnable(const std::filesystem::path &program)
{
    std::error_code error;
    if (std::filesystem::is_directory(program, error))
        throw UsageError("cannot run " + program.string() + ": it is a directory");
    if (access(program.c_str(), X_OK) != 0)
        throw UsageError("cannot run " + program.string() + ": " + std::strerror(errno));
}

// The reference picture of --expect=REF.png, read before anything starts:
// one that cannot be read is the command line's mistake, not the program's.
std::optional<xautomation::Image> readReference(const Request &request)
{
    if (request.reference.empty())
        return std::nullopt;
    std::error_code unreadable; // then libpng says why
    if (std::filesystem::is_regular_file(request.reference, unreadable) &&
        std::filesystem::file_size(request.reference, unreadable) == 0)
        throw UsageError("cannot read " + request.reference.string() + ": it is empty");
    try {
        return xautomation::readPng(request.reference);
    } catch (const std::exception &error) {
        throw UsageError(error.what());
    }
}

// What a sandboxed program that failed was refused, said after the failure:
// its own message may not say why.
std::string sandboxNote(const xautomation::Sandbox &sandbox)
{
    return " (it runs without network and with a read-only file system, and may use at most " +
           xautomation::describeBytes(sandbox.memoryBytes) + " of memory: see --help)";
}

// `note` is what the failure's message ends with.
int snapshot(const Request &request, const std::optional<xautomation::Image> &reference,
             std::string &note)
{
    checkWritable(request.output);

    const int width = request.size ? request.size->first : threepoints::kWindowWidth;
    const int height = request.size ? request.size->second : threepoints::kWindowHeight;
    xautomation::XvfbServer::Options screen; // room for the window where it opens
    screen.width = std::max(screen.width, threepoints::kWindowX + width);
    screen.height = std::max(screen.height, threepoints::kWindowY + height);
    std::optional<xautomation::XvfbServer> ownServer;
    std::optional<xautomation::XClient> client;
    try {
        ownServer.emplace(screen);
        client.emplace(ownServer->displayName());
        // Before the program starts, so that whatever its window shows is
        // kept, also once it has ended or crashed.
        client->followWindowTree();
        client->paints().keepPictures();
    } catch (const std::exception &trouble) {
        checkInterrupted();
        throw Failure(trouble.what(), snapshot_status::kTrouble);
    }
    xautomation::XvfbServer &server = *ownServer;
    xautomation::XClient &x = *client;
    checkInterrupted();

    // On the tool's own server, whatever display GLUT's options name.
    xautomation::ProgramLaunch launch{
        request.program,
        threepoints::tools::withoutDisplayOptions(request.programArguments),
        server.displayName(),
        {}};
    launch.ownProcessGroup = true;    // ended by the tool, also on Ctrl-C
    launch.usersEnvironment = true;   // as from the user's shell, but for the display
    launch.usersStandardInput = true; // points read from a file or a pipe, say
    launch.sandbox = request.sandbox;
    // Ended when it goes, with every process it started (its destructor).
    const auto program = xautomation::startProgram(launch);
    xautomation::FirstPicture first;
    xautomation::Image shown;
    try {
        // As a person looking at the window would judge it.
        constexpr auto kSettle = xautomation::Settle::WhenPictureStays;
        first = request.at ? xautomation::waitForFirstPaint(x, *program, request.budget)
                           : xautomation::waitForFirstPicture(x, *program, request.budget, kSettle);
        shown = first.picture;
        checkInterrupted();
        if (request.size)
            x.resize(first.window, width, height, request.budget);
        if (request.at)
            shown = xautomation::waitForPictureAt(
                x, first.window, program->startedAt() + *request.at, request.budget, program.get());
        else if (request.size)
            shown = xautomation::waitForSettledPicture(x, first.window, request.budget,
                                                       program.get(), kSettle);
    } catch (const xautomation::ProgramFailed &failed) {
        checkInterrupted(); // an interrupt ends the wait as if nothing came
        std::string message = failed.what();
        if (request.sandbox) // what it was refused may be why
            message += sandboxNote(*request.sandbox);
        if (dynamic_cast<const xautomation::PictureKeptChanging *>(&failed) != nullptr)
            message += "; --at SECONDS takes it at a moment of your choosing";
        // What the learner saw is the best account of what went wrong.
        if (failed.window != xautomation::kNoWindow)
            if (const auto last = xautomation::lastPicture(x, failed.window)) {
                savePicture(*last, request.output);
                message += "; " + request.output.string() + " holds what the window last showed";
            }
        throw Failure(message, statusOf(failed.reason));
    } catch (const std::exception &) {
        checkInterrupted(); // an interrupt ends the wait as if nothing came
        if (request.sandbox && !program->running() &&
            !program->waitForExit(xautomation::milliseconds(0))->exitedWith(0))
            note = sandboxNote(*request.sandbox);
        throw;
    }
    // A window of its own besides the one taken is left out of the picture.
    const auto others = xautomation::otherWindowsOf(x, *program, first.window);
    for (const auto other : others)
        std::cerr << "snapshot: the program showed another window too, titled \""
                  << x.title(other).value_or("") << "\", which is not in the picture: it is of "
                  << "its first, titled \"" << x.title(first.window).value_or("") << "\"\n";
    checkInterrupted();
    const WindowSeen seen = windowSeen(x, first);
    savePicture(shown, request.output);
    x.requestClose(first.window);
    program->waitForExit(xautomation::milliseconds(2000));
    // Either side kept is a size of its own.
    if (request.size && (shown.width() != width || shown.height() != height))
        throw std::runtime_error("the window is " + std::to_string(shown.width()) + "x" +
                                 std::to_string(shown.height()) + ", not the " +
                                 std::to_string(width) + "x" + std::to_string(height) +
                                 " asked for: the program keeps a size of its own; " +
                                 request.output.string() + " holds what it showed");
    checkInterrupted();
    if (request.expect)
        return judge(request, seen, shown, reference);
    std::cout << "snapshot: wrote " << request.output.string() << " (" << shown.width() << "x"
              << shown.height() << ")\n";
    return snapshot_status::kWritten;
}

int run(int argc, char **argv)
{
    std::string note;
    try {
        const Request request = parseArguments(argc, argv);
        if (request.help) {
            std::cout << kHelp;
            return 0;
        }
        checkReferenceKept(request);
        if (request.sandbox && xautomation::findOnPath("bwrap").empty()) {
            std::cerr << "snapshot: --sandbox needs bwrap, which is not on PATH: install the "
                         "Debian package "
                      << xautomation::kBubblewrapPackage << " (scripts/setup does)\n";
            return snapshot_status::kMisuse;
        }
        const auto reference = readReference(request);
        checkRunnable(request.program);
        return snapshot(request, reference, note);
    } catch (const UsageError &error) {
        command_line::misuse("snapshot", error, kUsage);
        return snapshot_status::kMisuse;
    } catch (const Failure &failure) {
        const int signal = xautomation::interrupted();
        std::cerr << "snapshot: " << (signal != 0 ? "interrupted" : failure.what()) << "\n";
        return signal != 0 ? 128 + signal : failure.status;
    } catch (const std::exception &error) {
        const int signal = xautomation::interrupted();
        std::cerr << "snapshot: " << (signal != 0 ? "interrupted" : error.what() + note) << "\n";
        return signal != 0 ? 128 + signal : 1;
    }
}

} // namespace

int main(int argc, char **argv)
{
    // Before anything is started, so that every signal finds it ready to
    // clean up; and whatever the program leaves behind is handed here to be
    // reaped.
    xautomation::stopWaitingOnSignals();
    xautomation::adoptOrphans();
    const int status = run(argc, argv);
    xautomation::reapEndedOrphans();
    return status;
}
