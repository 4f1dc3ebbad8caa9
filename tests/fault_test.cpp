// The program when things go wrong around it.
#include "cases.h"
#include "program_fixture.h"
#include "xautomation/proc.h"

#include <algorithm>
#include <chrono>
#include <csignal>
#include <random>

namespace {

struct ServerDeath : cases::Row {
    int signal;
};

class WhenTheServerDies : public ::testing::TestWithParam<ServerDeath> {};

TEST_P(WhenTheServerDies, TheProgramEndsAtOnceWithXlibsMessage)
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

INSTANTIATE_TEST_SUITE_P(Deaths, WhenTheServerDies,
                         ::testing::Values(ServerDeath{{"Killed"}, SIGKILL},
                                           ServerDeath{{"Terminated"}, SIGTERM}),
                         cases::RowName());

TEST_F(ProgramTest, StormOfResizesEndsInTheExactPictureWithoutGrowing)
{
    start();
    ASSERT_TRUE(showsPicture(640, 480));
    // The largest size first, so that what the driver keeps for it is already
    // counted before the storm.
    constexpr int kLargestWidth = 1900, kLargestHeight = 1380;
    x_.resize(window_, kLargestWidth, kLargestHeight);
    ASSERT_TRUE(showsPicture(kLargestWidth, kLargestHeight));
    const long long before = xautomation::readCounters(program_->pid()).residentKiB;
    ASSERT_GT(before, 0);

    // A fixed seed, so that a failure can be replayed.
    std::mt19937 random(20261222); // NOLINT(cert-msc32-c,cert-msc51-cpp)
    std::uniform_int_distribution<int> width(1, kLargestWidth), height(1, kLargestHeight),
        tiny(1, 4);
    for (int i = 0; i < 500; ++i) {
        const bool small = i % 10 == 0;
        x_.resize(window_, small ? tiny(random) : width(random),
                  small ? tiny(random) : height(random));
    }
    x_.resize(window_, 777, 555);
    ASSERT_TRUE(showsPicture(777, 555));

    const long long after = xautomation::readCounters(program_->pid()).residentKiB;
    // One more window-sized buffer at the largest size is 10 MiB; a leak per
    // resize would be hundreds of times that.
    EXPECT_LT(after - before, 16 * 1024) << before << " KiB before, " << after << " KiB after";

    // Closing makes the program exit, which is where a sanitizer build looks
    // for leaks, small ones included.
    EXPECT_TRUE(closesCleanly(x_, window_, *program_));
}

} // namespace
