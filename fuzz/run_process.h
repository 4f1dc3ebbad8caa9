#ifndef THREEPOINTS_FUZZ_RUN_PROCESS_H
#define THREEPOINTS_FUZZ_RUN_PROCESS_H

#include "fuzz/options.h"
#include "fuzz/vectors.h"

#include "xautomation/system/child_process.h"

#include <filesystem>
#include <memory>
#include <string>

// Each run in a process of its own: the tool starts itself again
// (/proc/self/exe) with --judge and the vector's file; that process puts
// itself in namespaces of its own, judges the one run (judge.h) and prints
// its verdict as one line, "ok OUTCOME" or "fault WHAT". A run that crashes
// or hangs the judge is a fault too, and the campaign goes on.
namespace fuzz {

// Whether a process here may make namespaces of its own: tried in a child,
// so that this one stays where it is.
bool namespacesAllowed();

// A vector saved in a file (std::runtime_error when it cannot be read or is
// malformed).
Vector readVector(const std::filesystem::path &file);

// Starts the run of the vector in `file`, isolated or not.
std::unique_ptr<xautomation::ChildProcess> startRun(const std::filesystem::path &file,
                                                    const Options &options, bool isolated);

// The verdict line of a run that has ended, or ends within `budget`; a
// fault of its own when the run broke or did not end.
std::string verdictOf(xautomation::ChildProcess &run, xautomation::milliseconds budget);

// --judge: the run in this process, which prints its verdict.
int judgeHere(const Options &options);

} // namespace fuzz

#endif
