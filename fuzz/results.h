#ifndef THREEPOINTS_FUZZ_RESULTS_H
#define THREEPOINTS_FUZZ_RESULTS_H

#include <cstdint>
#include <map>
#include <ostream>
#include <string>

// What a campaign found: its runs counted by family and by how each ended,
// printed as a table.
namespace fuzz {

class Results {
  public:
    // Counts a run of `family` by its verdict line (run_process.h); true when
    // it is a fault.
    bool count(const std::string &family, const std::string &verdict);

    // A row for each family, in the order in which they take turns, and one for
    // all; then "fuzz: N runs in S s, F faults".
    void print(std::ostream &out, double seconds) const;

    std::uint64_t faults() const;

  private:
    struct Tally {
        std::uint64_t runs = 0, windows = 0, messages = 0, xErrors = 0, faults = 0;
    };
    std::map<std::string, Tally> tallies_;
};

} // namespace fuzz

#endif
