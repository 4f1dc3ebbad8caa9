// The X-automation library's paint watching: what it takes for a window's
// picture is the frame on which its painting settled, however late or often
// it came; and it notices two faults on the way: a window that never
// settles, and one that paints when nothing asked it to. Judged as a person
// looking at it would (as the snapshot tool judges), a window that paints the
// same frame without a pause has settled too, and one whose picture never
// stays the same has not. Each row runs a
// stand-in that paints the exact picture in a rhythm of its own.
#include "cases.h"
#include "program_fixture.h"

namespace {

struct Rhythm : cases::Row {
    const char *argument;     // the stand-in's rhythm
    const char *firstPicture; // "" when it settles on the exact picture, else the failure
    bool stillOnceSettled;    // no paint over a quiet spell once settled
    xautomation::Settle settle = xautomation::Settle::WhenPaintsPause;
};

class PaintingRhythm : public ::testing::TestWithParam<Rhythm> {};

TEST_P(PaintingRhythm, IsJudgedOnTheSettledFrame)
{
    const Rhythm &row = GetParam();
    xautomation::XvfbServer server;
    xautomation::XClient x(server.displayName());
    const auto painter =
        xautomation::startProgram({PAINTER, {row.argument}, server.displayName(), {}});
    xautomation::FirstPicture first;
    try {
        first = xautomation::waitForFirstPicture(x, *painter, kBudget, row.settle);
    } catch (const std::exception &error) {
        ASSERT_STREQ(error.what(), row.firstPicture);
        return;
    }
    ASSERT_STREQ(row.firstPicture, "") << "it settled";
    EXPECT_TRUE(isPicture(first.picture, 640, 480));
    EXPECT_EQ(static_cast<bool>(staysStill(x, first.window)), row.stillOnceSettled);
    // A resize asks for a new picture: the one painted after it is judged.
    x.resize(first.window, 320, 240);
    EXPECT_TRUE(
        isPicture(xautomation::waitForSettledPicture(x, first.window, kBudget, nullptr, row.settle),
                  320, 240));
}

INSTANTIATE_TEST_SUITE_P(
    StandIns, PaintingRhythm,
    ::testing::Values(
        Rhythm{{"AsAsked"}, "", "", true}, Rhythm{{"LateAndTwice"}, "late", "", true},
        Rhythm{{"EveryFewFrames"}, "every", "", false},
        Rhythm{{"WheneverIdle"},
               "idle",
               "the window kept changing: it was never still for 250 ms",
               false},
        // Painted again and again, but always the same: it has
        // settled, and it is not still.
        Rhythm{{"WheneverIdleLookedAt"}, "idle", "", false, xautomation::Settle::WhenPictureStays},
        Rhythm{{"OtherFramesWheneverIdleLookedAt"},
               "flicker",
               "the window kept changing: its picture was never the same for 250 ms",
               false,
               xautomation::Settle::WhenPictureStays}),
    cases::RowName());

} // namespace
