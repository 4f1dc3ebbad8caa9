#include "fuzz/results.h"

#include "fuzz/vectors.h"

#include <iomanip>
#include <numeric>

namespace fuzz {

bool Results::count(const std::string &family, const std::string &verdict)
{
    Tally &tally = tallies_[family];
    ++tally.runs;
    if (verdict == "ok window")
        ++tally.windows;
    else if (verdict == "ok message")
        ++tally.messages;
    else if (verdict == "ok x-error")
        ++tally.xErrors;
    else
        return ++tally.faults > 0;
    return false;
}

std::uint64_t Results::faults() const
{
    return std::accumulate(
        tallies_.begin(), tallies_.end(), std::uint64_t{0},
        [](std::uint64_t sum, const auto &entry) { return sum + entry.second.faults; });
}

void Results::print(std::ostream &out, double seconds) const
{
    const auto row = [&out](const std::string &name, const auto &runs, const auto &windows,
                            const auto &messages, const auto &xErrors, const auto &faults) {
        out << std::left << std::setw(18) << name << std::right << std::setw(7) << runs
            << std::setw(9) << windows << std::setw(10) << messages << std::setw(10) << xErrors
            << std::setw(8) << faults << "\n";
    };
    row("family", "runs", "windows", "messages", "X errors", "faults");
    Tally total;
    for (const auto &family : families()) {
        const auto found = tallies_.find(family);
        const Tally tally = found == tallies_.end() ? Tally{} : found->second;
        row(family, tally.runs, tally.windows, tally.messages, tally.xErrors, tally.faults);
        total.runs += tally.runs;
        total.windows += tally.windows;
        total.messages += tally.messages;
        total.xErrors += tally.xErrors;
        total.faults += tally.faults;
    }
    row("all", total.runs, total.windows, total.messages, total.xErrors, total.faults);
    out << "fuzz: " << total.runs << " runs in " << std::fixed << std::setprecision(0) << seconds
        << " s, " << total.faults << (total.faults == 1 ? " fault" : " faults") << std::endl;
}

} // namespace fuzz
