#include "program_fixture.h"
#include "expected/expected_end.h"
#include "xautomation/pictures/png_file.h"

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <stdexcept>
#include <string>

std::unique_ptr<xautomation::ChildProcess>
ProgramTest::launch(const std::vector<std::string> &arguments,
                    const std::optional<std::string> &display)
{
    return xautomation::startProgram({THREEPOINTS_BINARY, arguments, display, {}});
}

void ProgramTest::start(const std::vector<std::string> &arguments)
{
    program_ = launch(arguments, server_.displayName());
    const auto first = xautomation::waitForFirstPicture(x_, *program_, kBudget);
    window_ = first.window;
    firstPicture_ = first.picture;
}

::testing::AssertionResult ProgramTest::showsPicture(int width, int height)
{
    return ::showsPicture(x_, window_, width, height);
}

::testing::AssertionResult ProgramTest::staysStill()
{
    return ::staysStill(x_, window_);
}

::testing::AssertionResult showsPicture(xautomation::XClient &x, xautomation::WindowId window,
                                        int width, int height)
{
    xautomation::Image shown;
    try {
        shown = xautomation::waitForSettledPicture(x, window, kBudget);
    } catch (const std::exception &error) {
        return ::testing::AssertionFailure()
               << "at " << width << "x" << height << ": " << error.what();
    }
    return isPicture(shown, width, height);
}

::testing::AssertionResult isPicture(const xautomation::Image &shown, int width, int height)
{
    const std::string difference = threepoints::pictureDifference(shown, width, height);
    if (difference.empty())
        return ::testing::AssertionSuccess();

    auto failure = ::testing::AssertionFailure()
                   << "at " << width << "x" << height << ": " << difference;
    const auto *test = ::testing::UnitTest::GetInstance()->current_test_info();
    std::string name = std::string(test->test_suite_name()) + "." + test->name() + ".png";
    std::replace(name.begin(), name.end(), '/', '_');
    try {
        xautomation::writePng(shown, name);
        failure << "\nthe window showed what is saved in " << name;
    } catch (const std::exception &error) {
        failure << "\n" << error.what();
    }
    return failure;
}

::testing::AssertionResult staysStill(xautomation::XClient &x, xautomation::WindowId window)
{
    const auto spell = xautomation::Deadline::after(kStillSpell);
    const long paints = x.paints().countPaints(window, spell);
    if (paints == 0)
        return ::testing::AssertionSuccess();
    return ::testing::AssertionFailure()
           << "the window was painted " << paints << " time(s) in " << spell.allowed().count()
           << " ms in which nothing asked it to";
}

::testing::AssertionResult closesCleanly(xautomation::XClient &x, xautomation::WindowId window,
                                         xautomation::ChildProcess &program)
{
    x.requestClose(window);
    const auto status = program.waitForExit(kBudget);
    const std::string difference = threepoints::closingDifference(
        status, status ? program.standardOutput() + program.standardError() : "");
    if (!difference.empty())
        return ::testing::AssertionFailure() << difference;
    return ::testing::AssertionSuccess();
}

::testing::AssertionResult carriesItsIdentity(const std::string &display,
                                              xautomation::WindowId window,
                                              const xautomation::ChildProcess &program)
{
    const auto identity = xautomation::identityOf(display, window);
    auto failure = ::testing::AssertionFailure();
    bool failed = false;
    auto expect = [&](bool holds, const std::string &what) {
        if (!holds) {
            failure << (failed ? "; " : "") << what;
            failed = true;
        }
    };
    expect(identity.instance == "threepoints" && identity.windowClass == "threepoints",
           "WM_CLASS is \"" + identity.instance.value_or("(none)") + "\", \"" +
               identity.windowClass.value_or("(none)") + "\"");
    const auto processes = xautomation::processesOf(program);
    expect(identity.processId && std::find(processes.begin(), processes.end(),
                                           *identity.processId) != processes.end(),
           "_NET_WM_PID is " +
               (identity.processId ? std::to_string(*identity.processId) : "missing") +
               ", not the program's");
    expect(identity.name == "my first attemp",
           "_NET_WM_NAME is \"" + identity.name.value_or("(none)") + "\"");

    // The small icons that title bars and task bars show, each the committed
    // file of its size; desktops take the larger ones from the icon theme.
    if (!identity.icons) {
        expect(false, "no _NET_WM_ICON");
    } else {
        std::string sizes;
        for (const auto &icon : *identity.icons)
            sizes += (sizes.empty() ? "" : ", ") + std::to_string(icon.width()) + "x" +
                     std::to_string(icon.height());
        expect(sizes == "16x16, 32x32, 48x48",
               "_NET_WM_ICON holds icons of " + sizes + " pixels, not 16x16, 32x32, 48x48");
        for (const auto &icon : *identity.icons) {
            const std::string name = "threepoints-" + std::to_string(icon.width()) + ".png";
            const auto file = sourceDir() / "packaging" / "icons" / name;
            expect(std::filesystem::exists(file) && icon == xautomation::readPng(file),
                   "_NET_WM_ICON's " + std::to_string(icon.width()) + "x" +
                       std::to_string(icon.height()) + " icon differs from " + name);
        }
        expect(identity.iconsOpaque, "_NET_WM_ICON is not opaque throughout");
    }
    return failed ? failure : ::testing::AssertionSuccess();
}

std::vector<std::string> shellEnvironment(const std::optional<std::string> &display)
{
    std::vector<std::string> environment = xautomation::sanitizerEnvironment();
    environment.push_back("THREEPOINTS_BUILD_DIR=" + buildDir().string());
    environment.emplace_back("THREEPOINTS_NO_SETUP=1");
    for (const char *name : {"PATH", "HOME", "CI"})
        if (const char *value = std::getenv(name))
            environment.push_back(std::string(name) + "=" + value);
    if (display)
        environment.push_back("DISPLAY=" + *display);
    return environment;
}

std::string unservedDisplay()
{
    for (int number = 1000;; ++number) {
        const auto socket = "/tmp/.X11-unix/X" + std::to_string(number);
        const auto lock = "/tmp/.X" + std::to_string(number) + "-lock";
        if (!std::filesystem::exists(socket) && !std::filesystem::exists(lock))
            return ":" + std::to_string(number);
    }
}
