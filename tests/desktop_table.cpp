#include "desktop_table.h"

#include "expected/expected_end.h"
#include "xautomation/servers/renderer.h"

#include <X11/X.h>

namespace desktops {

void Each::SetUp()
{
    desktop_ = xautomation::startDesktop(GetParam().desktop, kBudget);
    const std::string &display = desktop_->displayName();
    x_ = std::make_unique<xautomation::XClient>(display);
    x_->followWindowTree();
    if (GetParam().driver != nullptr) {
        environment_.push_back(std::string("GALLIUM_DRIVER=") + GetParam().driver);
        // Else the checks would pass on the default driver without saying so.
        ASSERT_NE(xautomation::rendererOn(display, environment_).find(GetParam().driver),
                  std::string::npos);
    }
    program_ = xautomation::startProgram({THREEPOINTS_BINARY, {}, display, environment_});
    window_ = xautomation::waitForProgramWindow(*x_, *program_, kBudget);
    // A tiling desktop gives the window its size once it has mapped it.
    const auto deadline = xautomation::Deadline::after(kBudget);
    for (;;) {
        const auto place = x_->geometry(window_);
        ASSERT_TRUE(place) << "the window is gone";
        if (place->width == GetParam().width && place->height == GetParam().height)
            break;
        ASSERT_TRUE(x_->waitForNews(deadline, program_->exitNotice()))
            << "the window was not given its size, " << GetParam().width << "x" << GetParam().height
            << ", but stayed " << place->width << "x" << place->height << ":\n"
            << log();
        ASSERT_TRUE(program_->running()) << program_->standardError();
    }
}

std::string Each::log() const
{
    return desktop_->log();
}

std::string Each::driversFaultAtClose() const
{
    xautomation::ChildProcess::Options options;
    options.argv = {MESA_CLOSE_DISPLAY};
    options.environment = {"DISPLAY=" + desktop_->displayName(), xautomation::kNoShaderCache};
    options.environment.insert(options.environment.end(), environment_.begin(), environment_.end());
    const auto shown = xautomation::runToEnd(options, kBudget);
    if (shown.status.signal == 0)
        return "";
    return "Mesa's fault, docs/upstream/mesa-software-drivers-at-close.md: its program "
           "without GLUT, " +
           std::string(MESA_CLOSE_DISPLAY) + ", " + shown.status.describe() + " here";
}

bool Each::endedAsTheDriversFaultAtCloseEndsIt(const xautomation::ExitStatus &status) const
{
    if (!program_->standardOutput().empty())
        return false;
    const std::string said = program_->standardError();
#if defined(THREEPOINTS_SANITIZE)
    return status.exitedWith(1) && said.find("ERROR: AddressSanitizer: ") != std::string::npos &&
           said.find(" in XCloseDisplay ") != std::string::npos;
#else
    return status.signal != 0 && said.empty();
#endif
}

TEST_P(Each, ShowsTheWindowWithTheExactPicture)
{
    const auto place = x_->geometry(window_);
    ASSERT_TRUE(place);
    EXPECT_EQ(place->width, GetParam().width);
    EXPECT_EQ(place->height, GetParam().height);
    EXPECT_TRUE(showsPicture(*x_, window_, GetParam().width, GetParam().height)) << log();
}

TEST_P(Placing, LandsWhereTheDesktopPutsIt)
{
    // The outer corner: the window's own, less the frame that the desktop
    // says it put around it (_NET_FRAME_EXTENTS: left, right, top, bottom),
    // which is what a user sees; some frames have invisible borders beyond.
    // Judged once the picture has settled: KWin maps the frame first and
    // moves it into place after.
    ASSERT_TRUE(showsPicture(*x_, window_, GetParam().width, GetParam().height)) << log();
    const auto place = x_->geometry(window_);
    ASSERT_TRUE(place);
    int left = 0, top = 0;
    if (const auto extents = x_->property(window_, "_NET_FRAME_EXTENTS", "CARDINAL");
        extents && extents->format == 32 && extents->items.size() == 4) {
        left = static_cast<int>(extents->items[0]);
        top = static_cast<int>(extents->items[2]);
    }
    EXPECT_EQ(place->x - left, GetParam().outerX)
        << "the window at " << place->x << ", frame " << left << " to its left";
    EXPECT_EQ(place->y - top, GetParam().outerY)
        << "the window at " << place->y << ", frame " << top << " above it";
}

TEST_P(Each, CarriesWhatDesktopsKnowTheProgramBy)
{
    EXPECT_TRUE(carriesItsIdentity(desktop_->displayName(), window_, *program_)) << log();
}

TEST_P(Each, ShowsTheExactPictureAfterAResize)
{
    ASSERT_TRUE(showsPicture(*x_, window_, GetParam().width, GetParam().height)) << log();
    desktop_->resize(*x_, window_, 1280, 960, kBudget);
    EXPECT_TRUE(showsPicture(*x_, window_, 1280, 960)) << log();
}

TEST_P(Each, EndsTheProgramCleanlyWhenTheWindowIsClosed)
{
    ASSERT_TRUE(showsPicture(*x_, window_, GetParam().width, GetParam().height)) << log();
    desktop_->close(*x_, window_, kBudget);
    const auto status = program_->waitForExit(kBudget);
    const std::string difference = threepoints::closingDifference(
        status, status ? program_->standardOutput() + program_->standardError() : "");
    // Mesa 25's softpipe crashes inside XCloseDisplay, which GLUT calls at the
    // end: skipped there alone, and only when the program ended as that fault
    // ends it and the report's own program is killed here too.
    if (!difference.empty() && GetParam().driver != nullptr &&
        std::string(GetParam().driver) == "softpipe" && status &&
        endedAsTheDriversFaultAtCloseEndsIt(*status)) {
        const std::string fault = driversFaultAtClose();
        if (!fault.empty())
            GTEST_SKIP() << status->describe() << ": " << fault;
    }
    EXPECT_EQ(difference, "") << log();
}

} // namespace desktops
