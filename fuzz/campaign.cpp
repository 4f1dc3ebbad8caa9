#include "fuzz/campaign.h"

#include "fuzz/results.h"
#include "fuzz/run_process.h"
#include "fuzz/vectors.h"

#include "xautomation/system/child_process.h"
#include "xautomation/system/files.h"

#include <chrono>
#include <fstream>
#include <iostream>
#include <memory>
#include <stdexcept>
#include <string>
#include <vector>

#include <sys/wait.h>

namespace fuzz {
namespace {

#if defined(THREEPOINTS_SANITIZE)
constexpr const char *kBuild = "sanitizer";
constexpr const char *kScriptOption = "--sanitize";
#else
constexpr const char *kBuild = "release";
constexpr const char *kScriptOption = "--release";
#endif

struct Run {
    std::uint64_t index = 0;
    Vector vector;
    std::filesystem::path file;
    std::unique_ptr<xautomation::ChildProcess> process;
};

// Saves a fault's vector with its verdict and the command that replays it;
// returns where, with what went wrong.
std::string saveFault(const Options &options, const Run &run, const std::string &verdict)
{
    const std::string what = verdict.substr(std::string("fault ").size());
    std::filesystem::create_directories(options.faults);
    const auto saved =
        options.faults / (std::string(kBuild) + "-seed" + std::to_string(options.seed) + "-" +
                          std::to_string(run.index) + ".vector");
    std::ofstream(saved, std::ios::binary)
        << "# " << what << "\n"
        << "# vector " << run.index << " of seed " << options.seed << ", " << kBuild
        << " build; again with: scripts/fuzz " << kScriptOption << " --replay "
        << std::filesystem::absolute(saved).string() << "\n"
        << encode(run.vector);
    return saved.string() + ": " + what;
}

} // namespace

int campaign(const Options &options)
{
    const bool isolated = namespacesAllowed();
    std::cout << "fuzz: " << options.vectors << " vectors of seed " << options.seed << " on the "
              << kBuild << " build, " << options.jobs << " at a time, each "
              << (isolated ? "in network and mount namespaces of its own"
                           : "without namespaces: only names of its own server")
              << std::endl;
    const auto work = xautomation::makeTemporaryDirectory("threepoints-fuzz");
    Results results;
    std::vector<std::string> faults;
    std::vector<Run> running;
    std::uint64_t next = 0;
    const auto started = xautomation::Clock::now();
    const xautomation::milliseconds runBudget =
        xautomation::scaled(3 * options.timeout + xautomation::milliseconds(30000));

    while ((next < options.vectors || !running.empty()) && xautomation::interrupted() == 0) {
        while (next < options.vectors && running.size() < options.jobs) {
            Run run;
            run.index = next++;
            run.vector = generate(options.seed, run.index, isolated);
            run.file = work / (std::to_string(run.index) + ".vector");
            std::ofstream(run.file, std::ios::binary) << encode(run.vector);
            run.process = startRun(run.file, options, isolated);
            running.push_back(std::move(run));
        }
        // Waits for any run to end; the runs are children of this process.
        siginfo_t ended{};
        waitid(P_ALL, 0, &ended, WEXITED | WNOWAIT);
        for (auto it = running.begin(); it != running.end();) {
            const bool overdue = xautomation::Clock::now() - it->process->startedAt() > runBudget;
            if (it->process->running() && !overdue) {
                ++it;
                continue;
            }
            const std::string verdict = verdictOf(*it->process, xautomation::milliseconds(0));
            if (results.count(it->vector.family, verdict))
                faults.push_back(saveFault(options, *it, verdict));
            std::filesystem::remove(it->file);
            it = running.erase(it);
        }
    }
    std::filesystem::remove_all(work);
    if (xautomation::interrupted() != 0)
        throw std::runtime_error("interrupted");

    results.print(std::cout,
                  std::chrono::duration<double>(xautomation::Clock::now() - started).count());
    for (const auto &fault : faults)
        std::cout << "fuzz: fault saved in " << fault << "\n";
    return results.faults() == 0 ? 0 : 1;
}

int replay(const Options &options)
{
    const bool isolated = namespacesAllowed();
    int status = 0;
    for (const auto &file : options.replay) {
        readVector(file); // a malformed file is an error of its own
        auto run = startRun(file, options, isolated);
        const std::string verdict = verdictOf(*run, 3 * options.timeout);
        std::cout << "fuzz: " << file.string() << ": " << verdict << "\n";
        if (verdict.rfind("ok ", 0) != 0)
            status = 1;
    }
    return status;
}

} // namespace fuzz
