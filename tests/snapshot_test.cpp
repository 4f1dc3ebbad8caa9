// The snapshot tool behind scripts/snapshot and scripts/run, run as a person
// on a machine without a display runs it: with no DISPLAY at all.
#include "cases.h"
#include "expected/expected_picture.h"
#include "program_fixture.h"
#include "xautomation/pictures/difference.h"
#include "xautomation/pictures/png_file.h"
#include "xautomation/system/child_process.h"
#include "xautomation/system/command_search.h"
#include "xautomation/system/files.h"
#include "xautomation/system/proc.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <csignal>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <memory>
#include <optional>
#include <regex>
#include <sstream>

#include <fcntl.h>
#include <unistd.h>

#include <sys/prctl.h>
#include <sys/wait.h>

namespace {

constexpr xautomation::milliseconds kToolBudget(60000);

// The tool's exit statuses, as --help lists them (tools/snapshot_status.h).
constexpr int kProgramEnded = 3;
constexpr int kProgramKilled = 4;
constexpr int kNeverPainted = 5;
constexpr int kNoWindow = 6;

// What --expect says of a window that asks for no place.
constexpr const char *kNoPlaceAsked =
    "  it asks for no place, leaving it to the window manager, instead of (100, 150)\n";

// What --expect says of the learner's picture with its third point at
// (300, 300), not (150, 130).
constexpr const char *kThirdPointMoved =
    "  its picture differs in 200 pixel(s): missing green at 145..154 \u00d7 125..134 and green "
    "where red was expected at 295..304 \u00d7 295..304, counted from the lower-left corner; "
    "{dir}/shot.expected.png holds what was expected and {dir}/shot.diff.png where they "
    "differ\n";

// A descriptor closed when it goes.
class Descriptor {
  public:
    explicit Descriptor(int fd) : fd_(fd) {}
    ~Descriptor()
    {
        if (fd_ >= 0)
            close(fd_);
    }
    Descriptor(const Descriptor &) = delete;
    Descriptor &operator=(const Descriptor &) = delete;
    int get() const { return fd_; }

  private:
    int fd_;
};

// A message with each time it names ("2.0 s") as "{s}", and those times: a
// time is measured, so a row names it by its place.
std::string withTimesNamed(const std::string &message, std::vector<double> *times = nullptr)
{
    static const std::regex kTime("([0-9]+\\.[0-9]) s");
    if (times != nullptr)
        for (auto found = std::sregex_iterator(message.begin(), message.end(), kTime);
             found != std::sregex_iterator(); ++found)
            times->push_back(std::stod((*found)[1].str()));
    return std::regex_replace(message, kTime, "{s} s");
}

// The tool's arguments for a picture at `size` ("" for the first size).
std::vector<std::string> shotArguments(const std::filesystem::path &output, const char *size)
{
    std::vector<std::string> arguments{output.string()};
    if (size[0] != '\0')
        arguments.emplace_back(size);
    return arguments;
}

// `temporary`, when given, is the tool's TMPDIR.
xautomation::ChildProcess::Options toolOptions(const std::vector<std::string> &arguments,
                                               const std::filesystem::path &temporary = {})
{
    xautomation::ChildProcess::Options options;
    options.argv = {SNAPSHOT_TOOL};
    options.argv.insert(options.argv.end(), arguments.begin(), arguments.end());
    const char *path = std::getenv("PATH");
    options.environment = {std::string("PATH=") + (path != nullptr ? path : "/usr/bin:/bin")};
    if (!temporary.empty())
        options.environment.push_back("TMPDIR=" + temporary.string());
    return options;
}

class SnapshotTool : public ::testing::Test {
  protected:
    void TearDown() override { std::filesystem::remove_all(directory_); }

    static xautomation::Completed snapshot(const std::vector<std::string> &arguments)
    {
        return xautomation::runToEnd(toolOptions(arguments), kToolBudget);
    }

    // A stand-in for the program that never shows a window: it makes a
    // marker file once it runs, then waits.
    std::filesystem::path neverShowsAWindow()
    {
        auto script = directory_ / "never-shows-a-window";
        std::ofstream(script) << "#!/bin/sh\n: > " << marker().string() << "\nexec sleep 60\n";
        std::filesystem::permissions(script, std::filesystem::perms::owner_all);
        return script;
    }

    std::filesystem::path marker() const { return directory_ / "marker"; }

    // Starts the tool with the stand-in for the program and waits until the
    // stand-in runs; returns the tool's children then: the X server and the
    // stand-in.
    std::vector<pid_t> startWithStandIn(std::unique_ptr<xautomation::ChildProcess> &tool,
                                        std::vector<std::string> arguments)
    {
        arguments.insert(arguments.begin(), {"--program", neverShowsAWindow().string()});
        tool = std::make_unique<xautomation::ChildProcess>(toolOptions(arguments));
        if (!xautomation::pollUntil([&] { return std::filesystem::exists(marker()); }, kToolBudget))
            return {};
        return xautomation::childrenOf(tool->pid());
    }

