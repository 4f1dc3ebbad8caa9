// The command-line fuzz's tool, threepoints-fuzz, as scripts/fuzz and a
// developer run it: --help prints every option, a wrong command line is said
// in one line with the usage, and a short campaign finds no fault.
#include "cases.h"
#include "program_fixture.h"
#include "xautomation/system/command_search.h"
#include "xautomation/system/files.h"

#include <regex>

namespace {

xautomation::Completed runFuzz(const std::vector<std::string> &arguments,
                               xautomation::milliseconds budget)
{
    xautomation::ChildProcess::Options options;
    options.argv = {FUZZ_TOOL};
    options.argv.insert(options.argv.end(), arguments.begin(), arguments.end());
    options.environment = shellEnvironment();
    return xautomation::runToEnd(options, budget);
}

constexpr xautomation::milliseconds kAnswerBudget(10000); // it answers without a run

TEST(FuzzTool, HelpPrintsEveryOptionAndExitsZero)
{
    for (const char *help : {"-h", "--help"}) {
        const auto result = runFuzz({"--vectors", "5", help}, kAnswerBudget);
        EXPECT_TRUE(result.status.exitedWith(0)) << help << ": " << result.status.describe();
        EXPECT_EQ(result.error, "") << help;
        EXPECT_NE(result.output.find("\nusage:\n  threepoints-fuzz "), std::string::npos)
            << result.output;
        for (const char *option :
             {"--vectors N", "--seed S", "--jobs J", "--timeout SECONDS", "--faults DIR",
              "--program PATH", "--replay FILE...", "-h, --help", "--judge FILE", "--shared"})
            EXPECT_NE(result.output.find("\n  " + std::string(option) + " "), std::string::npos)
                << help << " does not explain " << option << ":\n"
                << result.output;
    }
}

struct Misuse : cases::Row {
    std::vector<std::string> arguments;
    const char *says; // after "fuzz: "
};

class WrongCommandLine : public ::testing::TestWithParam<Misuse> {};

TEST_P(WrongCommandLine, IsSaidInOneLineWithTheUsageAndStatusTwo)
{
    const auto result = runFuzz(GetParam().arguments, kAnswerBudget);
    EXPECT_TRUE(result.status.exitedWith(2)) << result.status.describe();
    EXPECT_EQ(result.output, "");
    EXPECT_EQ(result.error.substr(0, result.error.find('\n')),
              std::string("fuzz: ") + GetParam().says);
    EXPECT_NE(result.error.find("\nusage:\n  threepoints-fuzz "), std::string::npos)
        << result.error;
}

INSTANTIATE_TEST_SUITE_P(
    FuzzTool, WrongCommandLine,
    ::testing::Values(
        Misuse{{"VectorsWithoutValue"}, {"--vectors"}, "--vectors needs a value"},
        Misuse{{"FaultsWithoutValue"}, {"--seed", "2", "--faults"}, "--faults needs a value"},
        Misuse{{"VectorsNotANumber"},
               {"--vectors", "many"},
               "--vectors takes a whole number from 1 to 1000000000, not 'many'"},
        Misuse{{"NoVectors"},
               {"--vectors", "0"},
               "--vectors takes a whole number from 1 to 1000000000, not '0'"},
        Misuse{{"TooManyVectors"},
               {"--vectors", "1000000001"},
               "--vectors takes a whole number from 1 to 1000000000, not '1000000001'"},
        Misuse{{"VectorsPastAnyNumber"},
               {"--vectors", "99999999999999999999"},
               "--vectors takes a whole number from 1 to 1000000000, not '99999999999999999999'"},
        Misuse{{"SeedPastSixtyFourBits"},
               {"--seed", "18446744073709551616"},
               "--seed takes a whole number from 0 to 18446744073709551615, not "
               "'18446744073709551616'"},
        Misuse{{"NegativeSeed"},
               {"--seed", "-1"},
               "--seed takes a whole number from 0 to 18446744073709551615, not '-1'"},
        // Once cut to 32 bits by a cast.
        Misuse{{"TooManyJobs"},
               {"--jobs", "4294967297"},
               "--jobs takes a whole number from 0 to 1024, not '4294967297'"},
        Misuse{{"NoTimeout"},
               {"--timeout", "0"},
               "--timeout takes whole seconds from 1 to 3600, not '0'"},
        // Once multiplied past 64 bits, and then run.
        Misuse{{"TimeoutTooLong"},
               {"--timeout", "99999999999", "--vectors", "1"},
               "--timeout takes whole seconds from 1 to 3600, not '99999999999'"},
        Misuse{{"TimeoutJustTooLong"},
               {"--timeout", "3601"},
               "--timeout takes whole seconds from 1 to 3600, not '3601'"},
        Misuse{{"UnknownOption"}, {"--fast"}, "unknown option '--fast'"},
        Misuse{{"UnknownOptionWithValue"}, {"--fast=1"}, "unknown option '--fast'"},
        // The old name of --timeout.
        Misuse{{"Deadline"}, {"--deadline", "10"}, "unknown option '--deadline'"},
        Misuse{{"ShortUnknownOption"}, {"-x"}, "unknown option '-x'"},
        Misuse{{"Ambiguous"}, {"--s", "1"}, "ambiguous option '--s': --seed, --shared"},
        Misuse{{"ReplayTakesNoValue"}, {"--replay=f"}, "--replay takes no value"},
        Misuse{
            {"Argument"}, {"vector"}, "takes no arguments but the files of --replay, not 'vector'"},
        Misuse{{"ReplayWithoutFiles"},
               {"--replay"},
               "--replay takes the files of faults to run again"}),
    cases::RowName());

// --jobs 0 runs one vector per processor that the tool may use, here one:
// pinned to a single processor (taskset), it runs one at a time, however many
// the machine has.
TEST(FuzzTool, NoJobsMeansOnePerProcessorItMayUse)
{
    const auto taskset = xautomation::requireOnPath("taskset", "util-linux");
    xautomation::ChildProcess::Options options;
    options.argv = {taskset.string(), "--cpu-list", "0",         FUZZ_TOOL,
                    "--jobs",         "0",          "--vectors", "1"};
    options.environment = shellEnvironment();
    const auto result = xautomation::runToEnd(options, xautomation::milliseconds(45000));
    EXPECT_TRUE(result.status.exitedWith(0)) << result.status.describe() << "\n"
                                             << result.output << result.error;
    EXPECT_EQ(result.output.rfind("fuzz: 1 vectors of seed 1 on the ", 0), 0U) << result.output;
    EXPECT_NE(result.output.find(" build, 1 at a time, "), std::string::npos) << result.output;
}

// As CI's short campaign, smaller: every family and both endings, a window
// and GLUT's message, come up in 24 runs.
TEST(FuzzTool, ShortCampaignFindsNoFault)
{
    const auto faults = xautomation::makeTemporaryDirectory("threepoints-fuzz-faults");
    // A run that hangs is a fault within twice its timeout.
    const auto result =
        runFuzz({"--vectors", "24", "--jobs", "3", "--timeout", "10", "--faults", faults.string()},
                xautomation::milliseconds(45000));
    EXPECT_TRUE(result.status.exitedWith(0)) << result.status.describe() << "\n"
                                             << result.output << result.error;
    EXPECT_TRUE(
        std::regex_search(result.output, std::regex("\nfuzz: 24 runs in [0-9]+ s, 0 faults\n")))
        << result.output;
    EXPECT_TRUE(std::filesystem::is_empty(faults)) << "faults were saved in " << faults;
    std::filesystem::remove_all(faults);
}

} // namespace
