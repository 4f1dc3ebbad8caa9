#include "command_search.h"

#include <cstdlib>
#include <sstream>
#include <stdexcept>

#include <unistd.h>

namespace xautomation {

std::filesystem::path findOnPath(const std::string &name)
{
    const char *path = std::getenv("PATH");
    std::istringstream dirs(path != nullptr ? path : "/usr/local/bin:/usr/bin:/bin");
    for (std::string dir; std::getline(dirs, dir, ':');) {
        auto candidate = std::filesystem::path(dir.empty() ? "." : dir) / name;
        if (access(candidate.c_str(), X_OK) == 0)
            return candidate;
    }
    return {};
}

std::filesystem::path requireOnPath(const std::string &name, const std::string &package)
{
    auto path = findOnPath(name);
    if (path.empty())
        throw std::runtime_error(name + " not found on PATH (Debian package " + package +
                                 "; scripts/setup installs it)");
    return path;
}

} // namespace xautomation