    std::filesystem::path directory_ = xautomation::makeTemporaryDirectory("threepoints-snapshot");
};

// Nothing that the tool started outlives it.
void expectAllGone(const std::vector<pid_t> &processes)
{
    for (const pid_t pid : processes)
        EXPECT_TRUE(kill(pid, 0) != 0 && errno == ESRCH) << "process " << pid << " is left";
}

// The changed copy's picture: a yellow 20-pixel square on blue, centred.
xautomation::Image changedCopysPicture(int width, int height)
{
    xautomation::Image picture(width, height, xautomation::Rgb{0, 0, 255});
    for (int y = height / 2 - 10; y < height / 2 + 10; ++y)
        for (int x = width / 2 - 10; x < width / 2 + 10; ++x)
            picture.set(x, y, xautomation::Rgb{255, 255, 0});
    return picture;
}

struct Shot : cases::Row {
    const char *size; // "" for none
    int width;
    int height;
};

class SnapshotOfTheWindow : public SnapshotTool, public ::testing::WithParamInterface<Shot> {};

TEST_P(SnapshotOfTheWindow, IsTheExactPicture)
{
    const auto output = directory_ / "shot.png";
    const auto result = snapshot(shotArguments(output, GetParam().size));
    ASSERT_TRUE(result.status.exitedWith(0)) << result.status.describe() << ": " << result.error;
    EXPECT_EQ(result.output, "snapshot: wrote " + output.string() + " (" +
                                 std::to_string(GetParam().width) + "x" +
                                 std::to_string(GetParam().height) + ")\n");
    EXPECT_EQ(result.error, "");
    EXPECT_EQ(xautomation::describeDifference(
                  xautomation::readPng(output),
                  threepoints::expectedPicture(GetParam().width, GetParam().height)),
              "");
}

INSTANTIATE_TEST_SUITE_P(Sizes, SnapshotOfTheWindow,
                         ::testing::Values(Shot{{"FirstSize"}, "", 640, 480},
                                           Shot{{"Size1280x960"}, "1280x960", 1280, 960},
                                           Shot{{"Size33x17"}, "33x17", 33, 17},
                                           // Wider and taller than a screen of the
                                           // server's default size holds at (100, 150).
                                           Shot{{"Size2100x1400"}, "2100x1400", 2100, 1400}),
                         cases::RowName());

// Mistakes of the user's: one line that says what is wrong, followed by the
// usage for a wrong command line (status 2); nothing started, nothing
// written.
struct Mistake : cases::Row {
    std::vector<std::string> arguments; // "{dir}" stands for a private directory
    int status;
    std::string messageStart; // with the same placeholders
};

class SnapshotMistake : public SnapshotTool, public ::testing::WithParamInterface<Mistake> {};

TEST_P(SnapshotMistake, SaysWhatIsWrongInOneLine)
{
    const cases::Placeholders placeholders{{"{dir}", directory_.string()}};
    const auto result = snapshot(cases::substitute(GetParam().arguments, placeholders));
    EXPECT_EQ(result.status.code, GetParam().status) << result.status.describe();
    EXPECT_EQ(result.error.rfind(cases::substitute(GetParam().messageStart, placeholders), 0), 0U)
        << result.error;
    const std::string said = result.error.substr(0, result.error.find('\n') + 1);
    if (GetParam().status == 2)
        EXPECT_EQ(result.error.substr(said.size()),
                  "usage:\n"
                  "  threepoints-snapshot [OPTIONS] OUT.png [WIDTHxHEIGHT] [-- GLUT options...]\n"
                  "  threepoints-snapshot -h | --help\n");
    else
        EXPECT_EQ(result.error, said);
    EXPECT_EQ(result.output, "");
    EXPECT_TRUE(std::filesystem::is_empty(directory_)) << "something was written";
}

INSTANTIATE_TEST_SUITE_P(
    Mistakes, SnapshotMistake,
    ::testing::Values(
        Mistake{{"NoOutput"}, {}, 2, "snapshot: needs the PNG to write\n"},
        Mistake{{"TooManyArguments"},
                {"{dir}/x.png", "64x48", "more"},
                2,
                "snapshot: takes the PNG to write and a size at most, not also 'more'\n"},
        Mistake{{"OnlyOptions"},
                {"--expect", "--", "out.png"},
                2,
                "snapshot: needs the PNG to write\n"},
        Mistake{{"Bogus"}, {"--bogus", "{dir}/x.png"}, 2, "snapshot: unknown option '--bogus'\n"},
        // Which is the reference and which the PNG to write is not clear.
        Mistake{{"ExpectWithASeparateValue"},
                {"--expect", "{dir}/x.png"},
                2,
                "snapshot: --expect takes its reference after '=' (--expect=REF.png); to judge "
                "against threepoints' own window, put --expect after OUT.png\n"},
        Mistake{{"ExpectShortenedWithASeparateValue"},
                {"--exp", "{dir}/x.png"},
                2,
                "snapshot: --expect takes its reference after '='"},
        Mistake{{"AtNotANumber"},
                {"--at", "soon", "{dir}/x.png"},
                2,
                "snapshot: --at takes seconds after the program started, from 0 to 3600, like 2 "
                "or 0.5, not 'soon'\n"},
        Mistake{{"AtNegative"}, {"--at", "-1", "{dir}/x.png"}, 2, "snapshot: --at takes seconds"},
        Mistake{
            {"AtTooLate"}, {"--at", "3600.5", "{dir}/x.png"}, 2, "snapshot: --at takes seconds"},
        Mistake{{"AtWithoutValue"}, {"{dir}/x.png", "--at"}, 2, "snapshot: --at needs a value\n"},
        Mistake{{"ExpectWithAnEmptyReference"},
                {"--expect=", "{dir}/x.png"},
                2,
                "snapshot: --expect= needs the reference picture after the '='\n"},
        Mistake{{"UnknownOption"},
                {"--size", "64x48", "{dir}/x.png"},
                2,
                "snapshot: unknown option '--size'\n"},
        Mistake{{"ProgramWithoutValue"},
                {"{dir}/x.png", "--program"},
                2,
                "snapshot: --program needs a value\n"},
        Mistake{{"TimeoutWithoutValue"},
                {"{dir}/x.png", "--timeout", "--", "-gldebug"},
                2,
                "snapshot: --timeout needs a value\n"},
        Mistake{{"TimeoutTooLong"},
                {"--timeout", "99999", "{dir}/x.png"},
                2,
                "snapshot: --timeout takes whole seconds from 1 to 3600, not '99999'\n"},
        // Past 64 bits.
        Mistake{{"TimeoutPastAnyNumber"},
                {"--timeout", "99999999999999999999", "{dir}/x.png"},
                2,
                "snapshot: --timeout takes whole seconds from 1 to 3600, not "
                "'99999999999999999999'\n"},
        Mistake{{"HelpTakesNoValue"},
                {"--help=1", "{dir}/x.png"},
                2,
                "snapshot: --help takes no value\n"},
        Mistake{
            {"ShortUnknownOption"}, {"-x", "{dir}/x.png"}, 2, "snapshot: unknown option '-x'\n"},
        Mistake{{"ProgramIsADirectory"},
                {"--program", "{dir}", "{dir}/x.png"},
                2,
                "snapshot: cannot run {dir}: it is a directory\n"},
        Mistake{{"ProgramMissing"},
                {"--program", "{dir}/none", "{dir}/x.png"},
                2,
                "snapshot: cannot run {dir}/none: No such file or directory\n"},
        // A file that every machine has, and that is not a program.
        Mistake{{"ProgramNotExecutable"},
                {"--program", "/etc/passwd", "{dir}/x.png"},
                2,
                "snapshot: cannot run /etc/passwd: Permission denied\n"},
        // The option table says what takes a value: "--ex" is the program's
        // path here, not --expect shortened and given apart, and the
        // reference is read before that program is run.
        Mistake{{"ValueThatLooksLikeAnOption"},
                {"--expect={dir}/none.png", "--program", "--ex", "{dir}/x.png"},
                2,
                "snapshot: cannot read {dir}/none.png: No such file or directory\n"},
        Mistake{{"ZeroTimeout"},
                {"--timeout", "0", "{dir}/x.png"},
                2,
                "snapshot: --timeout takes whole seconds from 1 to 3600, not '0'\n"},
        Mistake{{"TimeoutNotANumber"},
                {"--timeout", "1.5", "{dir}/x.png"},
                2,
                "snapshot: --timeout takes whole seconds from 1 to 3600, not '1.5'\n"},
        Mistake{{"ZeroWidth"}, {"{dir}/x.png", "0x5"}, 2, "snapshot: bad size '0x5'"},
        Mistake{{"NoHeight"}, {"{dir}/x.png", "640x"}, 2, "snapshot: bad size '640x'"},
        Mistake{{"NoSeparator"}, {"{dir}/x.png", "640"}, 2, "snapshot: bad size '640'"},
        Mistake{{"NotANumber"}, {"{dir}/x.png", "12ax3"}, 2, "snapshot: bad size '12ax3'"},
        Mistake{{"ThreeSides"}, {"{dir}/x.png", "640x480x3"}, 2, "snapshot: bad size '640x480x3'"},
        Mistake{{"TooLarge"}, {"{dir}/x.png", "4097x10"}, 2, "snapshot: bad size '4097x10'"},
        // The tool's own trouble.
        Mistake{{"NoSuchDirectory"}, {"{dir}/missing/x.png"}, 7, "snapshot: cannot write "},
        Mistake{{"ADirectory"}, {"{dir}"}, 7, "snapshot: cannot write "}),
    cases::RowName());

// --help names every option the tool takes and every status it ends with,
// one line each, and starts nothing.
TEST_F(SnapshotTool, HelpListsEveryOptionAndStatus)
{
    const auto result = snapshot({"--help"});
    EXPECT_TRUE(result.status.exitedWith(0)) << result.status.describe() << ": " << result.error;
    EXPECT_EQ(result.error, "");
    for (const char *option : {"--program PATH", "--timeout SECONDS", "--at SECONDS", "--expect ",
                               "--expect=REF.png", "-h, --help", "OUT.png [WIDTHxHEIGHT]"})
        EXPECT_NE(result.output.find(option), std::string::npos) << option << "\n" << result.output;
    for (const char *status :
         {"\n  0    written; with --expect, it matches in every way judged\n",
          "\n  1    written, and it differs",
          "\n  2    a mistake in the command line: an option, a reference",
          "\n  3    the program ended by itself", "\n  4    the program was killed by a signal",
          "\n  5    its window was never painted", "\n  6    it showed no window",
          "\n  7    the tool could not do its own part", "\n  128+N  interrupted by signal N"})
        EXPECT_NE(result.output.find(status), std::string::npos) << status << "\n" << result.output;
    // What the program is given of the tool's, and what not.
    EXPECT_NE(result.output.find("It runs with\n"
                                 "the tool's environment (but for what names a display), standard "
                                 "input\n"
                                 "(unless that is a terminal) and working directory"),
              std::string::npos)
        << result.output;
}

TEST_F(SnapshotTool, PictureThatNeverAppearsEndsWithinTheTimeLimit)
{
    const auto output = directory_ / "shot.png";
    std::unique_ptr<xautomation::ChildProcess> tool;
    const auto started = startWithStandIn(tool, {"--timeout", "2", output.string()});
    EXPECT_EQ(started.size(), 2U) << "the X server and the program";
    const auto status = tool->waitForExit(kToolBudget);
    ASSERT_TRUE(status);
    EXPECT_EQ(status->code, kNoWindow) << status->describe();
    // The time it names has passed: at least the 2 s given.
    std::vector<double> times;
    EXPECT_EQ(withTimesNamed(tool->standardError(), &times),
              "snapshot: no window appeared within {s} s\n");
    ASSERT_EQ(times.size(), 1U);
    EXPECT_GE(times[0], 2.0);
    EXPECT_FALSE(std::filesystem::exists(output));
    expectAllGone(started);
}

TEST_F(SnapshotTool, ProgramThatEndsEarlyIsReported)
{
    const auto result = snapshot({"--program", "/bin/false", (directory_ / "x.png").string()});
    EXPECT_EQ(result.status.code, kProgramEnded) << result.status.describe();
    EXPECT_EQ(result.error,
              "snapshot: the program exited with status 1 before it showed a window\n");
}

// What follows -- is the program's: GLUT reads it, and here refuses it.
TEST_F(SnapshotTool, ArgumentsAfterTheSeparatorGoToTheProgram)
{
    const auto result = snapshot({(directory_ / "x.png").string(), "--", "-display"});
    EXPECT_EQ(result.status.code, kProgramEnded) << result.status.describe();
    EXPECT_EQ(result.error.rfind("snapshot: the program exited with status 1 before it showed a "
                                 "window: freeglut (",
                                 0),
              0U)
        << result.error;
    EXPECT_NE(result.error.find("-display parameter must be followed by display name\n"),
              std::string::npos)
        << result.error;
    EXPECT_FALSE(std::filesystem::exists(directory_ / "x.png"));
}

// The program is on the tool's own server, whatever display GLUT's options
// name: here one that nobody serves, twice.
TEST_F(SnapshotTool, DisplayOptionsGiveWayToItsOwnServer)
{
    const auto output = directory_ / "x.png";
    const std::string unserved = unservedDisplay();
    const auto result = snapshot(
        {output.string(), "--", "-display", unserved, "-gldebug", "-display", unserved + ".0"});
    EXPECT_TRUE(result.status.exitedWith(0)) << result.status.describe() << ": " << result.error;
    EXPECT_EQ(xautomation::describeDifference(xautomation::readPng(output),
                                              threepoints::expectedPicture(640, 480)),
              "");
}

// A changed copy of the program, with another title, size, place and picture:
// what it shows is saved as it is, and only --expect compares it with the
// program's own picture. The time limit covers the window's coming too, on a
// slow machine.
TEST_F(SnapshotTool, ChangedProgramIsSavedAsItShows)
{
    const auto output = directory_ / "shot.png";
    const auto result = snapshot({"--program", CHANGED_COPY, "--timeout", "4", output.string()});
    ASSERT_TRUE(result.status.exitedWith(0)) << result.status.describe() << ": " << result.error;
    EXPECT_EQ(result.output, "snapshot: wrote " + output.string() + " (320x240)\n");
    EXPECT_EQ(result.error, "");
    EXPECT_EQ(xautomation::readPng(output), changedCopysPicture(320, 240));
}

TEST_F(SnapshotTool, ChangedProgramResizedIsSavedAsItShows)
{
    const auto output = directory_ / "shot.png";
    const auto result = snapshot({"--program", CHANGED_COPY, output.string(), "200x100"});
    ASSERT_TRUE(result.status.exitedWith(0)) << result.status.describe() << ": " << result.error;
    EXPECT_EQ(result.output, "snapshot: wrote " + output.string() + " (200x100)\n");
    EXPECT_EQ(xautomation::readPng(output), changedCopysPicture(200, 100));
}

TEST_F(SnapshotTool, ExpectReportsAWrongPictureAndKeepsIt)
{
    const auto output = directory_ / "shot.png";
    const auto result =
        snapshot({"--program", CHANGED_COPY, "--expect", "--timeout", "4", output.string()});
    EXPECT_EQ(result.status.code, 1) << result.status.describe();
    EXPECT_EQ(result.error,
              "snapshot: wrote " + output.string() +
                  " (320x240), which differs from threepoints' own window:\n"
                  "  its size is 320x240, not 640x480\n"
                  "  its title is \"my changed copy\", not \"my first attemp\"\n"
                  "  it is at (60, 40), not (100, 150)\n"
                  "  its picture differs in 76800 pixel(s): mostly blue where red was expected at "
                  "0..319 \u00d7 0..239, blue where green was expected at 45..54 \u00d7 20..29, "
                  "blue where green was expected at 45..54 \u00d7 60..69 and blue where green was "
                  "expected at 70..79 \u00d7 60..69, counted from the lower-left corner; " +
                  (directory_ / "shot.expected.png").string() + " holds what was expected and " +
                  (directory_ / "shot.diff.png").string() + " where they differ\n");
    EXPECT_EQ(result.output, "");
    EXPECT_EQ(xautomation::readPng(output), changedCopysPicture(320, 240));
    // Blue on the expected red background, and blue for an expected green point.
    const auto difference = xautomation::readPng(directory_ / "shot.diff.png");
    EXPECT_EQ(difference.at(5, 5), xautomation::kExtraMark);
    EXPECT_EQ(difference.at(50, 25), xautomation::kOtherColourMark);
}

// --expect=REF.png judges by a picture of the user's (a teacher's, say).
TEST_F(SnapshotTool, ExpectComparesWithTheUsersPicture)
{
    const auto reference = directory_ / "reference.png";
    xautomation::writePng(changedCopysPicture(320, 240), reference);
    const auto output = directory_ / "shot.png";
    const auto same =
        snapshot({"--program", CHANGED_COPY, "--expect=" + reference.string(), output.string()});
    EXPECT_TRUE(same.status.exitedWith(0)) << same.status.describe() << ": " << same.error;
    EXPECT_EQ(same.output, "snapshot: wrote " + output.string() + " (320x240), which matches " +
                               reference.string() + " in size and picture\n");

    const auto other = snapshot({"--expect=" + reference.string(), output.string()});
    EXPECT_EQ(other.status.code, 1) << other.status.describe();
    EXPECT_EQ(other.error, "snapshot: wrote " + output.string() +
                               " (640x480), which differs from " + reference.string() +
                               ":\n"
                               "  its size is 640x480, not 320x240\n"
                               "  its picture cannot be compared pixel by pixel with one of "
                               "another size; " +
                               (directory_ / "shot.expected.png").string() +
                               " holds what was expected\n");
    EXPECT_EQ(xautomation::readPng(directory_ / "shot.expected.png"),
              changedCopysPicture(320, 240));
}

TEST_F(SnapshotTool, ExpectPassesTheProgramsOwnPicture)
{
    const auto output = directory_ / "shot.png";
    const auto result = snapshot({output.string(), "1280x960", "--expect"});
    ASSERT_TRUE(result.status.exitedWith(0)) << result.status.describe() << ": " << result.error;
    EXPECT_EQ(result.output, "snapshot: wrote " + output.string() +
                                 " (1280x960), which matches threepoints' own window in size, "
                                 "title, place and picture\n");
}

// A picture given as the reference is never written over, whichever way the
// command line names it: each of these is refused before anything starts,
// and the reference keeps its bytes.
struct ReferenceAtRisk : cases::Row {
    const char *reference;              // its name, in a private folder "{dir}"
    std::vector<std::string> arguments; // "{ref}" is the reference
    std::string error;                  // the first line of stderr
};

class SnapshotReference : public SnapshotTool,
                          public ::testing::WithParamInterface<ReferenceAtRisk> {};

TEST_P(SnapshotReference, IsNeverWrittenOver)
{
    const auto reference = directory_ / GetParam().reference;
    xautomation::writePng(changedCopysPicture(320, 240), reference);
    const std::string before = xautomation::readFile(reference);
    const cases::Placeholders placeholders{{"{ref}", reference.string()},
                                           {"{dir}", directory_.string()}};
    const auto result = snapshot(cases::substitute(GetParam().arguments, placeholders));
    EXPECT_EQ(result.status.code, 2) << result.status.describe() << ": " << result.error;
    EXPECT_EQ(result.error.substr(0, result.error.find('\n') + 1),
              cases::substitute(GetParam().error, placeholders));
    EXPECT_EQ(xautomation::readFile(reference), before);
    EXPECT_EQ(std::distance(std::filesystem::directory_iterator(directory_),
                            std::filesystem::directory_iterator()),
              1)
        << "something was written beside the reference";
}

INSTANTIATE_TEST_SUITE_P(
    CommandLines, SnapshotReference,
    ::testing::Values(
        ReferenceAtRisk{
            {"ExpectAndItsReferenceApart"},
            "task.png",
            {"--expect", "{ref}"},
            "snapshot: --expect takes its reference after '=' (--expect=REF.png); to judge "
            "against threepoints' own window, put --expect after OUT.png\n"},
        ReferenceAtRisk{
            {"ExpectAndItsReferenceApartWithASize"},
            "task.png",
            {"--expect", "{ref}", "320x240"},
            "snapshot: --expect takes its reference after '=' (--expect=REF.png); to judge "
            "against threepoints' own window, put --expect after OUT.png\n"},
        ReferenceAtRisk{{"ReferenceAsTheOutput"},
                        "task.png",
                        {"--expect={ref}", "{dir}/./task.png"},
                        "snapshot: {ref} is the reference picture, which is never written over: "
                        "give another OUT.png than {dir}/./task.png\n"},
        ReferenceAtRisk{{"ReferenceWhereTheExpectedPictureGoes"},
                        "mine.expected.png",
                        {"--expect={ref}", "{dir}/mine.png"},
                        "snapshot: {ref} is the reference picture, which is never written over: "
                        "give another OUT.png than {dir}/mine.png\n"},
        ReferenceAtRisk{{"ReferenceWhereTheDifferenceGoes"},
                        "mine.diff.png",
                        {"--expect={ref}", "{dir}/mine.png"},
                        "snapshot: {ref} is the reference picture, which is never written over: "
                        "give another OUT.png than {dir}/mine.png\n"}),
    cases::RowName());

TEST_F(SnapshotTool, CtrlCCleansUpEverything)
{
    const auto output = directory_ / "shot.png";
    std::unique_ptr<xautomation::ChildProcess> tool;
    const auto started = startWithStandIn(tool, {output.string()});
    EXPECT_EQ(started.size(), 2U) << "the X server and the program";
    kill(tool->pid(), SIGINT);
    const auto status = tool->waitForExit(kToolBudget);
    ASSERT_TRUE(status) << "the snapshot did not end on Ctrl-C";
    EXPECT_EQ(status->code, 130) << status->describe();
    EXPECT_EQ(tool->standardError(), "snapshot: interrupted\n");
    EXPECT_FALSE(std::filesystem::exists(output));
    expectAllGone(started);
}

// What a learner's program may do (tests/stand_ins/unruly.cpp): each row ends
// with its verdict, and leaves no process that the program started (they
// are listed in a file) and no temporary folder of the tool's behind. The
// test stands where a container's PID 1 that never reaps would: it adopts
// the orphans of whatever runs below it (a child subreaper) and reaps only
// the tool, so that an orphan the tool did not adopt and reap is left here,
// as a zombie at least.
struct Misdeed : cases::Row {
    const char *mode;
    std::vector<std::string> options; // the tool's; "{out}" is the PNG
    int status;
    std::string error; // the whole of stderr, with "{out}" for the PNG
    int width;         // of the PNG written, 0 for none
    int height;
};

class SnapshotOfAnUnrulyProgram : public SnapshotTool,
                                  public ::testing::WithParamInterface<Misdeed> {};

// For its lifetime, this process adopts the orphans of the processes below
// it, as PID 1 does, and leaves them unreaped until it ends.
class OrphansAdoptedHere {
  public:
    OrphansAdoptedHere() { prctl(PR_SET_CHILD_SUBREAPER, 1); }
    ~OrphansAdoptedHere()
    {
        prctl(PR_SET_CHILD_SUBREAPER, 0);
        while (waitpid(-1, nullptr, WNOHANG) > 0) {
        }
    }
    OrphansAdoptedHere(const OrphansAdoptedHere &) = delete;
    OrphansAdoptedHere &operator=(const OrphansAdoptedHere &) = delete;
};

std::vector<pid_t> pidsIn(const std::filesystem::path &file)
{
    std::ifstream in(file);
    std::vector<pid_t> pids;
    for (pid_t pid = 0; in >> pid;)
        pids.push_back(pid);
    return pids;
}

TEST_P(SnapshotOfAnUnrulyProgram, EndsWithItsVerdictAndLeavesNothing)
{
    const Misdeed &row = GetParam();
    const auto output = directory_ / "shot.png";
    const auto pids = directory_ / "pids";
    const auto temporary = directory_ / "tmp";
    std::filesystem::create_directory(temporary);
    const cases::Placeholders placeholders{{"{out}", output.string()},
                                           {"{dir}", directory_.string()}};
    auto arguments = cases::substitute(row.options, placeholders);
    arguments.insert(arguments.begin(), {"--program", UNRULY, "--timeout", "10"});
    arguments.insert(arguments.end(), {"--", row.mode, pids.string()});
    const OrphansAdoptedHere adopted;
    const auto result = xautomation::runToEnd(toolOptions(arguments, temporary), kToolBudget);
    EXPECT_EQ(xautomation::childrenOf(getpid()), std::vector<pid_t>{})
        << "orphans of the tool's were left to this process";
    EXPECT_EQ(result.status.code, row.status) << result.status.describe() << ": " << result.error;
    EXPECT_EQ(result.error, cases::substitute(row.error, placeholders));
    if (row.width == 0) {
        EXPECT_FALSE(std::filesystem::exists(output));
    } else {
        ASSERT_TRUE(std::filesystem::exists(output));
        const auto written = xautomation::readPng(output);
        EXPECT_EQ(written.width(), row.width);
        EXPECT_EQ(written.height(), row.height);
    }
    // A difference: the expected picture and where they differ, beside it,
    // the difference marking exactly the pixels that differ, where they
    // are, each by its kind: missing green, and green where red was
    // expected.
    if (const auto expected = directory_ / "shot.expected.png"; std::filesystem::exists(expected)) {
        EXPECT_EQ(xautomation::readPng(expected), threepoints::expectedPicture(640, 480));
        const auto shown = xautomation::readPng(output);
        const auto wanted = threepoints::expectedPicture(640, 480);
        const auto difference = xautomation::readPng(directory_ / "shot.diff.png");
        ASSERT_EQ(difference.width(), 640);
        ASSERT_EQ(difference.height(), 480);
        long missing = 0;
        long extra = 0;
        long misplaced = 0;
        for (int y = 0; y < difference.height(); ++y)
            for (int x = 0; x < difference.width(); ++x) {
                const auto mark = difference.at(x, y);
                const bool isMissing = mark == xautomation::kMissingMark;
                const bool isExtra = mark == xautomation::kExtraMark;
                missing += isMissing ? 1 : 0;
                extra += isExtra ? 1 : 0;
                const bool differs = shown.at(x, y) != wanted.at(x, y);
                misplaced += (isMissing != (differs && shown.at(x, y) == threepoints::kRed)) ||
                                     (isExtra != (differs && wanted.at(x, y) == threepoints::kRed))
                                 ? 1
                                 : 0;
            }
        EXPECT_EQ(missing, 100);
        EXPECT_EQ(extra, 100);
        EXPECT_EQ(misplaced, 0) << "pixels marked where nothing differs, or not marked where "
                                   "something does";
    }
    expectAllGone(pidsIn(pids));
    EXPECT_TRUE(std::filesystem::is_empty(temporary)) << "a temporary folder is left";
}

// A signal to the tool, or to its whole process group as Ctrl-C at a
// terminal, a closed terminal and timeout send it, ends it at once with
// 128 + the signal's number, whatever it was waiting for, and it ends
// everything it started first: the X server, the program and what that
// started.
struct Interruption : cases::Row {
    int signal;
    bool toTheGroup;
};

class SnapshotInterrupted : public SnapshotTool,
                            public ::testing::WithParamInterface<Interruption> {};

TEST_P(SnapshotInterrupted, EndsEverythingAndSaysSo)
{
    const auto output = directory_ / "shot.png";
    const auto pids = directory_ / "pids";
    const auto temporary = directory_ / "tmp";
    std::filesystem::create_directory(temporary);
    // setsid: a process group of its own, as a shell's job has.
    auto options = toolOptions(
        {"--program", UNRULY, output.string(), "--", "no-window", pids.string()}, temporary);
    options.argv.insert(options.argv.begin(), xautomation::requireOnPath("setsid", "util-linux"));
    xautomation::ChildProcess tool(options);
    // The stand-in and its sleep have written their pids: both run.
    ASSERT_TRUE(xautomation::pollUntil([&] { return pidsIn(pids).size() == 2; }, kToolBudget));
    auto started = pidsIn(pids);
    const auto children = xautomation::childrenOf(tool.pid()); // the X server, the stand-in
    started.insert(started.end(), children.begin(), children.end());
    ASSERT_EQ(kill(GetParam().toTheGroup ? -tool.pid() : tool.pid(), GetParam().signal), 0);
    const auto status = tool.waitForExit(xautomation::milliseconds(10000));
    ASSERT_TRUE(status) << "it did not end on the signal";
    EXPECT_EQ(status->code, 128 + GetParam().signal) << status->describe();
    EXPECT_EQ(tool.standardError(), "snapshot: interrupted\n");
    EXPECT_FALSE(std::filesystem::exists(output));
    expectAllGone(started);
    EXPECT_TRUE(std::filesystem::is_empty(temporary)) << "a temporary folder is left";
}

INSTANTIATE_TEST_SUITE_P(Signals, SnapshotInterrupted,
                         ::testing::Values(Interruption{{"IntToTheTool"}, SIGINT, false},
                                           Interruption{{"IntToTheGroup"}, SIGINT, true},
                                           Interruption{{"TermToTheTool"}, SIGTERM, false},
                                           Interruption{{"TermToTheGroup"}, SIGTERM, true},
                                           Interruption{{"HupToTheTool"}, SIGHUP, false},
                                           Interruption{{"HupToTheGroup"}, SIGHUP, true}),
                         cases::RowName());

INSTANTIATE_TEST_SUITE_P(
    StandIns, SnapshotOfAnUnrulyProgram,
    ::testing::Values(
        Misdeed{{"ShellBackground"}, "background", {"{out}"}, 0, "", 640, 480},
        Misdeed{{"DoubleForkInASessionOfItsOwn"}, "double-fork", {"{out}"}, 0, "", 640, 480},
        Misdeed{{"DaemonsChildShowsTheWindow"}, "daemon", {"{out}"}, 0, "", 640, 480},
        Misdeed{{"HiddenAndShownAgain"}, "remap", {"{out}"}, 0, "", 640, 480},
        // What it drew is kept, as large as it is.
        Misdeed{{"LargerThanTheScreen"},
                "huge",
                {"{out}"},
                kNeverPainted,
                "snapshot: the window does not fit the screen: it is 5000x5000 at (100, 150) on "
                "a 2048x1536 screen, so it can never be painted whole; {out} holds what the "
                "window last showed\n",
                5000,
                5000},
        // Where no window manager takes it, glutFullScreen() leaves the
        // window half off the screen; it is taken as it shows on a desktop.
        Misdeed{{"FullScreen"}, "fullscreen", {"{out}"}, 0, "", 2048, 1536},
        Misdeed{{"KeepsItsOwnSize"},
                "keeps-size",
                {"{out}", "1280x960"},
                1,
                "snapshot: the window is 640x480, not the 1280x960 asked for: the program keeps "
                "a size of its own; {out} holds what it showed\n",
                640,
                480},
        // One side only: the width is kept, the height follows.
        Misdeed{{"KeepsItsOwnWidth"},
                "keeps-width",
                {"{out}", "1280x960"},
                1,
                "snapshot: the window is 640x960, not the 1280x960 asked for: the program keeps "
                "a size of its own; {out} holds what it showed\n",
                640,
                960},
        Misdeed{{"CrashesBeforeItsWindow"},
                "crash",
                {"{out}"},
                kProgramKilled,
                "snapshot: the program was killed by signal 11 (Segmentation fault) before it "
                "showed a window\n",
                0,
                0},
        Misdeed{{"OnePointMoved"},
                "moved",
                {"{out}", "--expect"},
                1,
                std::string("snapshot: wrote {out} (640x480), which differs from threepoints' own "
                            "window:\n"
                            "  its title is \"unruly\", not \"my first attemp\"\n") +
                    kThirdPointMoved + "  its size and place match\n",
                640,
                480},
        // Where the point was and where it is touch: still two kinds of
        // difference, each said apart.
        Misdeed{{"OnePointMovedToTouch"},
                "touching",
                {"{out}", "--expect"},
                1,
                "snapshot: wrote {out} (640x480), which differs from threepoints' own window:\n"
                "  its title is \"unruly\", not \"my first attemp\"\n"
                "  its picture differs in 200 pixel(s): missing green at 145..154 \u00d7 "
                "125..134 and green where red was expected at 155..164 \u00d7 135..144, counted "
                "from the lower-left corner; {dir}/shot.expected.png holds what was expected and "
                "{dir}/shot.diff.png where they differ\n"
                "  its size and place match\n",
                640,
                480}),
    cases::RowName());

// The PNG the tool wrote at `path`, which must be `width` by `height`; or
// none where `written` is false, and then there must be none. A failure is
// added where the PNG is not as it must be.
std::optional<xautomation::Image> pictureWritten(const std::filesystem::path &path, bool written,
                                                 int width, int height)
{
    if (!written) {
        EXPECT_FALSE(std::filesystem::exists(path));
        return std::nullopt;
    }
    if (!std::filesystem::exists(path)) {
        ADD_FAILURE() << path << " was not written";
        return std::nullopt;
    }
    auto shown = xautomation::readPng(path);
    EXPECT_EQ(shown.width(), width);
    EXPECT_EQ(shown.height(), height);
    if (shown.width() != width || shown.height() != height)
        return std::nullopt;
    return shown;
}

// What --expect says of learner.c's window written at `size` ("640x480"):
// its title and place differ, its size and picture match.
std::string learnersWindowDiffers(const std::string &size)
{
    return "snapshot: wrote {out} (" + size + "), which differs from threepoints' own window:\n" +
           "  its title is \"points\", not \"my first attemp\"\n" + kNoPlaceAsked +
           "  its size and picture match\n";
}

// A learner's own program, in C (tests/stand_ins/learner.c): its window's
// place left to the window manager, and painted when asked, the same frame
// again and again, or a picture that never stays the same. Each row ends
// with its verdict; a picture taken is what the window showed.
enum class Shows {
    Nothing,
    ThePicture, // threepoints' own, at the size written
    ASquare,    // a white 100-pixel square, turned some way, in the middle of red
};

struct LearnersRun : cases::Row {
    const char *how;                  // the program's argument
    std::vector<std::string> options; // the tool's; "{out}" is the PNG
    int status;
    std::string output; // the whole of stdout, with "{out}" for the PNG
    std::string error;  // and of stderr
    Shows shows;
    int width = 640; // of the PNG written
    int height = 480;
};

class SnapshotOfALearnersProgram : public SnapshotTool,
                                   public ::testing::WithParamInterface<LearnersRun> {};

// The white pixels of a picture, all within a disc around its middle; every
// other pixel red.
::testing::AssertionResult isATurnedSquare(const xautomation::Image &shown)
{
    long white = 0;
    for (int y = 0; y < shown.height(); ++y)
        for (int x = 0; x < shown.width(); ++x) {
            const auto pixel = shown.at(x, y);
            const int dx = x - shown.width() / 2;
            const int dy = y - shown.height() / 2;
            const bool nearTheMiddle = dx * dx + dy * dy <= 72 * 72; // half the diagonal
            if (pixel == xautomation::Rgb{255, 255, 255} && nearTheMiddle)
                ++white;
            else if (pixel != threepoints::kRed)
                return ::testing::AssertionFailure()
                       << "(" << x << "," << y << ") is " << pixel.describe();
        }
    // 100 by 100, give or take the pixels its edges cross.
    if (white < 9600 || white > 10400)
        return ::testing::AssertionFailure() << white << " white pixels, not about 10000";
    return ::testing::AssertionSuccess();
}

TEST_P(SnapshotOfALearnersProgram, IsJudgedAsItsWindowShows)
{
    const LearnersRun &row = GetParam();
    const auto output = directory_ / "shot.png";
    const cases::Placeholders placeholders{{"{out}", output.string()}};
    auto arguments = cases::substitute(row.options, placeholders);
    arguments.insert(arguments.begin(), {"--program", LEARNER});
    arguments.insert(arguments.end(), {"--", row.how});
    const auto result = snapshot(arguments);
    EXPECT_EQ(result.status.code, row.status) << result.status.describe() << ": " << result.error;
    EXPECT_EQ(result.output, cases::substitute(row.output, placeholders));
    EXPECT_EQ(result.error, cases::substitute(row.error, placeholders));
    const auto shown = pictureWritten(output, row.shows != Shows::Nothing, row.width, row.height);
    if (!shown)
        return;
    if (row.shows == Shows::ThePicture)
        EXPECT_EQ(xautomation::describeDifference(
                      *shown, threepoints::expectedPicture(row.width, row.height)),
                  "");
    else
        EXPECT_TRUE(isATurnedSquare(*shown));
}

INSTANTIATE_TEST_SUITE_P(
    Programs, SnapshotOfALearnersProgram,
    ::testing::Values(
        // No glutInitWindowPosition: freeglut leaves it at (-1, -1), and the
        // tool places it as a window manager would; the task asks for a
        // place, and for another title, so that --expect finds the program
        // differs, but its size and picture as asked, at any size.
        LearnersRun{{"PlaceLeftToTheWindowManager"},
                    "",
                    {"{out}", "--expect"},
                    1,
                    "",
                    learnersWindowDiffers("640x480"),
                    Shows::ThePicture},
        LearnersRun{{"PlaceLeftToTheWindowManagerResized"},
                    "",
                    {"{out}", "1280x960", "--expect"},
                    1,
                    "",
                    learnersWindowDiffers("1280x960"),
                    Shows::ThePicture,
                    1280,
                    960},
        // Paints keep coming, but the picture stays the same: it has settled.
        LearnersRun{{"SameFrameWhenIdle"},
                    "idle",
                    {"{out}", "--expect"},
                    1,
                    "",
                    learnersWindowDiffers("640x480"),
                    Shows::ThePicture},
        LearnersRun{{"SameFrameWhenIdleAtAMoment"},
                    "idle",
                    {"--at", "0.5", "{out}", "--expect"},
                    1,
                    "",
                    learnersWindowDiffers("640x480"),
                    Shows::ThePicture},
        // A picture that never stays the same has no settled picture: the
        // last it showed is kept...
        LearnersRun{{"Spinning"},
                    "spin",
                    {"{out}"},
                    kNeverPainted,
                    "",
                    "snapshot: the window kept changing: its picture was never the same for "
                    "250 ms; --at SECONDS takes it at a moment of your choosing; {out} holds "
                    "what the window last showed\n",
                    Shows::ASquare},
        // ... but one at the moment the user names.
        LearnersRun{{"SpinningAtAMoment"},
                    "spin",
                    {"--at", "1.5", "{out}"},
                    0,
                    "snapshot: wrote {out} (640x480)\n",
                    "",
                    Shows::ASquare}),
    cases::RowName());

// The mistakes learners make most, and what a learner's program may ask of
// GLUT besides its picture, each in a program of its own as they write it
// (tests/stand_ins/learner_*.c): each row ends with its status and its whole
// account, and wherever there was a window, the PNG holds what it last
// showed.
enum class Kept {
    Nothing,
    ThePicture, // threepoints' own, at the size written
    Black,
    Blue,
};

struct LearnersMistake : cases::Row {
    const char *program;
    std::vector<std::string> arguments; // the tool's and, after "--", the program's
    const char *input;                  // its standard input; nullptr for none
    int status;
    std::string output; // the whole of stdout, with "{out}" for the PNG
    std::string error;  // and of stderr, with "{s}" for each time it names
    Kept kept;
    int width = 640; // of the PNG written
    int height = 480;
};

class SnapshotOfALearnersMistake : public SnapshotTool,
                                   public ::testing::WithParamInterface<LearnersMistake> {};

TEST_P(SnapshotOfALearnersMistake, IsToldWithWhatItsWindowShowed)
{
    const LearnersMistake &row = GetParam();
    const auto output = directory_ / "shot.png";
    const cases::Placeholders placeholders{{"{out}", output.string()}};
    auto arguments = cases::substitute(row.arguments, placeholders);
    arguments.insert(arguments.begin(), {"--program", row.program});
    auto options = toolOptions(arguments);
    const auto file = directory_ / "input.txt";
    if (row.input != nullptr)
        std::ofstream(file) << row.input;
    const Descriptor input(row.input != nullptr ? open(file.c_str(), O_RDONLY | O_CLOEXEC) : -1);
    if (row.input != nullptr) {
        ASSERT_GE(input.get(), 0);
        options.inheritedFds.emplace_back(input.get(), STDIN_FILENO);
    }
    const auto began = xautomation::Clock::now();
    const auto result = xautomation::runToEnd(options, kToolBudget);
    const double ran = std::chrono::duration<double>(xautomation::Clock::now() - began).count();
    EXPECT_EQ(result.status.code, row.status) << result.status.describe() << ": " << result.error;
    EXPECT_EQ(result.output, cases::substitute(row.output, placeholders));
    std::vector<double> times;
    EXPECT_EQ(withTimesNamed(result.error, &times), cases::substitute(row.error, placeholders));
    // A time it names has passed while it ran.
    for (const double time : times)
        EXPECT_TRUE(time > 0.0 && time <= ran + 0.05) << time << " s, in a run of " << ran << " s";
    const auto shown = pictureWritten(output, row.kept != Kept::Nothing, row.width, row.height);
    if (!shown)
        return;
    switch (row.kept) {
    case Kept::ThePicture:
        EXPECT_EQ(xautomation::describeDifference(
                      *shown, threepoints::expectedPicture(row.width, row.height)),
                  "");
        break;
    case Kept::Black:
        EXPECT_EQ(*shown, xautomation::Image(row.width, row.height, xautomation::Rgb{0, 0, 0}));
        break;
    case Kept::Blue:
        EXPECT_EQ(*shown, xautomation::Image(row.width, row.height, xautomation::Rgb{0, 0, 255}));
        break;
    case Kept::Nothing:
        break;
    }
}

INSTANTIATE_TEST_SUITE_P(
    Programs, SnapshotOfALearnersMistake,
    ::testing::Values(
        LearnersMistake{{"NoFlushInASingleBufferedWindow"},
                        LEARNER_NO_FLUSH,
                        {"--timeout", "2", "{out}"},
                        nullptr,
                        kNeverPainted,
                        "",
                        "snapshot: the program showed its window, but it was not painted in the "
                        "{s} s that followed: it stayed black; a single-buffered window "
                        "(GLUT_SINGLE) shows what display() drew only once it calls glFlush(); "
                        "{out} holds what the window last showed\n",
                        Kept::Black},
        LearnersMistake{{"NoSwapInADoubleBufferedWindow"},
                        LEARNER_NO_SWAP,
                        {"--timeout", "2", "{out}"},
                        nullptr,
                        kNeverPainted,
                        "",
                        "snapshot: the program showed its window, but it was not painted in the "
                        "{s} s that followed: it stayed black; a double-buffered window "
                        "(GLUT_DOUBLE) shows what display() drew only once it calls "
                        "glutSwapBuffers(); {out} holds what the window last showed\n",
                        Kept::Black},
        LearnersMistake{{"ExitAtTheEndOfDisplay"},
                        LEARNER_ENDS,
                        {"{out}", "--", "exit"},
                        nullptr,
                        kProgramEnded,
                        "",
                        "snapshot: the program showed its window, then exited with status 0 "
                        "before its picture was taken; {out} holds what the window last showed\n",
                        Kept::ThePicture},
        LearnersMistake{{"AbortAfterTheFirstFlush"},
                        LEARNER_ENDS,
                        {"{out}", "--", "abort"},
                        nullptr,
                        kProgramKilled,
                        "",
                        "snapshot: the program showed its window, then was killed by signal 6 "
                        "(Aborted) before its picture was taken; {out} holds what the window last "
                        "showed\n",
                        Kept::ThePicture},
        // Busy in its first paint for ever: its window is shown, and stays
        // black.
        LearnersMistake{{"HangsInItsFirstPaint"},
                        LEARNER_ENDS,
                        {"--timeout", "2", "{out}", "--", "hang"},
                        nullptr,
                        kNeverPainted,
                        "",
                        "snapshot: the program showed its window, but it was not painted in the "
                        "{s} s that followed: it stayed black, while the program kept the "
                        "processor busy, as a loop that never ends does; {out} holds what the "
                        "window last showed\n",
                        Kept::Black},
        // scanf before glutInit, run as ./prog < points.txt is.
        LearnersMistake{{"PointsFromStandardInput"},
                        LEARNER_READS_POINTS,
                        {"{out}"},
                        "100 50\n100 130\n150 130\n",
                        0,
                        "snapshot: wrote {out} (640x480)\n",
                        "",
                        Kept::ThePicture},
        LearnersMistake{{"NoPointsOnStandardInput"},
                        LEARNER_READS_POINTS,
                        {"{out}"},
                        "",
                        kProgramEnded,
                        "",
                        "snapshot: the program exited with status 2 before it showed a window: "
                        "give three points, x and y each\n",
                        Kept::Nothing},
        LearnersMistake{{"SecondWindow"},
                        LEARNER_WINDOWS,
                        {"{out}", "--", "second"},
                        nullptr,
                        0,
                        "snapshot: wrote {out} (640x480)\n",
                        "snapshot: the program showed another window too, titled \"second\", "
                        "which is not in the picture: it is of its first, titled \"points\"\n",
                        Kept::ThePicture},
        LearnersMistake{{"FullScreen"},
                        LEARNER_WINDOWS,
                        {"{out}", "--", "full-screen"},
                        nullptr,
                        0,
                        "snapshot: wrote {out} (2048x1536)\n",
                        "",
                        Kept::ThePicture,
                        2048,
                        1536},
        // Its window turns from blue to the picture 3 s after it starts: the
        // settled picture is the blue one, and --at takes the moment named,
        // not the first paint.
        LearnersMistake{{"ChangesLater"},
                        LEARNER_WINDOWS,
                        {"{out}", "--", "later"},
                        nullptr,
                        0,
                        "snapshot: wrote {out} (640x480)\n",
                        "",
                        Kept::Blue},
        LearnersMistake{{"ChangesLaterTakenAtAMoment"},
                        LEARNER_WINDOWS,
                        {"--at", "5", "{out}", "--", "later"},
                        nullptr,
                        0,
                        "snapshot: wrote {out} (640x480)\n",
                        "",
                        Kept::ThePicture},
        // The program's own GLUT options reach it.
        LearnersMistake{{"GeometryOfItsOwn"},
                        LEARNER_WINDOWS,
                        {"{out}", "--", "-geometry", "320x200+10+20"},
                        nullptr,
                        0,
                        "snapshot: wrote {out} (320x200)\n",
                        "",
                        Kept::ThePicture,
                        320,
                        200}),
    cases::RowName());

// A terminal is not handed on: the program, in a process group of its own,
// would be stopped as it read one. It reads nothing instead.
TEST_F(SnapshotTool, ProgramDoesNotReadTheTerminal)
{
    const Descriptor terminal(posix_openpt(O_RDWR | O_NOCTTY | O_CLOEXEC));
    ASSERT_GE(terminal.get(), 0);
    ASSERT_EQ(grantpt(terminal.get()), 0);
    ASSERT_EQ(unlockpt(terminal.get()), 0);
    const Descriptor side(open(ptsname(terminal.get()), O_RDWR | O_NOCTTY | O_CLOEXEC));
    ASSERT_GE(side.get(), 0);
    // Points typed there would be read, if the program were given it.
    const std::string typed = "100 50\n100 130\n150 130\n";
    ASSERT_EQ(write(terminal.get(), typed.data(), typed.size()),
              static_cast<ssize_t>(typed.size()));
    auto options =
        toolOptions({"--program", LEARNER_READS_POINTS, (directory_ / "shot.png").string()});
    options.inheritedFds.emplace_back(side.get(), STDIN_FILENO);
    const auto result = xautomation::runToEnd(options, kToolBudget);
    EXPECT_EQ(result.status.code, kProgramEnded) << result.status.describe();
    EXPECT_EQ(result.error, "snapshot: the program exited with status 2 before it showed a "
                            "window: give three points, x and y each\n");
}

// The program runs with the environment the tool was given, as it would from
// the user's shell: a library found through LD_LIBRARY_PATH, HOME, LANG and
// the user's own variables; only what names a display is replaced, so that
// it shows its window on the tool's private server.
TEST_F(SnapshotTool, ProgramRunsWithTheUsersEnvironment)
{
    const auto output = directory_ / "shot.png";
    const auto seen = directory_ / "environment";
    auto options =
        toolOptions({"--program", LEARNER_ENVIRONMENT, output.string(), "--", seen.string()});
    const std::vector<std::string> kept = {std::string("LD_LIBRARY_PATH=") + LEARNER_LIBRARY_DIR,
                                           "HOME=" + directory_.string(), "LANG=C.UTF-8",
                                           "LEARNERS_OWN=a value, with spaces"};
    options.environment.insert(options.environment.end(), kept.begin(), kept.end());
    const std::string otherDisplay = unservedDisplay();
    options.environment.insert(options.environment.end(),
                               {"DISPLAY=" + otherDisplay, "WAYLAND_DISPLAY=wayland-9",
                                "WAYLAND_SOCKET=9",
                                "XAUTHORITY=" + (directory_ / "no-such-file").string()});
    const auto result = xautomation::runToEnd(options, kToolBudget);
    ASSERT_TRUE(result.status.exitedWith(0)) << result.status.describe() << ": " << result.error;
    EXPECT_EQ(result.output, "snapshot: wrote " + output.string() + " (320x240)\n");
    EXPECT_EQ(xautomation::readPng(output), xautomation::Image(320, 240, threepoints::kRed));

    std::istringstream lines(xautomation::readFile(seen));
    std::vector<std::string> environment;
    for (std::string line; std::getline(lines, line);)
        environment.push_back(line);
    auto has = [&](const std::string &entry) {
        return std::find(environment.begin(), environment.end(), entry) != environment.end();
    };
    for (const auto &entry : kept)
        EXPECT_TRUE(has(entry)) << entry << " is not in the program's environment";
    auto named = [&](const std::string &name) {
        std::vector<std::string> found;
        std::copy_if(environment.begin(), environment.end(), std::back_inserter(found),
                     [&](const std::string &entry) { return entry.rfind(name + "=", 0) == 0; });
        return found;
    };
    const auto display = named("DISPLAY");
    ASSERT_EQ(display.size(), 1U);
    EXPECT_NE(display[0], "DISPLAY=" + otherDisplay);
    EXPECT_EQ(named("WAYLAND_DISPLAY"), std::vector<std::string>{});
    EXPECT_EQ(named("WAYLAND_SOCKET"), std::vector<std::string>{});
    EXPECT_EQ(named("XAUTHORITY"), std::vector<std::string>{});
}

// A learner's answer to the task (tests/stand_ins/learner_task_window.c),
// judged by --expect as a teacher reads "matches": the whole window, its
// size, title, place and picture, each way it differs said on a line of its
// own, and the picture judged whatever else differs.
struct DiffPixel {
    int x; // from the lower-left corner
    int y;
    xautomation::Rgb colour;
};

struct TaskAnswer : cases::Row {
    std::vector<std::string> how; // the program's arguments
    int status;
    std::string output; // the whole of stdout, with "{out}" for the PNG and "{dir}" its folder
    std::string error;  // and of stderr
    int width = 640;    // of the PNG written
    int height = 480;
    std::vector<DiffPixel> difference = {}; // of shot.diff.png; none when it is not written
};

class SnapshotOfATaskAnswer : public SnapshotTool,
                              public ::testing::WithParamInterface<TaskAnswer> {};

TEST_P(SnapshotOfATaskAnswer, IsJudgedAsAWhole)
{
    const TaskAnswer &row = GetParam();
    const auto output = directory_ / "shot.png";
    const cases::Placeholders placeholders{{"{out}", output.string()},
                                           {"{dir}", directory_.string()}};
    std::vector<std::string> arguments{"--program", LEARNER_TASK_WINDOW, output.string(),
                                       "--expect", "--"};
    arguments.insert(arguments.end(), row.how.begin(), row.how.end());
    const auto result = snapshot(arguments);
    EXPECT_EQ(result.status.code, row.status) << result.status.describe() << ": " << result.error;
    EXPECT_EQ(result.output, cases::substitute(row.output, placeholders));
    EXPECT_EQ(result.error, cases::substitute(row.error, placeholders));
    ASSERT_TRUE(std::filesystem::exists(output));
    const auto shown = xautomation::readPng(output);
    EXPECT_EQ(shown.width(), row.width);
    EXPECT_EQ(shown.height(), row.height);
    const auto differenceFile = directory_ / "shot.diff.png";
    if (row.difference.empty()) {
        EXPECT_FALSE(std::filesystem::exists(differenceFile));
        EXPECT_FALSE(std::filesystem::exists(directory_ / "shot.expected.png"));
        return;
    }
    ASSERT_TRUE(std::filesystem::exists(differenceFile));
    const auto difference = xautomation::readPng(differenceFile);
    for (const auto &pixel : row.difference)
        EXPECT_EQ(difference.at(pixel.x, pixel.y), pixel.colour)
            << "(" << pixel.x << "," << pixel.y << ") of the difference";
}

// Red that matched, faded to light grey in the difference.
constexpr xautomation::Rgb kFadedRed{211, 211, 211};

INSTANTIATE_TEST_SUITE_P(
    Answers, SnapshotOfATaskAnswer,
    ::testing::Values(
        TaskAnswer{{"TheTaskDone"},
                   {},
                   0,
                   "snapshot: wrote {out} (640x480), which matches threepoints' own window in "
                   "size, title, place and picture\n",
                   ""},
        // Its picture is stretched over GLUT's 300x300 as threepoints' own
        // would be: only the size differs.
        TaskAnswer{{"GlutsDefaultSize"},
                   {"default-size"},
                   1,
                   "",
                   "snapshot: wrote {out} (300x300), which differs from threepoints' own window:\n"
                   "  its size is 300x300, not 640x480\n"
                   "  its title, place and picture match\n",
                   300,
                   300},
        TaskAnswer{{"TitledHomework1"},
                   {"homework"},
                   1,
                   "",
                   "snapshot: wrote {out} (640x480), which differs from threepoints' own window:\n"
                   "  its title is \"Homework 1\", not \"my first attemp\"\n"
                   "  its size, place and picture match\n"},
        TaskAnswer{{"AtTheOrigin"},
                   {"origin"},
                   1,
                   "",
                   "snapshot: wrote {out} (640x480), which differs from threepoints' own window:\n"
                   "  it is at (0, 0), not (100, 150)\n"
                   "  its size, title and picture match\n"},
        // The tool places it at (0, 0) as a window manager would, but the
        // program asked for no place at all.
        TaskAnswer{{"NoPlaceAsked"},
                   {"no-place"},
                   1,
                   "",
                   std::string("snapshot: wrote {out} (640x480), which differs from threepoints' "
                               "own window:\n") +
                       kNoPlaceAsked + "  its size, title and picture match\n"},
        TaskAnswer{{"AWrongPoint"},
                   {"wrong-point"},
                   1,
                   "",
                   std::string("snapshot: wrote {out} (640x480), which differs from threepoints' "
                               "own window:\n") +
                       kThirdPointMoved + "  its size, title and place match\n",
                   640,
                   480,
                   {{150, 130, xautomation::kMissingMark},
                    {300, 300, xautomation::kExtraMark},
                    {10, 10, kFadedRed},
                    {100, 50, xautomation::Rgb{229, 229, 229}}}}, // green that matched
        // Its place and its picture are each judged, and said in turn.
        TaskAnswer{{"NoPlaceAndAWrongPoint"},
                   {"no-place", "wrong-point"},
                   1,
                   "",
                   std::string("snapshot: wrote {out} (640x480), which differs from threepoints' "
                               "own window:\n") +
                       kNoPlaceAsked + kThirdPointMoved + "  its size and title match\n",
                   640,
                   480,
                   {{150, 130, xautomation::kMissingMark}, {300, 300, xautomation::kExtraMark}}}),
    cases::RowName());

// A reference that cannot be read is a mistake in the command line (status
// 2), said before the program runs: the stand-in, which would leave a marker
// once it ran, leaves none, and nothing is written.
struct UnreadableReference : cases::Row {
    std::optional<std::string> bytes; // the file's; nothing for no file at all
    std::string reason;               // after "cannot read REF: "
};

class SnapshotUnreadableReference : public SnapshotTool,
                                    public ::testing::WithParamInterface<UnreadableReference> {};

TEST_P(SnapshotUnreadableReference, IsAMisuseSaidBeforeTheProgramRuns)
{
    const auto reference = directory_ / "task.png";
    if (GetParam().bytes)
        std::ofstream(reference, std::ios::binary) << *GetParam().bytes;
    const auto program = neverShowsAWindow();
    const auto output = directory_ / "shot.png";
    const auto result = snapshot(
        {"--program", program.string(), "--expect=" + reference.string(), output.string()});
    EXPECT_EQ(result.status.code, 2) << result.status.describe() << ": " << result.error;
    EXPECT_EQ(result.error.substr(0, result.error.find('\n') + 1),
              "snapshot: cannot read " + reference.string() + ": " + GetParam().reason + "\n");
    EXPECT_EQ(result.output, "");
    EXPECT_FALSE(std::filesystem::exists(marker())) << "the program ran";
    EXPECT_FALSE(std::filesystem::exists(output));
    // Nor is a program that does not exist looked for first.
    const auto none = snapshot({"--program", (directory_ / "no-such-program").string(),
                                "--expect=" + reference.string(), output.string()});
    EXPECT_EQ(none.status.code, 2) << none.status.describe() << ": " << none.error;
    EXPECT_EQ(none.error.substr(0, none.error.find('\n') + 1),
              "snapshot: cannot read " + reference.string() + ": " + GetParam().reason + "\n");
}

INSTANTIATE_TEST_SUITE_P(
    References, SnapshotUnreadableReference,
    ::testing::Values(
        UnreadableReference{{"Missing"}, std::nullopt, "No such file or directory"},
        UnreadableReference{{"Empty"}, "", "it is empty"},
        UnreadableReference{
            {"Text"}, "the three points:\n100 50\n100 130\n150 130\n", "Not a PNG file"},
        // A JPEG file's first bytes, as a photo saved with the wrong name has.
        UnreadableReference{{"JpegNamedPng"},
                            std::string("\xff\xd8\xff\xe0\x00\x10JFIF\x00\x01\x01\x00", 14),
                            "Not a PNG file"}),
    cases::RowName());

} // namespace
