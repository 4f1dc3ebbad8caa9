// GLUT's options, as users give them to the program: GLUT's own options and
// words nobody knows leave the window and its picture exactly as they are;
// -gldebug finds no OpenGL error in many paints; -display names the server;
// and the command lines on which GLUT gives up end with its message before
// any window.
#include "cases.h"
#include "program_fixture.h"

#include <algorithm>

namespace {

class GlutOptions : public ProgramTest {};

// Arguments that GLUT takes as its own or that nobody knows: the window and
// its picture stay exactly as without them.
struct HarmlessArguments : cases::Row {
    std::vector<std::string> arguments;
};

class Harmless : public ProgramTest, public ::testing::WithParamInterface<HarmlessArguments> {};

TEST_P(Harmless, LeavesTheWindowAndPictureAlone)
{
    start(GetParam().arguments);
    const auto place = x_.geometry(window_);
    ASSERT_TRUE(place);
    EXPECT_EQ(threepoints::placementDifference(place->x, place->y, place->width, place->height),
              "");
    EXPECT_TRUE(showsPicture(640, 480));
    EXPECT_TRUE(program_->running());
    EXPECT_EQ(program_->standardOutput(), "");
    EXPECT_EQ(program_->standardError(), "");
}

INSTANTIATE_TEST_SUITE_P(
    GlutOptions, Harmless,
    ::testing::Values(
        // The program's own size and position are asked for after GLUT has
        // read -geometry, so they win.
        HarmlessArguments{{"Geometry"}, {"-geometry", "300x200+10+10"}},
        HarmlessArguments{{"UnknownOptions"}, {"--help", "-v", "hello", "--size=3"}},
        HarmlessArguments{{"Sync"}, {"-sync"}}, HarmlessArguments{{"Direct"}, {"-direct"}},
        HarmlessArguments{{"GlDebug"}, {"-gldebug"}},
        HarmlessArguments{{"MalformedGeometryValue"}, {"-geometry", "nonsense"}},
        HarmlessArguments{{"EmptyString"}, {""}},
        HarmlessArguments{{"NotUtf8"}, {"\xff\xfe\x80", "caf\xe9"}},
        HarmlessArguments{{"VeryLong"}, {std::string(100000, 'x')}},
        HarmlessArguments{{"VeryMany"}, std::vector<std::string>(20000, "-x")}),
    cases::RowName());

// -gldebug makes GLUT check for OpenGL errors after every paint and report
// them on stderr.
TEST_F(GlutOptions, GlDebugFindsNoOpenGlErrorInManyPaints)
{
    start({"-gldebug"});
    ASSERT_TRUE(showsPicture(640, 480));
    for (int paint = 0; paint < 40; ++paint) {
        const int width = paint % 2 == 0 ? 800 : 640;
        x_.resize(window_, width, 480);
        ASSERT_TRUE(showsPicture(width, 480)); // painted again at the new size
    }
    EXPECT_TRUE(closesCleanly(x_, window_, *program_));
}

TEST_F(GlutOptions, DisplayOptionNamesTheServerWithoutDisplayVariable)
{
    program_ = launch({"-display", server_.displayName()}, std::nullopt);
    EXPECT_TRUE(
        isPicture(xautomation::waitForFirstPicture(x_, *program_, kBudget).picture, 640, 480));
}

// Command lines on which GLUT gives up: it says why and ends the process
// before any window exists.
struct FatalStart : cases::Row {
    std::vector<std::string> arguments; // "{unserved}" stands for unservedDisplay()
    // DISPLAY names the private server, so that a window opened anyway would
    // show up there; else DISPLAY is unset and no server can be reached.
    bool displayVariable;
    const char *messageMentions;
};

class Fatal : public ProgramTest, public ::testing::WithParamInterface<FatalStart> {};

TEST_P(Fatal, EndsWithGlutsMessageBeforeAnyWindow)
{
    const FatalStart fatal = GetParam();
    const cases::Placeholders placeholders{{"{unserved}", unservedDisplay()}};

    x_.watchForNewWindows();
    program_ = launch(cases::substitute(fatal.arguments, placeholders),
                      fatal.displayVariable ? std::optional(server_.displayName()) : std::nullopt);
    const auto status = program_->waitForExit(kBudget);
    ASSERT_TRUE(status) << "still running";
    EXPECT_EQ(status->signal, 0) << status->describe();
    EXPECT_NE(status->code, 0);
    const std::string mentions = cases::substitute(fatal.messageMentions, placeholders);
    const std::string message = program_->standardError();
    EXPECT_NE(message.find(mentions), std::string::npos)
        << "the message does not mention " << mentions << ": " << message;
    EXPECT_EQ(program_->standardOutput(), "");
    // Where DISPLAY names the private server, a program that went on despite
    // the bad option (or fell back from -display to DISPLAY) would open its
    // window there. Without DISPLAY nothing could be opened anywhere, so the
    // status and the message are the proof.
    if (fatal.displayVariable) {
        EXPECT_EQ(x_.newWindows(), std::vector<xautomation::WindowId>{});
    }
}

INSTANTIATE_TEST_SUITE_P(
    GlutOptions, Fatal,
    ::testing::Values(FatalStart{{"GeometryWithoutValue"}, {"-geometry"}, true, "-geometry"},
                      FatalStart{{"DisplayWithoutValue"}, {"-display"}, true, "-display"},
                      FatalStart{
                          {"DisplayNobodyServes"}, {"-display", "{unserved}"}, true, "{unserved}"},
                      FatalStart{{"NoDisplayVariable"}, {}, false, "display"}),
    cases::RowName());

} // namespace
