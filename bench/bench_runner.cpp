// Measures threepoints side by side with its floors, prints the table with a
// verdict on each target, and ends non-zero when a full run missed one:
//
//   threepoints-bench [--quick] [--json FILE]
//
// Every figure is a ratio measured in the same run, or a count, because
// absolute times on shared machines drift. --quick runs a few iterations of
// each, to show that the benchmarks work, not to judge the figures: it gives
// its verdicts but fails only when something broke.
#include "bench/measures.h"
#include "bench/report.h"

#include <exception>
#include <fstream>
#include <iostream>
#include <stdexcept>
#include <string>

namespace {

struct Arguments {
    bench::Settings settings;
    std::string jsonPath;
};

Arguments parseArguments(int argc, char **argv)
{
    Arguments arguments;
    for (int i = 1; i < argc; ++i) {
        const std::string argument = argv[i];
        if (argument == "--quick") {
            arguments.settings = bench::quickSettings();
        } else if (argument == "--json" && i + 1 < argc) {
            arguments.jsonPath = argv[++i];
        } else {
            throw std::invalid_argument("usage: threepoints-bench [--quick] [--json FILE]");
        }
    }
    return arguments;
}

} // namespace

int main(int argc, char **argv)
{
    try {
        const auto arguments = parseArguments(argc, argv);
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
    } catch (const std::exception &error) {
        std::cerr << "bench: " << error.what() << "\n";
        return 1;
    }
}
