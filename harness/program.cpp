#include "program.h"

#include "expected_picture.h"

#include <stdexcept>

#if defined(THREEPOINTS_SANITIZE)
#include "sanitizer_settings.h"
#endif

namespace harness {

std::string placementDifference(int outerX, int outerY, int width, int height)
{
    if (outerX == kWindowX && outerY == kWindowY && width == kWindowWidth &&
        height == kWindowHeight)
        return {};
    return "the window is " + std::to_string(width) + "x" + std::to_string(height) + " at (" +
           std::to_string(outerX) + ", " + std::to_string(outerY) + "), expected " +
           std::to_string(kWindowWidth) + "x" + std::to_string(kWindowHeight) + " at (" +
           std::to_string(kWindowX) + ", " + std::to_string(kWindowY) + ")";
}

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

FirstPicture waitForFirstPicture(XClient &x, ChildProcess &program, milliseconds budget)
{
    std::optional<WindowId> found;
    pollUntil(
        [&] {
            found = x.findViewableWindow(kWindowTitle);
            return found || !program.running();
        },
        budget, milliseconds(10));
    if (!found) {
        if (const auto status = program.waitForExit(milliseconds(0))) {
            const std::string error = program.standardError();
            const std::string said = error.substr(0, error.find('\n'));
            throw std::runtime_error("the program " + status->describe() +
                                     " before it showed a window" +
                                     (said.empty() ? "" : ": " + said));
        }
        throw std::runtime_error("no window appeared within " +
                                 std::to_string(budget.count() / 1000) + " s");
    }
    return {*found, x.waitForPicture(*found, expectedPicture(kWindowWidth, kWindowHeight), budget)};
}

} // namespace harness
