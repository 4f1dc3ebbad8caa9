// A failing start of the Windows program, as GLUT reports it: a message box
// where there is no console, the standard error stream where there is one.
#include "cases.h"
#include "windows_fixture.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

namespace {

// The title of GLUT's message boxes: the program's name.
constexpr const char *kBoxTitle = "threepoints";

// The program's text for a failing start, as GLUT gives it.
struct FailingStart : cases::Row {
    std::vector<std::string> arguments;
    std::string message;
};

class WindowsFailingStart : public WindowsProgram,
                            public ::testing::WithParamInterface<FailingStart> {};

// Where there is no standard error stream, as when Explorer starts the
// program, GLUT's message comes in one message box titled with the program's
// name, alone on the screen; the program ends with GLUT's status 1 once the
// user has answered it.
TEST_P(WindowsFailingStart, WithoutAConsoleShowsOneMessageBoxThenEndsWithStatus1)
{
    launch(Launch::AsExplorerDoes, GetParam().arguments);
    x_.waitForWindow(kBoxTitle, kWineBudget);
    EXPECT_EQ(titlesListedByWindows(), std::vector<std::string>{kBoxTitle});
    const auto texts = lines(probe({"texts", kBoxTitle}));
    ASSERT_FALSE(texts.empty());
    EXPECT_EQ(texts.front(), "#32770") << "not a dialog box";
    EXPECT_EQ(std::count(texts.begin(), texts.end(), "Static " + GetParam().message), 1)
        << ::testing::PrintToString(texts);
    EXPECT_EQ(std::count(texts.begin(), texts.end(), "Button OK"), 1)
        << ::testing::PrintToString(texts);
    ASSERT_TRUE(program_->running()) << "ended before its message box was answered";

    probe({"answer", kBoxTitle});
    const auto status = program_->waitForExit(kWineBudget);
    ASSERT_TRUE(status.has_value()) << "did not end once its message box was answered";
    EXPECT_TRUE(status->exitedWith(1)) << status->describe();
}

// Where the standard error stream goes somewhere, GLUT writes its message
// there as on every other system, and no box waits for an answer.
TEST_P(WindowsFailingStart, WithStandardErrorRedirectedWritesThereAndEndsWithStatus1)
{
    launch(Launch::FromCmd, GetParam().arguments);
    const auto status = program_->waitForExit(kWineBudget);
    ASSERT_TRUE(status.has_value()) << "did not end: waiting for an answer to a message box?";
    EXPECT_TRUE(status->exitedWith(1)) << status->describe();
    std::string error = program_->standardError();
    error.erase(std::remove(error.begin(), error.end(), '\r'), error.end());
    EXPECT_EQ(error, "freeglut (" + programPath() + "): " + GetParam().message + "\n");
}

INSTANTIATE_TEST_SUITE_P(
    Options, WindowsFailingStart,
    ::testing::Values(
        FailingStart{{"GeometryWithoutValue"},
                     {"-geometry"},
                     "-geometry parameter must be followed by window geometry settings"},
        FailingStart{{"DisplayWithoutValue"},
                     {"-display"},
                     "-display parameter must be followed by display name"},
        FailingStart{{"DirectAndIndirect"},
                     {"-direct", "-indirect"},
                     "parameters ambiguity, -direct and -indirect cannot be both specified"}),
    cases::RowName());

} // namespace
