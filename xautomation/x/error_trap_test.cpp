// The error trap on a private Xvfb: it catches the errors of its own
// requests, nests, hands another display's errors on to the handler it
// replaced, and puts that handler back when it goes, so that an error outside
// any trap is not lost.
// GoogleTest first: Xlib's macros (None, Bool...) clash with its names.
#include <gtest/gtest.h>

#include "xautomation/servers/xvfb_server.h"
#include "xautomation/x/connection.h"
#include "xautomation/x/xlib.h"

#include <cstdlib>
#include <memory>
#include <string>
#include <vector>

namespace {

using xautomation::ErrorTrap;

// The errors that reached the handler the test installs itself, outside any
// trap: the display each came on.
std::vector<Display *> &errorsOutside()
{
    static std::vector<Display *> errors;
    return errors;
}

int recordOutside(Display *display, XErrorEvent * /*event*/)
{
    errorsOutside().push_back(display);
    return 0;
}

class ErrorTrapTest : public ::testing::Test {
  protected:
    void SetUp() override
    {
        one_ = XOpenDisplay(xautomation::sharedXvfbServer().displayName().c_str());
        other_ = XOpenDisplay(xautomation::sharedXvfbServer().displayName().c_str());
        ASSERT_NE(one_, nullptr);
        ASSERT_NE(other_, nullptr);
        errorsOutside().clear();
        XSetErrorHandler(recordOutside);
    }
    void TearDown() override
    {
        XSetErrorHandler(nullptr); // Xlib's own again
        XCloseDisplay(one_);
        XCloseDisplay(other_);
    }

    // Sends a request that the server refuses (BadWindow), without waiting
    // for the refusal.
    static void refusedRequest(Display *display)
    {
        const Window gone =
            XCreateSimpleWindow(display, DefaultRootWindow(display), 0, 0, 1, 1, 0, 0, 0);
        XDestroyWindow(display, gone);
        XMapWindow(display, gone);
    }

    Display *one_ = nullptr;
    Display *other_ = nullptr;
};

TEST_F(ErrorTrapTest, CatchesTheErrorsOfItsRequestsAndNoneBefore)
{
    refusedRequest(one_);
    {
        ErrorTrap trap(one_);
        EXPECT_FALSE(trap.caughtAny()) << "the error of a request made before it";
        refusedRequest(one_);
        EXPECT_TRUE(trap.caughtAny());
    }
    EXPECT_EQ(errorsOutside(), std::vector<Display *>{one_});
}

TEST_F(ErrorTrapTest, PutsBackTheHandlerItReplaced)
{
    {
        ErrorTrap trap(one_);
        refusedRequest(one_);
        EXPECT_TRUE(trap.caughtAny());
    }
    EXPECT_TRUE(errorsOutside().empty());
    // Outside any trap, an error goes to the handler that was there before.
    refusedRequest(one_);
    XSync(one_, False);
    EXPECT_EQ(errorsOutside(), std::vector<Display *>{one_});
    EXPECT_EQ(XSetErrorHandler(recordOutside), &recordOutside);
}

TEST_F(ErrorTrapTest, KeepsTheErrorsOfItsRequestsWhenNotAskedAboutThem)
{
    {
        ErrorTrap trap(one_);
        refusedRequest(one_); // never asked about: still the trap's, not the next handler's
    }
    XSync(one_, False);
    EXPECT_TRUE(errorsOutside().empty());
}

TEST_F(ErrorTrapTest, NestsOnOneDisplay)
{
    ErrorTrap outer(one_);
    {
        ErrorTrap inner(one_);
        refusedRequest(one_);
        EXPECT_TRUE(inner.caughtAny());
    }
    EXPECT_FALSE(outer.caughtAny()) << "the inner trap's error";
    refusedRequest(one_);
    EXPECT_TRUE(outer.caughtAny());
    EXPECT_TRUE(errorsOutside().empty());
}

// An error on one display, while traps are set on the other or on both: it
// reaches the trap on its own display, or else the handler that the traps
// replaced, and no other trap.
struct ErrorElsewhere {
    const char *name;
    bool outerOnTheErrorsDisplay; // else the outer trap is on the other display
    bool outerCatches;            // else the handler outside the traps gets it
};

class ErrorOnAnotherDisplay : public ErrorTrapTest,
                              public ::testing::WithParamInterface<ErrorElsewhere> {};

TEST_P(ErrorOnAnotherDisplay, ReachesOnlyTheTrapOnItsDisplayOrTheHandlerReplaced)
{
    const ErrorElsewhere &row = GetParam();
    ErrorTrap outer(row.outerOnTheErrorsDisplay ? one_ : other_);
    ErrorTrap inner(other_);
    refusedRequest(one_);
    XSync(one_, False);
    EXPECT_FALSE(inner.caughtAny());
    EXPECT_EQ(outer.caughtAny(), row.outerCatches);
    EXPECT_EQ(errorsOutside(),
              row.outerCatches ? std::vector<Display *>{} : std::vector<Display *>{one_});
}

INSTANTIATE_TEST_SUITE_P(Displays, ErrorOnAnotherDisplay,
                         ::testing::Values(ErrorElsewhere{"TheTrapOnItsDisplay", true, true},
                                           ErrorElsewhere{"TheHandlerItReplaced", false, false}),
                         [](const ::testing::TestParamInfo<ErrorElsewhere> &info) {
                             return std::string(info.param.name);
                         });

TEST_F(ErrorTrapTest, ConnectionsRequestsWithoutErrorsSayWhetherOneWasRefused)
{
    xautomation::XConnection x(xautomation::sharedXvfbServer().displayName());
    EXPECT_TRUE(x.withoutErrors([&] { XMapWindow(x.display(), x.root()); }));
    EXPECT_FALSE(x.withoutErrors([&] { refusedRequest(x.display()); }));
    EXPECT_FALSE(x.withoutErrors([&] {
        EXPECT_TRUE(x.withoutErrors([] {}));
        refusedRequest(x.display());
    }));
    refusedRequest(x.display());
    x.sync();
    EXPECT_EQ(errorsOutside(), std::vector<Display *>{x.display()});
}

using ErrorTrapDeathTest = ErrorTrapTest;

// As a tool sees it: after a trap, Xlib's own handler ends the process at an
// error outside any trap, with its message and status 1, where a handler left
// installed would let the tool go on and end with 0.
TEST_F(ErrorTrapDeathTest, LeavesXlibsOwnHandlerToEndTheProcessAtAnErrorOutsideIt)
{
    XSetErrorHandler(nullptr);
    EXPECT_EXIT(
        {
            Display *display = XOpenDisplay(xautomation::sharedXvfbServer().displayName().c_str());
            {
                ErrorTrap trap(display);
                refusedRequest(display);
                if (!trap.caughtAny())
                    std::_Exit(3);
            }
            refusedRequest(display);
            XSync(display, False);
            std::_Exit(0);
        },
        ::testing::ExitedWithCode(1), "BadWindow");
}

} // namespace
