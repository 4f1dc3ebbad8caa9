#ifndef THREEPOINTS_XAUTOMATION_SYSTEM_COMMAND_SEARCH_H
#define THREEPOINTS_XAUTOMATION_SYSTEM_COMMAND_SEARCH_H

#include <filesystem>
#include <string>

namespace xautomation {

// The full path of `name` found on PATH, or an empty path.
std::filesystem::path findOnPath(const std::string &name);
// The same, for a tool that must be there: throws std::runtime_error, naming
// the Debian package that has it, when it is not.
std::filesystem::path requireOnPath(const std::string &name, const std::string &package);

} // namespace xautomation

#endif
