#ifndef THREEPOINTS_EXPECTED_EXPECTED_END_H
#define THREEPOINTS_EXPECTED_EXPECTED_END_H

#include "xautomation/system/exit_status.h"

#include <cstddef>
#include <optional>
#include <string>

namespace threepoints {

// Once its window is closed, the program ends at once with status 0, having
// printed nothing. Empty when it did so: `status` is how it ended (nothing
// while it still runs) and `said` what it printed on stdout and stderr; else
// what differs, with at most `shown` characters of what it printed.
std::string closingDifference(const std::optional<xautomation::ExitStatus> &status,
                              const std::string &said, std::size_t shown = std::string::npos);

} // namespace threepoints

#endif
