#include "fuzz/run_process.h"

#include "fuzz/judge.h"

#include <algorithm>
#include <csignal>
#include <cstdlib>
#include <fstream>
#include <iostream>
#include <sstream>
#include <stdexcept>

#include <sys/wait.h>
#include <unistd.h>

namespace fuzz {

bool namespacesAllowed()
{
    const pid_t child = fork();
    if (child < 0)
        throw std::runtime_error("fork failed");
    if (child == 0) {
        try {
            _exit(isolate() ? 0 : 1);
        } catch (...) {
            _exit(1);
        }
    }
    int status = 0;
    waitpid(child, &status, 0);
    return WIFEXITED(status) && WEXITSTATUS(status) == 0;
}

Vector readVector(const std::filesystem::path &file)
{
    std::ifstream in(file, std::ios::binary);
    if (!in)
        throw std::runtime_error("cannot read " + file.string());
    std::ostringstream text;
    text << in.rdbuf();
    return decode(text.str());
}

std::unique_ptr<xautomation::ChildProcess> startRun(const std::filesystem::path &file,
                                                    const Options &options, bool isolated)
{
    xautomation::ChildProcess::Options process;
    process.argv = {"/proc/self/exe",
                    "--judge",
                    file.string(),
                    "--timeout",
                    std::to_string(options.timeout.count() / 1000),
                    "--program",
                    options.program.string()};
    process.executable = std::filesystem::read_symlink("/proc/self/exe");
    if (!isolated)
        process.argv.emplace_back("--shared");
    for (const char *name : {"PATH", "TMPDIR"})
        if (const char *value = std::getenv(name)) // NOLINT(concurrency-mt-unsafe)
            process.environment.push_back(std::string(name) + "=" + value);
    return std::make_unique<xautomation::ChildProcess>(process);
}

std::string verdictOf(xautomation::ChildProcess &run, xautomation::milliseconds budget)
{
    const auto status = run.waitForExit(budget);
    if (!status) {
        run.stop(SIGKILL);
        return "fault the run itself did not end";
    }
    std::string said = run.standardOutput();
    if (!status->exitedWith(0) || (said.rfind("ok ", 0) != 0 && said.rfind("fault ", 0) != 0)) {
        std::string error = run.standardError().substr(0, 300);
        std::replace(error.begin(), error.end(), '\n', ' ');
        return "fault the run broke (" + status->describe() + "): " + error;
    }
    said.resize(said.find('\n'));
    return said;
}

int judgeHere(const Options &options)
{
    const auto vector = readVector(options.judge);
    const bool isolated = !options.shared && isolate();
    if (!options.shared && !isolated)
        throw std::runtime_error("cannot make namespaces of its own");
    const auto verdict = judge(vector, options.program, isolated, options.timeout);
    std::cout << (verdict.fault ? "fault " : "ok ") << verdict.outcome << "\n";
    return 0;
}

} // namespace fuzz
