// CTest stops each test program after its timeout (THREEPOINTS_TEST_TIMEOUT
// seconds, times the time scale): its waits end before that, so that a wait
// that fails says which event did not come.
#include "xautomation/system/deadline.h"

#include <chrono>

namespace {

// Set before main, when this file's statics are made; limitTime throws
// nothing, so nothing can escape uncaught.
// NOLINTNEXTLINE(cert-err58-cpp)
const bool kLimited = [] {
    xautomation::limitTime(std::chrono::seconds(THREEPOINTS_TEST_TIMEOUT));
    return true;
}();

} // namespace
