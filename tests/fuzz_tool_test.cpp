// The command-line fuzz's tool, threepoints-fuzz, as scripts/fuzz and a
// developer run it: --help prints every option, a wrong command line is said
// in one line with the usage, and a short campaign finds no fault.
#include "cases.h"
#include "program_fixture.h"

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
             {"--vectors N", "--seed S", "--jobs J", "--deadline SECONDS", "--faults DIR",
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
               "--vectors takes a whole number, not 'many'"},
        Misuse{{"UnknownOption"}, {"--fast"}, "unknown option '--fast'"},
        Misuse{
            {"Argument"}, {"vector"}, "takes no arguments but the files of --replay, not 'vector'"},
        Misuse{{"ReplayWithoutFiles"},
               {"--replay"},
               "--replay takes the files of faults to run again"},
        Misuse{{"NoDeadline"}, {"--deadline", "0"}, "--deadline must be at least 1 second"}),
    cases::RowName());

// As CI's short campaign, smaller: every family and both endings, a window
// and GLUT's message, come up in 24 runs.
TEST(FuzzTool, ShortCampaignFindsNoFault)
{
    const auto faults = xautomation::makeTemporaryDirectory("threepoints-fuzz-faults");
    // A run that hangs is a fault within twice its deadline.
    const auto result =
        runFuzz({"--vectors", "24", "--jobs", "3", "--deadline", "10", "--faults", faults.string()},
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
