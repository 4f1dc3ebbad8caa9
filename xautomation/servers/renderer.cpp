#include "renderer.h"

#include "xautomation/system/child_process.h"

#include <stdexcept>

namespace xautomation {

std::string rendererOn(const std::string &display, const std::vector<std::string> &environment)
{
    ChildProcess::Options options;
    options.argv = {RENDERER_PROBE};
    options.environment = {"DISPLAY=" + display, kNoShaderCache};
    options.environment.insert(options.environment.end(), environment.begin(), environment.end());
    const auto result = runToEnd(options, milliseconds(15000));
    if (!result.status.exitedWith(0))
        throw std::runtime_error("no OpenGL renderer on " + display + ": " + result.error);
    return result.output.substr(0, result.output.find('\n'));
}

} // namespace xautomation
