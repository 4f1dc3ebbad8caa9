// A run from start to end as a user lives it: silence from start to close,
// through a resize and an uncovering, and status 0 when the window is closed;
// and a prompt end with Xlib's message, no crash, when the X server dies.
#include "cases.h"
#include "program_fixture.h"

#include <algorithm>
#include <chrono>
#include <csignal>

namespace {

class Lifecycle : public ProgramTest {};

TEST_F(Lifecycle, IsSilentFromStartToCloseAndEndsWithStatusZero)
{
    start();
    ASSERT_TRUE(showsPicture(640, 480));
    x_.resize(window_, 1280, 960);
    ASSERT_TRUE(showsPicture(1280, 960));
    const auto cover = x_.createCover(0, 0, 1600, 1200, xautomation::Rgb{0, 0, 255});
    x_.destroy(cover);
    ASSERT_TRUE(showsPicture(1280, 960));
    ASSERT_TRUE(program_->running());

    ASSERT_TRUE(closesCleanly(x_, window_, *program_));
    EXPECT_EQ(x_.findWindows(threepoints::kWindowTitle), std::vector<xautomation::WindowId>{});
}

struct ServerDeath : cases::Row {
    int signal;
};

class WhenTheXServerDies : public ::testing::TestWithParam<ServerDeath> {};

TEST_P(WhenTheXServerDies, EndsAtOnceWithXlibsMessage)
{
    xautomation::XvfbServer server;
    const auto program =
        xautomation::startProgram({THREEPOINTS_BINARY, {}, server.displayName(), {}});
    {
        xautomation::XClient x(server.displayName()); // gone before the server goes
        ASSERT_TRUE(
            isPicture(xautomation::waitForFirstPicture(x, *program, kBudget).picture, 640, 480));
    }
    // Ending takes far less than starting did (tens of milliseconds here,
    // against a few hundred to the first picture), so the deadline follows
    // this machine's pace: a slow or sanitized run gets the time it needs, a
    // hang does not.
    const auto startUp = std::chrono::duration_cast<xautomation::milliseconds>(
        xautomation::Clock::now() - program->startedAt());
    const auto deadline = std::max(xautomation::milliseconds(3000), 10 * startUp);

    server.process().stop(GetParam().signal);
    const auto status = program->waitForExit(deadline);
    ASSERT_TRUE(status) << "the program still runs " << deadline.count()
                        << " ms after its X server died, having started in " << startUp.count()
                        << " ms";
    EXPECT_EQ(status->signal, 0) << status->describe(); // no crash, no core dump
    EXPECT_NE(status->code, 0);
    EXPECT_NE(program->standardError().find("X connection to " + server.displayName() + " broken"),
              std::string::npos)
        << program->standardError();
}

INSTANTIATE_TEST_SUITE_P(Lifecycle, WhenTheXServerDies,
                         ::testing::Values(ServerDeath{{"Killed"}, SIGKILL},
                                           ServerDeath{{"Terminated"}, SIGTERM}),
                         cases::RowName());

} // namespace
