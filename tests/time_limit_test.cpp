// A test program run by hand, not by CTest, runs all its tests in one
// process: each test's waits get the whole time limit, however long the
// tests before it took. The first test spends all of its time at once; the
// second must have all of its own. CTest runs this program whole.
#include "xautomation/system/deadline.h"

#include <gtest/gtest.h>

#include <cmath>

namespace {

using xautomation::milliseconds;

TEST(TimeLimitInOneProcess, FirstTestSpendsAllOfItsTime)
{
    xautomation::limitTime(milliseconds(1));
    EXPECT_EQ(xautomation::scaled(milliseconds(1000)).count(), 0);
    EXPECT_TRUE(xautomation::Deadline::after(milliseconds(1000)).passed());
    // What ends the processes it started still has its whole time.
    EXPECT_EQ(xautomation::Deadline::forCleanup(milliseconds(1000)).allowed().count(),
              static_cast<long>(std::ceil(1000 * xautomation::timeScale())));
}

TEST(TimeLimitInOneProcess, NextTestHasAllOfItsOwn)
{
    const auto budget = milliseconds(1000);
    EXPECT_EQ(xautomation::scaled(budget).count(),
              static_cast<long>(std::ceil(1000 * xautomation::timeScale())));
}

} // namespace
