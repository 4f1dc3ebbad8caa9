#ifndef THREEPOINTS_HARNESS_PROGRAM_H
#define THREEPOINTS_HARNESS_PROGRAM_H

#include "child_process.h"

#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace harness {

inline constexpr const char *kWindowTitle = "my first attemp";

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

} // namespace harness

#endif
