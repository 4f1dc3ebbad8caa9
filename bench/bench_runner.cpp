// Measures threepoints side by side with its floors, prints the table with a
// verdict on each target, and ends non-zero when a full run missed one:
//
//   threepoints-bench [--quick] [--json FILE]
//   threepoints-bench -h | --help
//
// Every figure is a ratio measured in the same run, or a count, because
// absolute times on shared machines drift. --quick runs a few iterations of
// each, to show that the benchmarks work, not to judge the figures: it gives
// its verdicts but fails only when something broke.
#include "bench/measures.h"
#include "bench/report.h"
#include "command_line/command_line.h"

#include <exception>
#include <fstream>
#include <iostream>
#include <stdexcept>
#include <string>
#include <vector>

namespace {

constexpr const char *kSynopsis = "usage:\n"
                                  "  threepoints-bench [--quick] [--json FILE]\n"
                                  "  threepoints-bench -h | --help\n";

constexpr const char *kAbout =
    "threepoints-bench: measures threepoints side by side with its floors and gives\n"
    "a verdict on each target; a full run that misses one exits 1.\n";

constexpr const char *kOptions =
    "options:\n"
    "  --quick      a few iterations of each, to show that the benchmarks work; fails\n"
    "               only when something broke\n"
    "  --json FILE  also writes the results to FILE\n"
    "  -h, --help   prints this and exits\n";

struct Arguments {
    bool help = false;
    bench::Settings settings;
    std::string jsonPath;
};

Arguments parseArguments(int argc, char **argv)
{
    using Takes = command_line::Option::Takes;
    Arguments arguments;
    const std::vector<command_line::Option> options = {
        {"quick", Takes::kNothing,
         [&](const char *) { arguments.settings = bench::quickSettings(); }},
        {"json", Takes::kValue, [&](const char *value) { arguments.jsonPath = value; }},
    };
    const auto read = command_line::parse(argc, argv, options);
    arguments.help = read.help;
    if (!arguments.help && !read.operands.empty())
        throw command_line::UsageError("takes no arguments, not '" + read.operands.front() + "'");
    if (!arguments.help && !read.afterSeparator.empty())
        throw command_line::UsageError("takes no arguments, not '" + read.afterSeparator.front() +
                                       "'");
    return arguments;
}

} // namespace

int main(int argc, char **argv)
{
    try {
        const auto arguments = parseArguments(argc, argv);
        if (arguments.help) {
            std::cout << kAbout << "\n" << kSynopsis << "\n" << kOptions;
            return 0;
        }
        const bool quick = arguments.settings.quick;
        const auto results = bench::measureAll(arguments.settings);
        const auto rows = bench::tableRows(results);
        bench::printTable(std::cout, results, rows, quick);
        if (!arguments.jsonPath.empty()) {
            std::ofstream json(arguments.jsonPath);
            json << bench::toJson(results, rows, quick);
            if (!json.flush())
                throw std::runtime_error("cannot write " + arguments.jsonPath);
        }
        const int missed = bench::targetsMissed(rows);
        if (missed > 0 && !quick) {
            std::cerr << "bench: " << missed << (missed == 1 ? " target" : " targets")
                      << " missed\n";
            return 1;
        }
        return 0;
    } catch (const command_line::UsageError &error) {
        return command_line::misuse("bench", error, kSynopsis);
    } catch (const std::exception &error) {
        std::cerr << "bench: " << error.what() << "\n";
        return 1;
    }
}
