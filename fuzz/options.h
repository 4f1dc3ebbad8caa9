#ifndef THREEPOINTS_FUZZ_OPTIONS_H
#define THREEPOINTS_FUZZ_OPTIONS_H

#include "xautomation/deadline.h"

#include <cstdint>
#include <filesystem>
#include <stdexcept>
#include <string>
#include <vector>

// threepoints-fuzz's command line, read with getopt_long.
namespace fuzz {

struct Options {
    bool help = false;
    std::uint64_t vectors = 10000;
    std::uint64_t seed = 1;
    unsigned jobs = 0; // one a processor
    xautomation::milliseconds deadline{30000};
    std::filesystem::path faults = "fuzz-faults";
    std::filesystem::path program; // the program built beside the tool
    std::vector<std::filesystem::path> replay;
    // The one run of a process that the campaign starts for it
    // (run_process.h), and whether it may not isolate itself.
    std::filesystem::path judge;
    bool shared = false;
};

// A wrong command line, in one line that says what is wrong.
struct UsageError : std::runtime_error {
    using std::runtime_error::runtime_error;
};

// Throws UsageError.
Options parseOptions(int argc, char **argv);

// The synopsis, for a misuse; what --help prints: what the tool does, the
// synopsis and every option.
extern const char *const kSynopsis;
std::string help();

} // namespace fuzz

#endif
