#ifndef THREEPOINTS_COMMAND_LINE_COMMAND_LINE_H
#define THREEPOINTS_COMMAND_LINE_COMMAND_LINE_H

#include <cstdint>
#include <functional>
#include <optional>
#include <stdexcept>
#include <string>
#include <vector>

// How the project's tools read their command lines: options in any order
// among the operands, with getopt_long, the same words for the same mistake
// in every tool, whole numbers within bounds, and a misuse said in one line
// with the usage and status 2.
namespace command_line {

// A wrong command line, in one line that says what is wrong.
struct UsageError : std::runtime_error {
    using std::runtime_error::runtime_error;
};

// An option --NAME, and what it takes: nothing, a value (--NAME VALUE or
// --NAME=VALUE), or an optional value (--NAME=VALUE only).
struct Option {
    enum class Takes { kNothing, kValue, kOptionalValue };
    const char *name;
    Takes takes;
    // Called for each use of the option, in the order given, with its value
    // (nullptr for none); may throw UsageError.
    std::function<void(const char *value)> take;
};

struct Arguments {
    bool help = false;                       // -h or --help: the options after it are not read
    std::vector<std::string> operands;       // the words that are not options, before "--"
    std::vector<std::string> afterSeparator; // every word after the first "--"
    bool separator = false;                  // whether there was a "--"
    // The options that take a value after '=' only, each given without one
    // and followed by a word that is no option: the value may have been
    // meant for it ("--expect REF.png"), which the tool can refuse.
    std::vector<std::string> optionalValueApart;
};

// Reads argv[1] to argv[argc - 1] with `options`, and -h and --help, which
// every tool takes. Throws UsageError for an unknown option, a missing value,
// or a value given to an option that takes none.
Arguments parse(int argc, char **argv, const std::vector<Option> &options);

// `text` as a whole number from `least` to `most` (decimal digits alone),
// else nothing.
std::optional<std::uint64_t> wholeNumber(const std::string &text, std::uint64_t least,
                                         std::uint64_t most);

// The value of `option` as a whole number from `least` to `most`, `unit`
// saying of what; else UsageError: "--timeout takes whole seconds from 1 to
// 3600, not '0'".
std::uint64_t wholeNumber(const std::string &option, const char *value, std::uint64_t least,
                          std::uint64_t most, const std::string &unit = "a whole number");

// Says a misuse as every tool says one and returns 2, the status for it: on
// stderr, "TOOL: WHAT", then the usage. The usage is the tool's own, unless
// a script that hands its arguments to the tool names its own in
// THREEPOINTS_USAGE, so that the user sees the command they typed.
int misuse(const std::string &tool, const UsageError &error, const std::string &usage);

} // namespace command_line

#endif
