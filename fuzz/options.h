#ifndef THREEPOINTS_FUZZ_OPTIONS_H
#define THREEPOINTS_FUZZ_OPTIONS_H

#include "command_line/command_line.h"
#include "xautomation/system/deadline.h"

#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

// threepoints-fuzz's command line, read as every tool of the project reads
// its own (command_line/).
namespace fuzz {

struct Options {
    bool help = false;
    std::uint64_t vectors = 10000;
    std::uint64_t seed = 1;
    unsigned jobs = 0; // as given; parseOptions makes 0 one per processor it may use
    // How long a run may take to show its window or end, and to end once
    // its window is closed.
    xautomation::milliseconds timeout{30000};
    std::filesystem::path faults = "fuzz-faults";
    std::filesystem::path program; // the program built beside the tool
    std::vector<std::filesystem::path> replay;
    // The one run of a process that the campaign starts for it
    // (run_process.h), and whether it may not isolate itself.
    std::filesystem::path judge;
    bool shared = false;
};

// The limits of the numbers, which the usage and the tests give too.
constexpr std::uint64_t kMostVectors = 1000000000; // years of runs
constexpr unsigned kMostJobs = 1024;
constexpr std::uint64_t kLongestTimeout = 3600; // seconds, as the snapshot tool's

using command_line::UsageError;

// Throws UsageError.
Options parseOptions(int argc, char **argv);

// The synopsis, for a misuse; what --help prints: what the tool does, the
// synopsis and every option.
extern const char *const kSynopsis;
std::string help();

} // namespace fuzz

#endif
