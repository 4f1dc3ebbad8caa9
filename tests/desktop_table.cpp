#include "desktop_table.h"

#include "expected/expected_end.h"
#include "xautomation/servers/renderer.h"

#include <X11/X.h>

namespace desktops {

void Each::SetUp()
{
    const auto environment = GetParam().environment;
    switch (environment) {
    case Environment::Xwayland:
        weston_ = std::make_unique<xautomation::WestonWithXwayland>(kBudget);
        display_ = weston_->displayName();
        break;
    case Environment::MutterWayland:
        session_ = std::make_unique<xautomation::MutterWithXwayland>(kBudget);
        break;
    case Environment::KwinWayland:
        session_ = std::make_unique<xautomation::KwinWithXwayland>(kBudget);
        break;
    case Environment::Sway: {
        auto sway = std::make_unique<xautomation::Sway>(kBudget);
        sway_ = sway.get();
        session_ = std::move(sway);
        break;
    }
    default:
        xvfb_ = std::make_unique<xautomation::XvfbServer>();
        display_ = xvfb_->displayName();
        break;
    }
    switch (environment) {
    case Environment::Openbox:
        openbox_ = std::make_unique<xautomation::Openbox>(display_, kBudget);
        break;
    case Environment::MutterX11:
        session_ = std::make_unique<xautomation::MutterOnX11>(display_, kBudget);
        break;
    case Environment::KwinX11:
        session_ = std::make_unique<xautomation::KwinOnX11>(display_, kBudget);
        break;
    case Environment::Xfwm4:
        session_ = std::make_unique<xautomation::Xfwm4>(display_, kBudget);
        break;
    default:
        break;
    }
    if (session_)
        display_ = session_->displayName();
    x_ = std::make_unique<xautomation::XClient>(display_);
    x_->followWindowTree();
    if (environment == Environment::Softpipe) {
        environment_.emplace_back("GALLIUM_DRIVER=softpipe");
        // Else the checks would pass on the default driver without saying so.
        ASSERT_NE(xautomation::rendererOn(display_, environment_).find("softpipe"),
                  std::string::npos);
    }
    program_ = xautomation::startProgram({THREEPOINTS_BINARY, {}, display_, environment_});
    window_ = xautomation::waitForProgramWindow(*x_, *program_, kBudget);
    // A tiling desktop gives the window its size once it has mapped it.
    const auto deadline = xautomation::Clock::now() + xautomation::scaled(kBudget);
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
    if (weston_)
        return weston_->log();
    if (session_)
        return session_->sessionLog();
    if (openbox_)
        return openbox_->log();
    return "";
}

void Each::close()
{
    switch (GetParam().close) {
    case Close::ByTheClient:
        x_->requestClose(window_);
        break;
    case Close::ByTheDesktop:
        x_->requestCloseThroughWindowManager(window_);
        break;
    case Close::BySwaymsg: {
        const auto done = sway_->message(
            std::string("[title=\"") + threepoints::kWindowTitle + "\"] kill", kBudget);
        ASSERT_TRUE(done.status.exitedWith(0)) << done.output << done.error;
        break;
    }
    }
}

void Each::resize(int width, int height)
{
    if (GetParam().environment != Environment::Sway) {
        x_->resize(window_, width, height);
        return;
    }
    // A tiled window takes its size from the layout; floating, from the user,
    // who gives the size of its frame (here none: that of the window).
    const auto done =
        sway_->message(std::string("[title=\"") + threepoints::kWindowTitle +
                           "\"] floating enable, border none, resize set width " +
                           std::to_string(width) + " px height " + std::to_string(height) + " px",
                       kBudget);
    ASSERT_TRUE(done.status.exitedWith(0)) << done.output << done.error;
    const auto deadline = xautomation::Clock::now() + xautomation::scaled(kBudget);
    for (;;) {
        const auto place = x_->geometry(window_);
        ASSERT_TRUE(place) << "the window is gone";
        if (place->width == width && place->height == height)
            return;
        ASSERT_TRUE(x_->waitForNews(deadline, program_->exitNotice()))
            << "sway did not resize the window to " << width << "x" << height << ", it stayed "
            << place->width << "x" << place->height;
    }
}

std::string Each::driversFaultAtClose() const
{
    xautomation::ChildProcess::Options options;
    options.argv = {MESA_CLOSE_DISPLAY};
    options.environment = {"DISPLAY=" + display_, xautomation::kNoShaderCache};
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
    EXPECT_TRUE(carriesItsIdentity(display_, window_, *program_)) << log();
}

TEST_P(Each, ShowsTheExactPictureAfterAResize)
{
    ASSERT_TRUE(showsPicture(*x_, window_, GetParam().width, GetParam().height)) << log();
    resize(1280, 960);
    if (HasFatalFailure())
        return;
    EXPECT_TRUE(showsPicture(*x_, window_, 1280, 960)) << log();
}

TEST_P(Each, EndsTheProgramCleanlyWhenTheWindowIsClosed)
{
    ASSERT_TRUE(showsPicture(*x_, window_, GetParam().width, GetParam().height)) << log();
    close();
    if (HasFatalFailure())
        return;
    const auto status = program_->waitForExit(kBudget);
    const std::string difference = threepoints::closingDifference(
        status, status ? program_->standardOutput() + program_->standardError() : "");
    // Mesa 25's softpipe crashes inside XCloseDisplay, which GLUT calls at the
    // end: skipped there alone, and only when the program ended as that fault
    // ends it and the report's own program is killed here too.
    if (!difference.empty() && GetParam().environment == Environment::Softpipe && status &&
        endedAsTheDriversFaultAtCloseEndsIt(*status)) {
        const std::string fault = driversFaultAtClose();
        if (!fault.empty())
            GTEST_SKIP() << status->describe() << ": " << fault;
    }
    EXPECT_EQ(difference, "") << log();
}

} // namespace desktops
