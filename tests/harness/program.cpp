#include "program.h"

namespace harness {

std::unique_ptr<ChildProcess> startProgram(const ProgramLaunch &launch)
{
    ChildProcess::Options options;
    options.argv.push_back(launch.binary.string());
    options.argv.insert(options.argv.end(), launch.arguments.begin(), launch.arguments.end());
    if (launch.display)
        options.environment.push_back("DISPLAY=" + *launch.display);
    options.environment.emplace_back("MESA_SHADER_CACHE_DISABLE=true");
    options.environment.insert(options.environment.end(), launch.extraEnvironment.begin(),
                               launch.extraEnvironment.end());
    return std::make_unique<ChildProcess>(options);
}

} // namespace harness
