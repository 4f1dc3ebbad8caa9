// Display names through -display and through DISPLAY: those whose screen
// number the X libraries would read as negative are refused by the program
// itself, before glutInit, with one line and status 1; every other name, good
// or bad, goes to GLUT as before.
#include "cases.h"
#include "program_fixture.h"

#include <X11/Xlib.h>

#include <tuple>

namespace {

// What a user sees for a display name: the window, or a one-line message on
// stderr and status 1 before any window, from the program itself (a screen
// number that the X libraries would read as negative) or from GLUT.
// AsXlibOpens stands for Window or GlutCannotOpen, by whether Xlib opens the
// name here, as GLUT asks it to: libxcb 1.15 reads "unix:N" as the local
// socket of display N, and libxcb 1.17 refuses it without trying one.
enum class Outcome { Window, Refused, GlutCannotOpen, AsXlibOpens };

// The platform's own answer for a name: Window where Xlib opens it.
Outcome outcomeOf(Outcome outcome, const std::string &display)
{
    if (outcome != Outcome::AsXlibOpens)
        return outcome;
    Display *opened = XOpenDisplay(display.c_str());
    if (opened == nullptr)
        return Outcome::GlutCannotOpen;
    XCloseDisplay(opened);
    return Outcome::Window;
}

// "{server}" stands for the private server's ":N", "{unserved}" for a
// display that nobody serves.
cases::Placeholders placeholders(const xautomation::XvfbServer &server)
{
    return {{"{server}", server.displayName()}, {"{unserved}", unservedDisplay()}};
}

std::string messageFor(Outcome outcome, const std::string &display)
{
    const std::string program = THREEPOINTS_BINARY;
    if (outcome == Outcome::Refused)
        return "threepoints (" + program + "): refusing display '" + display +
               "': screen number out of range\n";
    if (outcome == Outcome::GlutCannotOpen)
        return "freeglut (" + program + "): failed to open display '" + display + "'\n";
    return "";
}

class DisplayTest : public ProgramTest {
  protected:
    // Runs the program and checks that it gives `outcome`; `message` is what
    // it must print when it ends at once.
    void expectOutcome(const std::vector<std::string> &arguments,
                       const std::optional<std::string> &display, Outcome outcome,
                       const std::string &message)
    {
        x_.watchForNewWindows();
        program_ = launch(arguments, display);
        if (outcome == Outcome::Window) {
            const auto first = xautomation::waitForFirstPicture(x_, *program_, kBudget);
            EXPECT_TRUE(isPicture(first.picture, 640, 480));
            const auto place = x_.geometry(first.window);
            ASSERT_TRUE(place);
            EXPECT_EQ(
                threepoints::placementDifference(place->x, place->y, place->width, place->height),
                "");
            EXPECT_TRUE(closesCleanly(x_, first.window, *program_));
            return;
        }
        const auto status = program_->waitForExit(kBudget);
        ASSERT_TRUE(status) << "still running";
        EXPECT_TRUE(status->exitedWith(1)) << status->describe();
        EXPECT_EQ(program_->standardError(), message);
        EXPECT_EQ(program_->standardOutput(), "");
        // Every refused name is on the private server's number or on none:
        // a program that went on would have made its window here.
        EXPECT_EQ(x_.newWindows(), std::vector<xautomation::WindowId>{});
    }
};

struct DisplayName : cases::Row {
    const char *display;
    Outcome outcome;
};

enum class Through { Option, Variable };

// Row name and the way the name is given, as test name.
struct WayName {
    std::string
    operator()(const ::testing::TestParamInfo<std::tuple<DisplayName, Through>> &info) const
    {
        const auto &[row, through] = info.param;
        return std::string(row.name) +
               (through == Through::Option ? "_ThroughOption" : "_ThroughVariable");
    }
};

class DisplayNames : public DisplayTest,
                     public ::testing::WithParamInterface<std::tuple<DisplayName, Through>> {};

// Each name given as -display NAME (DISPLAY unset), and as DISPLAY=NAME.
TEST_P(DisplayNames, GiveTheWindowOrOneMessageAndStatusOne)
{
    const auto &[row, through] = GetParam();
    const std::string display = cases::substitute(row.display, placeholders(server_));
    const Outcome outcome = outcomeOf(row.outcome, display);
    if (through == Through::Option)
        expectOutcome({"-display", display}, std::nullopt, outcome, messageFor(outcome, display));
    else
        expectOutcome({}, display, outcome, messageFor(outcome, display));
}

INSTANTIATE_TEST_SUITE_P(
    Names, DisplayNames,
    ::testing::Combine(
        ::testing::Values(
            DisplayName{{"Plain"}, "{server}", Outcome::Window},
            DisplayName{{"FirstScreen"}, "{server}.0", Outcome::Window},
            DisplayName{{"UnixHost"}, "unix{server}.0", Outcome::AsXlibOpens},
            // libxcb keeps the low 32 bits of the number: screen 0.
            DisplayName{{"ScreenWrapsToZero"}, "{server}.4294967296", Outcome::Window},
            DisplayName{{"MinusWrapsToZero"}, "{server}.-4294967296", Outcome::Window},
            // These two crashed GLUT.
            DisplayName{{"ScreenHalfRange"}, "{server}.2147483648", Outcome::Refused},
            DisplayName{{"ScreenMostNegative"}, "{server}.-2147483648", Outcome::Refused},
            DisplayName{{"ScreenMinusOne"}, "{server}.-1", Outcome::Refused},
            DisplayName{{"ScreenAllOnes"}, "{server}.4294967295", Outcome::Refused},
            DisplayName{{"ScreenOverflows"}, "{server}.99999999999999999999", Outcome::Refused},
            DisplayName{{"ScreenSpaceThenMinus"}, "{server}. -1", Outcome::Refused},
            DisplayName{{"ProtocolAndNegative"}, "unix/{server}.-1", Outcome::Refused},
            DisplayName{{"NegativeOnUnserved"}, "{unserved}.-1", Outcome::Refused},
            DisplayName{{"ScreenOneOfOne"}, "{server}.1", Outcome::GlutCannotOpen},
            // The largest screen number that stays positive, past the server's.
            DisplayName{{"ScreenBelowSignBit"}, "{server}.2147483647", Outcome::GlutCannotOpen},
            DisplayName{{"ScreenNotANumber"}, "{server}.x", Outcome::GlutCannotOpen},
            DisplayName{{"Unserved"}, "{unserved}", Outcome::GlutCannotOpen},
            DisplayName{{"NoColon"}, "nonsense", Outcome::GlutCannotOpen}),
        ::testing::Values(Through::Option, Through::Variable)),
    WayName());

// Which name the program judges: the one that GLUT would open, by GLUT's
// reading of its options.
struct DisplayReading : cases::Row {
    std::vector<std::string> arguments;
    std::optional<std::string> displayVariable;
    Outcome outcome;
    const char *message; // the whole of stderr, less the program's name
};

class DisplayOptionReading : public DisplayTest,
                             public ::testing::WithParamInterface<DisplayReading> {};

TEST_P(DisplayOptionReading, JudgesTheNameThatGlutOpens)
{
    const DisplayReading &row = GetParam();
    const auto values = placeholders(server_);
    const auto variable = row.displayVariable
                              ? std::optional(cases::substitute(*row.displayVariable, values))
                              : std::nullopt;
    const auto program = cases::Placeholders{{"{program}", THREEPOINTS_BINARY}};
    expectOutcome(cases::substitute(row.arguments, values), variable, row.outcome,
                  cases::substitute(cases::substitute(row.message, values), program));
}

INSTANTIATE_TEST_SUITE_P(
    CommandLines, DisplayOptionReading,
    ::testing::Values(
        DisplayReading{{"LastDisplayWins"},
                       {"-display", "{server}.-1", "-display", "{server}"},
                       std::nullopt,
                       Outcome::Window,
                       ""},
        DisplayReading{{"LastDisplayRefused"},
                       {"-display", "{server}", "-display", "{server}.-1"},
                       std::nullopt,
                       Outcome::Refused,
                       "threepoints ({program}): refusing display '{server}.-1': screen number out "
                       "of range\n"},
        DisplayReading{{"EmptyDisplayMeansVariable"},
                       {"-display", ""},
                       "{server}.-1",
                       Outcome::Refused,
                       "threepoints ({program}): refusing display '{server}.-1': screen number out "
                       "of range\n"},
        // -geometry takes the next word as its value, whatever it is.
        DisplayReading{{"GeometryTakesTheOption"},
                       {"-geometry", "-display", "{server}.-1"},
                       "{server}",
                       Outcome::Window,
                       ""},
        // GLUT ends on these options before it opens any display.
        DisplayReading{
            {"DisplayWithoutValueLast"},
            {"-display", "{server}.-1", "-display"},
            std::nullopt,
            Outcome::GlutCannotOpen,
            "freeglut ({program}): -display parameter must be followed by display name\n"},
        DisplayReading{{"DirectAndIndirect"},
                       {"-display", "{server}.-1", "-direct", "-indirect"},
                       std::nullopt,
                       Outcome::GlutCannotOpen,
                       "freeglut ({program}): parameters ambiguity, -direct and -indirect cannot "
                       "be both specified\n"}),
    cases::RowName());

} // namespace
