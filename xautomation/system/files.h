#ifndef THREEPOINTS_XAUTOMATION_SYSTEM_FILES_H
#define THREEPOINTS_XAUTOMATION_SYSTEM_FILES_H

#include <filesystem>
#include <string>

namespace xautomation {

// A file's whole content, as bytes; empty when it cannot be read.
std::string readFile(const std::filesystem::path &path);

// A fresh, private directory under the system's temporary directory.
std::filesystem::path makeTemporaryDirectory(const std::string &prefix);

} // namespace xautomation

#endif
