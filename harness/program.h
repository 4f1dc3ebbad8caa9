#ifndef THREEPOINTS_HARNESS_PROGRAM_H
#define THREEPOINTS_HARNESS_PROGRAM_H

#include "child_process.h"
#include "x_client.h"

#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace harness {

// What the program asks for: its window's title, the size of its drawing
// area, and where its top-left corner goes on the screen (the frame's, where
// a window manager puts one around it), from the screen's top-left corner.
inline constexpr const char *kWindowTitle = "my first attemp";
inline constexpr int kWindowWidth = 640;
inline constexpr int kWindowHeight = 480;
inline constexpr int kWindowX = 100;
inline constexpr int kWindowY = 150;

// Empty when a window's drawing area is kWindowWidth by kWindowHeight and its
// outer top-left corner is at (kWindowX, kWindowY); else what differs.
std::string placementDifference(int outerX, int outerY, int width, int height);

struct ProgramLaunch {
    std::filesystem::path binary;
    std::vector<std::string> arguments;
    std::optional<std::string> display; // DISPLAY; left unset when empty
    std::vector<std::string> extraEnvironment;
};

// In a sanitizer build, the settings that the program's sanitizer runtimes
// need, as environment entries ("NAME=value"); else nothing.
std::vector<std::string> sanitizerEnvironment();

// Starts threepoints with a clean environment: DISPLAY when given, Mesa's
// on-disk shader cache off so that no run writes into a home directory, the
// sanitizer runtimes' settings in a sanitizer build, and whatever
// `extraEnvironment` adds.
std::unique_ptr<ChildProcess> startProgram(const ProgramLaunch &launch);

// The program's window once it has had time to show its first picture.
struct FirstPicture {
    WindowId window = kNoWindow;
    std::string difference; // from the exact 640x480 picture; empty when it was shown
};

// Waits for a viewable window titled kWindowTitle, then for the exact picture
// at the first size in it. Throws std::runtime_error when the program ends
// before it shows a window (saying how, with the first line it printed on
// stderr), or when no window appears within the budget.
//
// Resize the window only once this has returned: with Mesa's software driver,
// a resize that arrives before the first paint can leave that paint drawn at
// the old size until the next exposure.
FirstPicture waitForFirstPicture(XClient &x, ChildProcess &program, milliseconds budget);

} // namespace harness

#endif
