#ifndef THREEPOINTS_FUZZ_CAMPAIGN_H
#define THREEPOINTS_FUZZ_CAMPAIGN_H

#include "fuzz/options.h"

// The campaign: the vectors of a seed, `jobs` runs at a time, each in a
// process of its own (run_process.h); and the replay of saved faults.
namespace fuzz {

// Prints the results by family and saves the vector of every fault in the
// faults' directory; 1 when there was a fault.
int campaign(const Options &options);

// Runs the saved vectors again, printing each one's verdict; 1 when one
// faulted.
int replay(const Options &options);

} // namespace fuzz

#endif
