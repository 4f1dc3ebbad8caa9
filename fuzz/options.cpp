#include "fuzz/options.h"

#include <algorithm>
#include <iterator>
#include <string>

#include <getopt.h>
#include <unistd.h>

namespace fuzz {

const char *const kSynopsis =
    "usage:\n"
    "  threepoints-fuzz [--vectors N] [--seed S] [--jobs J] [--deadline SECONDS]\n"
    "                   [--faults DIR] [--program PATH]\n"
    "  threepoints-fuzz [--deadline SECONDS] [--program PATH] --replay FILE...\n"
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
           "  --vectors N         how many vectors to run (default 10000)\n"
           "  --seed S            the seed they are made from (default 1)\n"
           "  --jobs J            how many runs at a time (default one a processor)\n"
           "  --deadline SECONDS  how long a run may take to show its window or end, and to\n"
           "                      end once its window is closed (default 30)\n"
           "  --faults DIR        where the vector of every fault is saved (default fuzz-faults)\n"
           "  --program PATH      the program to fuzz (default the one built with this tool)\n"
           "  --replay FILE...    runs saved vectors again instead of a campaign\n"
           "  -h, --help          prints this and exits\n"
           "  --judge FILE        the campaign's own: judges the vector in FILE in this process,\n"
           "                      in namespaces of its own unless --shared\n"
           "  --shared            with --judge: in the machine's namespaces\n";
}

namespace {

enum Option : int {
    kVectors = 1000,
    kSeed,
    kJobs,
    kDeadline,
    kFaults,
    kProgram,
    kReplay,
    kJudge,
    kShared
};

const option kOptions[] = {
    {"vectors", required_argument, nullptr, kVectors},
    {"seed", required_argument, nullptr, kSeed},
    {"jobs", required_argument, nullptr, kJobs},
    {"deadline", required_argument, nullptr, kDeadline},
    {"faults", required_argument, nullptr, kFaults},
    {"program", required_argument, nullptr, kProgram},
    {"replay", no_argument, nullptr, kReplay},
    {"judge", required_argument, nullptr, kJudge},
    {"shared", no_argument, nullptr, kShared},
    {"help", no_argument, nullptr, 'h'},
    {nullptr, 0, nullptr, 0},
};

// How the user wrote the option that getopt_long stopped at.
std::string optionName(char **argv)
{
    const auto *const known =
        std::find_if(std::begin(kOptions), std::end(kOptions),
                     [](const option &o) { return o.name != nullptr && o.val == optopt; });
    if (known != std::end(kOptions))
        return std::string("--") + known->name;
    if (optopt != 0)
        return std::string("-") + static_cast<char>(optopt);
    return argv[optind - 1];
}

std::uint64_t number(const std::string &text, const char *option)
{
    if (text.empty() || text.find_first_not_of("0123456789") != std::string::npos ||
        text.size() > 18)
        throw UsageError(std::string(option) + " takes a whole number, not '" + text + "'");
    return std::stoull(text);
}

} // namespace

Options parseOptions(int argc, char **argv)
{
    Options options;
    options.program = THREEPOINTS_BINARY;
    bool replay = false;
    opterr = 0; // the errors are said below, in the tool's words
    int found = 0;
    while ((found = getopt_long(argc, argv, ":h", kOptions, nullptr)) != -1) {
        const std::string value = optarg != nullptr ? optarg : "";
        switch (found) {
        case kVectors:
            options.vectors = number(value, "--vectors");
            break;
        case kSeed:
            options.seed = number(value, "--seed");
            break;
        case kJobs:
            options.jobs = static_cast<unsigned>(number(value, "--jobs"));
            break;
        case kDeadline:
            options.deadline = xautomation::milliseconds(1000 * number(value, "--deadline"));
            break;
        case kFaults:
            options.faults = value;
            break;
        case kProgram:
            options.program = value;
            break;
        case kReplay:
            replay = true;
            break;
        case kJudge:
            options.judge = value;
            break;
        case kShared:
            options.shared = true;
            break;
        case 'h':
            options.help = true;
            break;
        case ':':
            throw UsageError(optionName(argv) + " needs a value");
        default:
            throw UsageError("unknown option '" + std::string(argv[optind - 1]) + "'");
        }
    }
    options.replay.assign(argv + optind, argv + argc);
    if (options.help)
        return options;
    if (replay && options.replay.empty())
        throw UsageError("--replay takes the files of faults to run again");
    if (!replay && !options.replay.empty())
        throw UsageError("takes no arguments but the files of --replay, not '" +
                         options.replay.front().string() + "'");
    if (options.jobs == 0)
        options.jobs = static_cast<unsigned>(std::max(1L, sysconf(_SC_NPROCESSORS_ONLN)));
    if (options.deadline.count() == 0)
        throw UsageError("--deadline must be at least 1 second");
    return options;
}

} // namespace fuzz
