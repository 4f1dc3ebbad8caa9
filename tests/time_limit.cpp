// CTest stops each test program after its timeout (THREEPOINTS_TEST_TIMEOUT
// seconds, times the time scale): its waits end before that, so that a wait
// that fails says which event did not come. CTest runs one test per process;
// a program run by hand runs many, and each of them gets the whole time anew.
#include "xautomation/system/deadline.h"

#include <gtest/gtest.h>

#include <chrono>

namespace {

constexpr std::chrono::seconds kTestTimeout(THREEPOINTS_TEST_TIMEOUT);

// The first test's time runs from the start of the process, as CTest's does;
// every later test's from its own start.
class TimeLimitForEachTest : public ::testing::EmptyTestEventListener {
  public:
    void OnTestStart(const ::testing::TestInfo & /*test*/) override
    {
        if (started_)
            xautomation::limitTime(kTestTimeout);
        started_ = true;
    }

  private:
    bool started_ = false;
};

// Set before main, when this file's statics are made; neither throws
// anything, so nothing can escape uncaught.
// NOLINTNEXTLINE(cert-err58-cpp)
const bool kLimited = [] {
    xautomation::limitTime(kTestTimeout);
    // GoogleTest takes the listener over and deletes it at the end.
    // NOLINTNEXTLINE(cppcoreguidelines-owning-memory)
    ::testing::UnitTest::GetInstance()->listeners().Append(new TimeLimitForEachTest);
    return true;
}();

} // namespace
