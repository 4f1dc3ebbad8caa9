// Fuzzes threepoints' command line: argument vectors made from a seed, each
// run on a private Xvfb and judged as a user would (see judge.h):
//
//   threepoints-fuzz [--vectors N] [--seed S] [--jobs J] [--deadline SECONDS]
//                    [--faults DIR] [--program PATH]
//   threepoints-fuzz [--program PATH] --replay FILE...
//
// Prints a summary of the runs by family and saves every fault's vector in
// DIR, for --replay. Each run is a process of its own, in network and mount
// namespaces of its own where the machine allows it; otherwise the vectors
// name only the run's own server. Exits 1 when there was a fault, 2 on misuse.
#include "fuzz/judge.h"
#include "fuzz/vectors.h"

#include "xautomation/child_process.h"

#include <algorithm>
#include <fstream>
#include <iomanip>
#include <iostream>
#include <map>
#include <memory>
#include <sstream>
#include <stdexcept>
#include <string>
#include <vector>

#include <sys/wait.h>
#include <unistd.h>

namespace {

#if defined(THREEPOINTS_SANITIZE)
constexpr const char *kBuild = "sanitizer";
constexpr const char *kScriptOption = "--sanitize";
#else
constexpr const char *kBuild = "release";
constexpr const char *kScriptOption = "--release";
#endif

struct UsageError : std::runtime_error {
    using std::runtime_error::runtime_error;
};

struct Settings {
    std::uint64_t vectors = 10000;
    std::uint64_t seed = 1;
    unsigned jobs = 0; // one a processor
    xautomation::milliseconds deadline{30000};
    std::filesystem::path faults = "fuzz-faults";
    std::filesystem::path program = THREEPOINTS_BINARY;
    std::vector<std::filesystem::path> replay;
    // A single run, in the process that the campaign starts for it.
    std::filesystem::path judge;
    bool shared = false; // the run may not isolate itself
};

std::uint64_t number(const std::string &text, const std::string &option)
{
    if (text.empty() || text.find_first_not_of("0123456789") != std::string::npos ||
        text.size() > 18)
        throw UsageError(option + " takes a whole number, not '" + text + "'");
    return std::stoull(text);
}

Settings parseArguments(int argc, char **argv)
{
    Settings settings;
    const std::vector<std::string> words(argv + 1, argv + argc);
    for (std::size_t i = 0; i < words.size(); ++i) {
        const std::string &word = words[i];
        const bool hasValue = i + 1 < words.size();
        if (word == "--replay") {
            settings.replay.assign(words.begin() + static_cast<std::ptrdiff_t>(i) + 1, words.end());
            if (settings.replay.empty())
                throw UsageError("--replay takes the files of faults to run again");
            break;
        }
        if (!hasValue && word != "--shared")
            throw UsageError("unknown or incomplete option '" + word + "'");
        if (word == "--vectors")
            settings.vectors = number(words[++i], word);
        else if (word == "--seed")
            settings.seed = number(words[++i], word);
        else if (word == "--jobs")
            settings.jobs = static_cast<unsigned>(number(words[++i], word));
        else if (word == "--deadline")
            settings.deadline = xautomation::milliseconds(1000 * number(words[++i], word));
        else if (word == "--faults")
            settings.faults = words[++i];
        else if (word == "--program")
            settings.program = words[++i];
        else if (word == "--judge")
            settings.judge = words[++i];
        else if (word == "--shared")
            settings.shared = true;
        else
            throw UsageError("unknown option '" + word + "'");
    }
    if (settings.jobs == 0)
        settings.jobs = static_cast<unsigned>(std::max(1L, sysconf(_SC_NPROCESSORS_ONLN)));
    if (settings.deadline.count() == 0)
        throw UsageError("--deadline must be at least 1 second");
    return settings;
}

std::string readFile(const std::filesystem::path &path)
{
    std::ifstream in(path, std::ios::binary);
    if (!in)
        throw std::runtime_error("cannot read " + path.string());
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
}

// Whether a process here may make namespaces of its own: tried in a child,
// so that this one stays where it is.
bool namespacesAllowed()
{
    const pid_t child = fork();
    if (child < 0)
        throw std::runtime_error("fork failed");
    if (child == 0) {
        try {
            _exit(fuzz::isolate() ? 0 : 1);
        } catch (...) {
            _exit(1);
        }
    }
    int status = 0;
    waitpid(child, &status, 0);
    return WIFEXITED(status) && WEXITSTATUS(status) == 0;
}

// The run in this process: prints its verdict as one line, "ok OUTCOME" or
// "fault WHAT".
int judgeOne(const Settings &settings)
{
    const auto vector = fuzz::decode(readFile(settings.judge));
    const bool isolated = !settings.shared && fuzz::isolate();
    if (!settings.shared && !isolated)
        throw std::runtime_error("cannot make namespaces of its own");
    const auto verdict = fuzz::judge(vector, settings.program, isolated, settings.deadline);
    std::cout << (verdict.fault ? "fault " : "ok ") << verdict.outcome << "\n";
    return 0;
}

struct Run {
    std::uint64_t index = 0;
    fuzz::Vector vector;
    std::filesystem::path file;
    std::unique_ptr<xautomation::ChildProcess> process;
};

std::unique_ptr<xautomation::ChildProcess> startJudge(const std::filesystem::path &file,
                                                      const Settings &settings, bool isolated)
{
    xautomation::ChildProcess::Options options;
    options.argv = {"/proc/self/exe",
                    "--judge",
                    file.string(),
                    "--deadline",
                    std::to_string(settings.deadline.count() / 1000),
                    "--program",
                    settings.program.string()};
    options.executable = std::filesystem::read_symlink("/proc/self/exe");
    if (!isolated)
        options.argv.emplace_back("--shared");
    for (const char *name : {"PATH", "TMPDIR"})
        if (const char *value = std::getenv(name)) // NOLINT(concurrency-mt-unsafe)
            options.environment.push_back(std::string(name) + "=" + value);
    return std::make_unique<xautomation::ChildProcess>(options);
}

// "ok OUTCOME", "fault WHAT", or a fault of its own when the run broke.
std::string verdictOf(xautomation::ChildProcess &judge, xautomation::milliseconds budget)
{
    const auto status = judge.waitForExit(budget);
    if (!status) {
        judge.stop(SIGKILL);
        return "fault the run itself did not end";
    }
    std::string said = judge.standardOutput();
    if (!status->exitedWith(0) || (said.rfind("ok ", 0) != 0 && said.rfind("fault ", 0) != 0)) {
        std::string error = judge.standardError().substr(0, 300);
        std::replace(error.begin(), error.end(), '\n', ' ');
        return "fault the run broke (" + status->describe() + "): " + error;
    }
    said.resize(said.find('\n'));
    return said;
}

struct Tally {
    std::uint64_t runs = 0, windows = 0, messages = 0, xErrors = 0, faults = 0;
};

int campaign(const Settings &settings)
{
    const bool isolated = namespacesAllowed();
    std::cout << "fuzz: " << settings.vectors << " vectors of seed " << settings.seed << " on the "
              << kBuild << " build, " << settings.jobs << " at a time, each "
              << (isolated ? "in network and mount namespaces of its own"
                           : "without namespaces: only names of its own server")
              << std::endl;
    const auto work = xautomation::makeTemporaryDirectory("threepoints-fuzz");
    std::map<std::string, Tally> tallies;
    std::vector<std::string> faults;
    std::vector<Run> running;
    std::uint64_t next = 0;
    const auto started = xautomation::Clock::now();
    const xautomation::milliseconds runBudget =
        3 * settings.deadline + xautomation::milliseconds(30000);

    while ((next < settings.vectors || !running.empty()) && xautomation::interrupted() == 0) {
        while (next < settings.vectors && running.size() < settings.jobs) {
            Run run;
            run.index = next++;
            run.vector = fuzz::generate(settings.seed, run.index, isolated);
            run.file = work / (std::to_string(run.index) + ".vector");
            std::ofstream(run.file, std::ios::binary) << fuzz::encode(run.vector);
            run.process = startJudge(run.file, settings, isolated);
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
            Tally &tally = tallies[it->vector.family];
            ++tally.runs;
            if (verdict == "ok window") {
                ++tally.windows;
            } else if (verdict == "ok message") {
                ++tally.messages;
            } else if (verdict == "ok x-error") {
                ++tally.xErrors;
            } else {
                ++tally.faults;
                std::filesystem::create_directories(settings.faults);
                const auto saved = settings.faults /
                                   (std::string(kBuild) + "-seed" + std::to_string(settings.seed) +
                                    "-" + std::to_string(it->index) + ".vector");
                std::ofstream(saved, std::ios::binary)
                    << "# " << verdict.substr(6) << "\n"
                    << "# vector " << it->index << " of seed " << settings.seed << ", " << kBuild
                    << " build; again with: scripts/fuzz " << kScriptOption << " --replay "
                    << std::filesystem::absolute(saved).string() << "\n"
                    << fuzz::encode(it->vector);
                faults.push_back(saved.string() + ": " + verdict.substr(6));
            }
            std::filesystem::remove(it->file);
            it = running.erase(it);
        }
    }
    std::filesystem::remove_all(work);
    if (xautomation::interrupted() != 0)
        throw std::runtime_error("interrupted");

    const double seconds =
        std::chrono::duration<double>(xautomation::Clock::now() - started).count();
    const auto row = [](const std::string &name, const auto &runs, const auto &windows,
                        const auto &messages, const auto &xErrors, const auto &faults) {
        std::cout << std::left << std::setw(18) << name << std::right << std::setw(7) << runs
                  << std::setw(9) << windows << std::setw(10) << messages << std::setw(10)
                  << xErrors << std::setw(8) << faults << "\n";
    };
    row("family", "runs", "windows", "messages", "X errors", "faults");
    Tally total;
    for (const auto &family : fuzz::families()) {
        const Tally &tally = tallies[family];
        row(family, tally.runs, tally.windows, tally.messages, tally.xErrors, tally.faults);
        total.runs += tally.runs;
        total.windows += tally.windows;
        total.messages += tally.messages;
        total.xErrors += tally.xErrors;
        total.faults += tally.faults;
    }
    row("all", total.runs, total.windows, total.messages, total.xErrors, total.faults);
    std::cout << "fuzz: " << total.runs << " runs in " << std::fixed << std::setprecision(0)
              << seconds << " s, " << total.faults << (total.faults == 1 ? " fault" : " faults")
              << std::endl;
    for (const auto &fault : faults)
        std::cout << "fuzz: fault saved in " << fault << "\n";
    return total.faults == 0 ? 0 : 1;
}

int replay(const Settings &settings)
{
    const bool isolated = namespacesAllowed();
    int status = 0;
    for (const auto &file : settings.replay) {
        fuzz::decode(readFile(file)); // a malformed file is an error of its own
        auto judge = startJudge(file, settings, isolated);
        const std::string verdict = verdictOf(*judge, 3 * settings.deadline);
        std::cout << "fuzz: " << file.string() << ": " << verdict << "\n";
        if (verdict.rfind("ok ", 0) != 0)
            status = 1;
    }
    return status;
}

} // namespace

int main(int argc, char **argv)
{
    try {
        const Settings settings = parseArguments(argc, argv);
        if (!settings.judge.empty())
            return judgeOne(settings);
        xautomation::stopWaitingOnSignals();
        if (!settings.replay.empty())
            return replay(settings);
        return campaign(settings);
    } catch (const UsageError &error) {
        std::cerr << "fuzz: " << error.what() << "\n"
                  << "usage: threepoints-fuzz [--vectors N] [--seed S] [--jobs J] "
                     "[--deadline SECONDS] [--faults DIR] [--program PATH] [--replay FILE...]\n";
        return 2;
    } catch (const std::exception &error) {
        std::cerr << "fuzz: " << error.what() << "\n";
        return 1;
    }
}
