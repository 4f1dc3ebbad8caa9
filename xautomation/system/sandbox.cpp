#include "sandbox.h"

#include "command_search.h"

#include <algorithm>
#include <cstdlib>
#include <stdexcept>
#include <system_error>

#include <pwd.h>
#include <unistd.h>

namespace xautomation {
namespace {

namespace fs = std::filesystem;

// Whether `inner` is `outer` or lies inside it; both lexically normal.
bool within(const fs::path &inner, const fs::path &outer)
{
    const auto [end, rest] = std::mismatch(outer.begin(), outer.end(), inner.begin(), inner.end());
    return end == outer.end();
}

void addFolder(std::vector<fs::path> &folders, const fs::path &folder)
{
    std::error_code error;
    const auto real = fs::canonical(folder, error);
    if (!error && fs::is_directory(real, error) &&
        std::find(folders.begin(), folders.end(), real) == folders.end())
        folders.push_back(real);
}

} // namespace

SandboxPlaces sandboxPlaces(const std::filesystem::path &program)
{
    SandboxPlaces places;
    places.bubblewrap = requireOnPath("bwrap", kBubblewrapPackage);
    places.prlimit = requireOnPath("prlimit", "util-linux");
    places.nice = requireOnPath("nice", "coreutils");
    for (const char *folder : {"/home", "/root", "/tmp", "/var/tmp", "/run/user"})
        addFolder(places.hidden, folder);
    if (const char *home = std::getenv("HOME"); home != nullptr && home[0] == '/')
        addFolder(places.hidden, home);
    passwd entry{};
    passwd *user = nullptr;
    std::vector<char> strings(16384);
    if (getpwuid_r(getuid(), &entry, strings.data(), strings.size(), &user) == 0 &&
        user != nullptr && user->pw_dir != nullptr)
        addFolder(places.hidden, user->pw_dir);
    std::error_code error;
    places.workingDirectory = fs::current_path(error);
    const auto absolute = fs::absolute(program, error);
    addFolder(places.readable, absolute.parent_path());
    places.program = fs::weakly_canonical(absolute.parent_path(), error) / absolute.filename();
    // A link's target's folder too, where the target reads beside itself.
    addFolder(places.readable, fs::weakly_canonical(absolute, error).parent_path());
    addFolder(places.readable, places.workingDirectory);
    return places;
}

std::vector<std::string> sandboxedCommand(const Sandbox &sandbox, const SandboxPlaces &places,
                                          const std::vector<std::string> &command)
{
    std::vector<std::string> argv{
        places.bubblewrap.string(), "--ro-bind", "/", "/", "--dev", "/dev", "--proc", "/proc"};
    auto add = [&argv](std::initializer_list<std::string> words) {
        argv.insert(argv.end(), words.begin(), words.end());
    };
    // Outer folders first, so that an inner one (a home in /home) is an
    // empty folder too, not missing.
    std::vector<fs::path> hidden = places.hidden;
    std::sort(hidden.begin(), hidden.end());
    hidden.erase(std::unique(hidden.begin(), hidden.end()), hidden.end());
    for (const auto &folder : hidden)
        add({"--tmpfs", folder.string()});
    add({"--size", std::to_string(kSandboxScratchBytes), "--perms", "0700", "--tmpfs",
         kSandboxScratch});
    // Readable again only where it shows nothing hidden: a working directory
    // that is the home, or above it, stays hidden.
    for (const auto &folder : places.readable) {
        const bool showsHidden =
            std::any_of(hidden.begin(), hidden.end(),
                        [&](const fs::path &secret) { return within(secret, folder); });
        const bool isHidden = std::any_of(hidden.begin(), hidden.end(),
                                          [&](const fs::path &top) { return within(folder, top); });
        if (isHidden && !showsHidden)
            add({"--ro-bind", folder.string(), folder.string()});
    }
    if (sandbox.socket)
        add({"--ro-bind", sandbox.socket->string(), sandbox.socket->string()});
    for (const auto &folder : hidden)
        add({"--remount-ro", folder.string()});
    add({"--remount-ro", "/dev"});
    add({"--unshare-net", "--unshare-pid", "--unshare-ipc", "--unshare-uts", "--unshare-cgroup-try",
         "--die-with-parent", "--new-session", "--cap-drop", "ALL"});
    add({"--setenv", "HOME", kSandboxScratch, "--setenv", "TMPDIR", kSandboxScratch});
    if (!places.workingDirectory.empty())
        add({"--chdir", places.workingDirectory.string()});
    // No core file either: a core handler (systemd-coredump's) would write
    // it outside.
    add({"--", places.prlimit.string(), "--data=" + std::to_string(sandbox.memoryBytes), "--core=0",
         "--", places.nice.string(), "-n", std::to_string(sandbox.niceness), "--"});
    argv.insert(argv.end(), command.begin(), command.end());
    return argv;
}

std::optional<std::filesystem::path> xDisplaySocket(const std::string &display)
{
    if (display.size() < 2 || display[0] != ':')
        return std::nullopt;
    const std::string number = display.substr(1, display.find('.') - 1);
    if (number.empty() ||
        !std::all_of(number.begin(), number.end(), [](char c) { return c >= '0' && c <= '9'; }))
        return std::nullopt;
    return fs::path("/tmp/.X11-unix") / ("X" + number);
}

std::string describeBytes(unsigned long long bytes)
{
    constexpr unsigned long long kMiB = 1ULL << 20;
    if (bytes % (kMiB << 10) == 0)
        return std::to_string(bytes / (kMiB << 10)) + " GiB";
    return std::to_string(bytes / kMiB) + " MiB";
}

} // namespace xautomation
