#include "proc.h"

#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <sstream>
#include <thread>

namespace xautomation {
namespace {

// The fields of /proc/PID/stat after the name, from the state on: the name
// is in parentheses and may hold anything but the last ')'.
std::vector<std::string> statFields(const std::filesystem::path &stat)
{
    std::ifstream in(stat);
    std::string line;
    if (!std::getline(in, line) || line.rfind(')') == std::string::npos)
        return {};
    std::istringstream fields(line.substr(line.rfind(')') + 1));
    return {std::istream_iterator<std::string>(fields), std::istream_iterator<std::string>()};
}

} // namespace

ProcessCounters readCounters(pid_t pid)
{
    const std::filesystem::path proc = "/proc/" + std::to_string(pid);
    const auto fields = statFields(proc / "stat");
    std::ifstream status(proc / "status");
    if (fields.size() < 13 || !status)
        return {-1, -1, -1, -1};
    ProcessCounters counters;
    // utime and stime are fields 14 and 15 of the line, 12 and 13 after the name.
    counters.cpuTicks = std::stoll(fields[11]) + std::stoll(fields[12]);
    for (std::string entry; std::getline(status, entry);) {
        auto value = [&](const char *key) {
            return entry.rfind(key, 0) == 0 ? std::stoll(entry.substr(std::strlen(key))) : 0LL;
        };
        counters.contextSwitches += value("voluntary_ctxt_switches:");
        counters.contextSwitches += value("nonvoluntary_ctxt_switches:");
        counters.residentKiB += value("VmRSS:");
        counters.peakResidentKiB += value("VmHWM:");
    }
    return counters;
}

std::vector<pid_t> childrenOf(pid_t parent)
{
    std::vector<pid_t> children;
    std::error_code error;
    for (const auto &entry : std::filesystem::directory_iterator("/proc", error)) {
        const auto fields = statFields(entry.path() / "stat");
        // The parent's pid follows the state.
        if (fields.size() > 1 && fields[1] == std::to_string(parent))
            children.push_back(std::stoi(entry.path().filename().string()));
    }
    return children;
}

std::vector<pid_t> processesWithEnvironment(const std::string &entry)
{
    std::vector<pid_t> found;
    std::error_code error;
    for (const auto &process : std::filesystem::directory_iterator("/proc", error)) {
        const std::string name = process.path().filename().string();
        if (name.find_first_not_of("0123456789") != std::string::npos)
            continue;
        std::ifstream in(process.path() / "environ", std::ios::binary);
        for (std::string variable; std::getline(in, variable, '\0');) {
            if (variable == entry) {
                found.push_back(std::stoi(name));
                break;
            }
        }
    }
    return found;
}

std::string commandLineOf(pid_t pid)
{
    // Read with getline, which says that a process went away mid-read by
    // failing, where a stream buffer's iterator would throw.
    std::ifstream in("/proc/" + std::to_string(pid) + "/cmdline", std::ios::binary);
    std::string words;
    for (std::string word; std::getline(in, word, '\0');)
        words += (words.empty() ? "" : " ") + word;
    return words;
}

std::string machineDescription()
{
    std::ifstream cpuinfo("/proc/cpuinfo");
    std::string model = "unknown processor";
    for (std::string line; std::getline(cpuinfo, line);)
        if (line.rfind("model name", 0) == 0) {
            model = line.substr(line.find(':') + 2);
            break;
        }
    return model + ", " + std::to_string(std::thread::hardware_concurrency()) + " cores";
}

} // namespace xautomation
