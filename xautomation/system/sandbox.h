#ifndef THREEPOINTS_XAUTOMATION_SYSTEM_SANDBOX_H
#define THREEPOINTS_XAUTOMATION_SYSTEM_SANDBOX_H

#include <filesystem>
#include <optional>
#include <string>
#include <vector>

namespace xautomation {

// A program run without trust, through bubblewrap (bwrap): the whole file
// system read-only; the user's home, /home, /root, /tmp, /var/tmp and
// /run/user hidden under empty read-only folders; an empty scratch folder
// of its own as HOME and TMPDIR, gone with it; the program's own folder and
// the working directory readable again, unless one of them is, or holds, a
// hidden folder; no network but a loopback of its own; a process tree, IPC
// and host name of its own; no capabilities, even as root; at most so much
// memory, and a lower CPU priority.
struct Sandbox {
    // Its data (heap and private memory, RLIMIT_DATA): its address space
    // would not do, since Mesa reserves more of it than it ever uses.
    unsigned long long memoryBytes = 1ULL << 30;
    int niceness = 10;
    // The one socket it may reach in the hidden /tmp (an X server's, say).
    std::optional<std::filesystem::path> socket;
};

// The scratch folder's place and room inside the sandbox.
inline constexpr const char *kSandboxScratch = "/tmp/scratch";
inline constexpr unsigned long long kSandboxScratchBytes = 256ULL << 20;

// The Debian package that brings bwrap.
inline constexpr const char *kBubblewrapPackage = "bubblewrap";

// Where the sandbox's folders are, as this machine has them.
struct SandboxPlaces {
    std::filesystem::path bubblewrap;            // bwrap's full path
    std::filesystem::path prlimit;               // util-linux's, which sets the memory bound
    std::filesystem::path nice;                  // coreutils', which lowers the priority
    std::vector<std::filesystem::path> hidden;   // absolute, existing folders
    std::vector<std::filesystem::path> readable; // the program's folder and the working one
    std::filesystem::path workingDirectory;
    std::filesystem::path program; // its path in the real folder it lies in
};

// This machine's: the commands found on PATH, the user's home from HOME and
// the password database, the program's folder (its real path) and the
// working directory. Throws std::runtime_error, naming the package, when
// bwrap is missing.
SandboxPlaces sandboxPlaces(const std::filesystem::path &program);

// The command that runs `command` (argv[0] the program's path) in the
// sandbox; argv[0] of the result is bwrap's path.
std::vector<std::string> sandboxedCommand(const Sandbox &sandbox, const SandboxPlaces &places,
                                          const std::vector<std::string> &command);

// The socket of a local X display (":1", ":1.0") in /tmp/.X11-unix; none for
// another kind of name.
std::optional<std::filesystem::path> xDisplaySocket(const std::string &display);

// "1 GiB", "512 MiB".
std::string describeBytes(unsigned long long bytes);

} // namespace xautomation

#endif
