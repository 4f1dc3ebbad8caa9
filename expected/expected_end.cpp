#include "expected_end.h"

namespace threepoints {

std::string closingDifference(const std::optional<xautomation::ExitStatus> &status,
                              const std::string &said, std::size_t shown)
{
    if (!status)
        return "still running after its window was closed";
    if (status->exitedWith(0) && said.empty())
        return {};
    return status->describe() + ", having printed \"" + said.substr(0, shown) + "\"";
}

} // namespace threepoints
