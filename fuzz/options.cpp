#include "fuzz/options.h"

#include <algorithm>
#include <limits>
#include <string>

#include <sched.h>
#include <unistd.h>

namespace fuzz {

const char *const kSynopsis =
    "usage:\n"
    "  threepoints-fuzz [--vectors N] [--seed S] [--jobs J] [--timeout SECONDS]\n"
    "                   [--faults DIR] [--program PATH]\n"
    "  threepoints-fuzz [--timeout SECONDS] [--program PATH] --replay FILE...\n"
    "  threepoints-fuzz -h | --help\n";

std::string help()
{
    return "threepoints-fuzz: fuzzes threepoints' command line with argument vectors made\n"
           "from a seed, each run on a private Xvfb and judged as a user would. Prints the\n"
           "runs by family and saves the vector of every fault for --replay. Exits 1 when\n"
           "a run faulted, 2 on misuse.\n\n" +
           std::string(kSynopsis) +
           "\n"
           "options:\n"
           "  --vectors N        how many vectors to run, from 1 to " +
           std::to_string(kMostVectors) +
           " (default 10000)\n"
           "  --seed S           the seed they are made from (default 1)\n"
           "  --jobs J           how many runs at a time, up to " +
           std::to_string(kMostJobs) +
           "; 0, the default, is one per\n"
           "                     processor that the tool may use\n"
           "  --timeout SECONDS  how long a run may take to show its window or end, and to\n"
           "                     end once its window is closed, from 1 to " +
           std::to_string(kLongestTimeout) +
           " (default 30)\n"
           "  --faults DIR       where the vector of every fault is saved (default fuzz-faults)\n"
           "  --program PATH     the program to fuzz (default the one built with this tool)\n"
           "  --replay FILE...   runs saved vectors again instead of a campaign\n"
           "  -h, --help         prints this and exits\n"
           "  --judge FILE       the campaign's own: judges the vector in FILE in this process,\n"
           "                     in namespaces of its own unless --shared\n"
           "  --shared           with --judge: in the machine's namespaces\n";
}

namespace {

// The processors that this process may run on (taskset, cgroups' cpusets),
// which may be fewer than the machine has.
unsigned processorsAllowed()
{
    cpu_set_t allowed;
    CPU_ZERO(&allowed);
    if (sched_getaffinity(0, sizeof allowed, &allowed) == 0)
        return static_cast<unsigned>(std::max(1, CPU_COUNT(&allowed)));
    return static_cast<unsigned>(std::max(1L, sysconf(_SC_NPROCESSORS_ONLN)));
}

} // namespace

Options parseOptions(int argc, char **argv)
{
    using command_line::wholeNumber;
    using Takes = command_line::Option::Takes;
    Options options;
    options.program = THREEPOINTS_BINARY;
    bool replay = false;
    const std::vector<command_line::Option> table = {
        {"vectors", Takes::kValue,
         [&](const char *value) {
             options.vectors = wholeNumber("--vectors", value, 1, kMostVectors);
         }},
        {"seed", Takes::kValue,
         [&](const char *value) {
             options.seed =
                 wholeNumber("--seed", value, 0, std::numeric_limits<std::uint64_t>::max());
         }},
        {"jobs", Takes::kValue,
         [&](const char *value) {
             options.jobs = static_cast<unsigned>(wholeNumber("--jobs", value, 0, kMostJobs));
         }},
        {"timeout", Takes::kValue,
         [&](const char *value) {
             options.timeout = xautomation::milliseconds(
                 1000 * wholeNumber("--timeout", value, 1, kLongestTimeout, "whole seconds"));
         }},
        {"faults", Takes::kValue, [&](const char *value) { options.faults = value; }},
        {"program", Takes::kValue, [&](const char *value) { options.program = value; }},
        {"replay", Takes::kNothing, [&](const char *) { replay = true; }},
        {"judge", Takes::kValue, [&](const char *value) { options.judge = value; }},
        {"shared", Takes::kNothing, [&](const char *) { options.shared = true; }},
    };
    const auto arguments = command_line::parse(argc, argv, table);
    options.help = arguments.help;
    if (options.help)
        return options;
    // The files of --replay, also after a "--" (a file whose name starts
    // with '-').
    options.replay.assign(arguments.operands.begin(), arguments.operands.end());
    options.replay.insert(options.replay.end(), arguments.afterSeparator.begin(),
                          arguments.afterSeparator.end());
    if (replay && options.replay.empty())
        throw UsageError("--replay takes the files of faults to run again");
    if (!replay && !options.replay.empty())
        throw UsageError("takes no arguments but the files of --replay, not '" +
                         options.replay.front().string() + "'");
    if (options.jobs == 0)
        options.jobs = processorsAllowed();
    return options;
}

} // namespace fuzz
