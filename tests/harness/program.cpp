#include "program.h"

#if defined(THREEPOINTS_SANITIZE)
#include "sanitizer_settings.h"
#endif

namespace harness {

std::vector<std::string> sanitizerEnvironment()
{
#if defined(THREEPOINTS_SANITIZE)
    // A sanitized program reports as the sanitized tests do.
    return {std::string("ASAN_OPTIONS=") + kAsanOptions,
            std::string("LSAN_OPTIONS=") + kLsanOptions,
            std::string("UBSAN_OPTIONS=") + kUbsanOptions,
            std::string("LD_PRELOAD=") + kKeepLibrariesLoaded};
#else
    return {};
#endif
}

std::unique_ptr<ChildProcess> startProgram(const ProgramLaunch &launch)
{
    ChildProcess::Options options;
    options.argv.push_back(launch.binary.string());
    options.argv.insert(options.argv.end(), launch.arguments.begin(), launch.arguments.end());
    if (launch.display)
        options.environment.push_back("DISPLAY=" + *launch.display);
    options.environment.emplace_back("MESA_SHADER_CACHE_DISABLE=true");
    const auto sanitizer = sanitizerEnvironment();
    options.environment.insert(options.environment.end(), sanitizer.begin(), sanitizer.end());
    options.environment.insert(options.environment.end(), launch.extraEnvironment.begin(),
                               launch.extraEnvironment.end());
    return std::make_unique<ChildProcess>(options);
}

} // namespace harness
