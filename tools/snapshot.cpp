// Writes a PNG of what a program's window shows once its painting has
// settled, drawn on a private X server, so that no display is needed:
//
//   threepoints-snapshot [--program PATH] [--timeout SECONDS] [--expect] OUT.png
//                        [WIDTHxHEIGHT] [-- GLUT options...]
//
// Any GLUT program will do (threepoints unless --program says otherwise),
// whatever its title and its picture. With a size, the window is resized to it
// first. --expect also compares what was saved with threepoints' own picture,
// and fails when they differ. Every process it starts ends with it, also on
// failure and on Ctrl-C.
#include "expected/expected_picture.h"
#include "expected/expected_window.h"
#include "xautomation/program.h"
#include "xautomation/x_client.h"
#include "xautomation/xvfb_server.h"

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <iostream>
#include <optional>
#include <stdexcept>
#include <string>
#include <vector>

#include <fcntl.h>
#include <unistd.h>

namespace {

constexpr int kLargestSide = 4096;

struct Request {
    std::filesystem::path program = THREEPOINTS_BINARY;
    std::filesystem::path output;
    std::optional<std::pair<int, int>> size;
    std::vector<std::string> programArguments;
    xautomation::milliseconds budget{15000};
    bool expect = false;
};

// An error of the user's: wrong arguments.
struct UsageError : std::runtime_error {
    using std::runtime_error::runtime_error;
};

std::optional<int> parseSide(const std::string &text)
{
    if (text.empty() || text.size() > 5 ||
        !std::all_of(text.begin(), text.end(), [](char c) { return c >= '0' && c <= '9'; }))
        return std::nullopt;
    const int value = std::stoi(text);
    if (value < 1 || value > kLargestSide)
        return std::nullopt;
    return value;
}

std::pair<int, int> parseSize(const std::string &text)
{
    const auto x = text.find('x');
    const auto width = x == std::string::npos ? std::nullopt : parseSide(text.substr(0, x));
    const auto height = x == std::string::npos ? std::nullopt : parseSide(text.substr(x + 1));
    if (!width || !height)
        throw UsageError("bad size '" + text + "': give WIDTHxHEIGHT, each from 1 to " +
                         std::to_string(kLargestSide) + ", like 1280x960");
    return {*width, *height};
}

Request parseArguments(int argc, char **argv)
{
    Request request;
    std::vector<std::string> positional;
    for (int i = 1; i < argc; ++i) {
        const std::string argument = argv[i];
        if (argument == "--") {
            request.programArguments.assign(argv + i + 1, argv + argc);
            break;
        }
        if (argument == "--expect") {
            request.expect = true;
            continue;
        }
        if ((argument == "--program" || argument == "--timeout") && i + 1 < argc) {
            const std::string value = argv[++i];
            if (argument == "--program") {
                request.program = value;
            } else {
                const auto seconds = parseSide(value);
                if (!seconds)
                    throw UsageError("bad timeout '" + value + "': give whole seconds");
                request.budget = xautomation::milliseconds(*seconds * 1000);
            }
        } else if (!argument.empty() && argument[0] == '-') {
            throw UsageError("unknown option " + argument);
        } else {
            positional.push_back(argument);
        }
    }
    if (positional.empty() || positional.size() > 2)
        throw UsageError("usage: snapshot [--program PATH] [--timeout SECONDS] [--expect] "
                         "OUT.png [WIDTHxHEIGHT] [-- GLUT options...]");
    request.output = positional[0];
    if (positional.size() == 2)
        request.size = parseSize(positional[1]);
    return request;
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
        throw std::runtime_error("cannot write " + output.string() + ": it is a directory");
    const int fd =
        open(partialFile(output).c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
    if (fd < 0)
        throw std::runtime_error("cannot write " + output.string() + ": " + std::strerror(errno));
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
        throw std::runtime_error("cannot write " + output.string() + ": " + error.what());
    }
}

std::string firstLine(const std::string &text)
{
    return text.substr(0, text.find('\n'));
}

void checkInterrupted()
{
    if (xautomation::interrupted() != 0)
        throw std::runtime_error("interrupted");
}

int snapshot(const Request &request)
{
    checkWritable(request.output);
    xautomation::stopWaitingOnSignals();

    const int width = request.size ? request.size->first : threepoints::kWindowWidth;
    const int height = request.size ? request.size->second : threepoints::kWindowHeight;
    xautomation::XvfbServer::Options screen; // room for the window where it opens
    screen.width = std::max(screen.width, threepoints::kWindowX + width);
    screen.height = std::max(screen.height, threepoints::kWindowY + height);
    xautomation::XvfbServer server(screen);
    checkInterrupted();

    const auto program = xautomation::startProgram(
        {request.program, request.programArguments, server.displayName(), {}});
    xautomation::XClient x(server.displayName());
    xautomation::FirstPicture first;
    xautomation::Image shown;
    try {
        first = xautomation::waitForFirstPicture(x, *program, request.budget);
        shown = first.picture;
        checkInterrupted();
        if (request.size) {
            x.resize(first.window, width, height, request.budget);
            shown =
                xautomation::waitForSettledPicture(x, first.window, request.budget, program.get());
        }
    } catch (const std::exception &) {
        checkInterrupted(); // an interrupt ends the wait as if nothing came
        throw;
    }
    checkInterrupted();
    savePicture(shown, request.output);
    x.requestClose(first.window);
    program->waitForExit(xautomation::milliseconds(2000));
    if (request.expect) {
        const std::string difference = xautomation::describeDifference(
            shown, threepoints::expectedPicture(shown.width(), shown.height()));
        if (!difference.empty())
            throw std::runtime_error("the window did not show the expected picture (" +
                                     firstLine(difference) + "); " + request.output.string() +
                                     " holds what it showed");
    }
    std::cout << "snapshot: wrote " << request.output.string() << " (" << shown.width() << "x"
              << shown.height() << ")\n";
    return 0;
}

} // namespace

int main(int argc, char **argv)
{
    try {
        return snapshot(parseArguments(argc, argv));
    } catch (const UsageError &error) {
        std::cerr << "snapshot: " << error.what() << "\n";
        return 2;
    } catch (const std::exception &error) {
        std::cerr << "snapshot: " << error.what() << "\n";
        return xautomation::interrupted() != 0 ? 130 : 1;
    }
}
