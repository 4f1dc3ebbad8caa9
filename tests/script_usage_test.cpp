// The commands a person types, as a person types them: every script answers
// -h and --help with what it does and its options before doing any work, and
// refuses a wrong command line with what is wrong and its usage. And the
// time that the scripts give what they build (SOURCE_DATE_EPOCH) is the
// commit's, or without git the newest release's, or the one given.
#include "cases.h"
#include "program_fixture.h"

#include <algorithm>
#include <fstream>
#include <iterator>
#include <regex>
#include <set>
#include <sstream>

namespace {

constexpr xautomation::milliseconds kHelpBudget(10000); // time to build would mean it did work

// The scripts' shell environment, with every build tree they know moved to
// `trees`, which stays empty when they do no work.
std::vector<std::string> environmentWithTreesIn(const std::filesystem::path &trees)
{
    auto environment = shellEnvironment();
    environment.erase(std::remove_if(environment.begin(), environment.end(),
                                     [](const std::string &variable) {
                                         return variable.rfind("THREEPOINTS_BUILD_DIR=", 0) == 0;
                                     }),
                      environment.end());
    const std::vector<std::string> treeNames{"",          "TESTS_",   "SANITIZE_",      "BENCH_",
                                             "LINT_",     "WINDOWS_", "WINDOWS_TESTS_", "WEB_",
                                             "WEB_TESTS_"};
    std::transform(treeNames.begin(), treeNames.end(), std::back_inserter(environment),
                   [&](const std::string &tree) {
                       return "THREEPOINTS_" + tree + "BUILD_DIR=" + (trees / tree).string() +
                              "tree";
                   });
    return environment;
}

xautomation::Completed runScript(const std::string &script,
                                 const std::vector<std::string> &arguments,
                                 const std::filesystem::path &trees)
{
    xautomation::ChildProcess::Options options;
    options.argv = {(sourceDir() / "scripts" / script).string()};
    options.argv.insert(options.argv.end(), arguments.begin(), arguments.end());
    options.environment = environmentWithTreesIn(trees);
    return xautomation::runToEnd(options, kHelpBudget);
}

struct ScriptCall : cases::Row {
    const char *script;
    std::vector<std::string> arguments;
    const char *says; // for a misuse: what the first line says after "SCRIPT: "
};

class Help : public ::testing::TestWithParam<ScriptCall> {};

// -h and --help: the header comment on stdout, status 0, no build tree made.
TEST_P(Help, PrintsWhatItDoesAndItsOptionsBeforeAnyWork)
{
    const std::string script = GetParam().script;
    for (const char *help : {"-h", "--help"}) {
        const auto trees = xautomation::makeTemporaryDirectory("threepoints-help");
        auto arguments = GetParam().arguments;
        arguments.emplace_back(help);
        const auto result = runScript(script, arguments, trees);
        EXPECT_TRUE(result.status.exitedWith(0)) << help << ": " << result.status.describe() << "\n"
                                                 << result.error;
        EXPECT_EQ(result.error, "") << help;
        EXPECT_NE(result.output.find("\n  scripts/" + script), std::string::npos)
            << help << " shows no synopsis:\n"
            << result.output;
        EXPECT_TRUE(std::filesystem::is_empty(trees)) << help << ": it started to build";
        std::filesystem::remove_all(trees);
    }
}

INSTANTIATE_TEST_SUITE_P(
    Script, Help,
    ::testing::Values(ScriptCall{{"Bench"}, "bench", {"--quick"}, ""},
                      ScriptCall{{"BuildWeb"}, "build-web", {}, ""},
                      ScriptCall{{"BuildWindows"}, "build-windows", {}, ""},
                      ScriptCall{{"Fuzz"}, "fuzz", {"--vectors", "5"}, ""},
                      ScriptCall{{"FreshRoot"}, "fresh-root", {"trixie"}, ""},
                      ScriptCall{{"Icons"}, "icons", {}, ""}, ScriptCall{{"Lint"}, "lint", {}, ""},
                      // Not handed to the program, which would open its window.
                      ScriptCall{{"Run"}, "run", {"-gldebug"}, ""},
                      ScriptCall{{"Setup"}, "setup", {"--test"}, ""},
                      ScriptCall{{"Snapshot"}, "snapshot", {"out.png"}, ""},
                      // After ctest's options, as after a mode.
                      ScriptCall{{"Test"}, "test", {"-R", "Picture", "--sanitize"}, ""}),
    cases::RowName());

class Misuse : public ::testing::TestWithParam<ScriptCall> {};

// A wrong command line: what is wrong and the synopsis on stderr, status 2,
// no build tree made.
TEST_P(Misuse, SaysWhatIsWrongAndShowsItsUsage)
{
    const std::string script = GetParam().script;
    const auto trees = xautomation::makeTemporaryDirectory("threepoints-misuse");
    const auto result = runScript(script, GetParam().arguments, trees);
    EXPECT_TRUE(result.status.exitedWith(2)) << result.status.describe() << "\n" << result.error;
    EXPECT_EQ(result.output, "");
    EXPECT_EQ(result.error.substr(0, result.error.find('\n')), script + ": " + GetParam().says);
    EXPECT_NE(result.error.find("\nusage:\n  scripts/" + script), std::string::npos)
        << result.error;
    EXPECT_TRUE(std::filesystem::is_empty(trees)) << "it started to build";
    std::filesystem::remove_all(trees);
}

INSTANTIATE_TEST_SUITE_P(
    Script, Misuse,
    ::testing::Values(
        ScriptCall{{"BenchUnknownOption"}, "bench", {"--fast"}, "unknown option '--fast'"},
        ScriptCall{{"BenchJsonWithoutFile"}, "bench", {"--quick", "--json"}, "--json needs a FILE"},
        ScriptCall{{"BuildWebArgument"}, "build-web", {"page"}, "takes no arguments"},
        ScriptCall{{"BuildWindowsArgument"}, "build-windows", {"zip"}, "takes no arguments"},
        ScriptCall{{"IconsTwoDirectories"},
                   "icons",
                   {"a", "b"},
                   "takes one argument at most, the directory to write to"},
        ScriptCall{{"FuzzVectorsNotANumber"},
                   "fuzz",
                   {"--vectors", "many"},
                   "--vectors takes a whole number"},
        ScriptCall{{"FuzzVectorsWithoutValue"}, "fuzz", {"--vectors"}, "--vectors needs a value"},
        ScriptCall{{"FuzzUnknownOption"}, "fuzz", {"--fast"}, "unknown argument '--fast'"},
        ScriptCall{
            {"FreshRootWithoutRelease"}, "fresh-root", {}, "which release? bookworm or trixie"},
        ScriptCall{{"FreshRootUnknownRelease"},
                   "fresh-root",
                   {"sid"},
                   "unknown release 'sid' (bookworm or trixie)"},
        ScriptCall{{"FreshRootBaseWithoutValue"},
                   "fresh-root",
                   {"trixie", "--base"},
                   "--base needs a value"},
        ScriptCall{{"LintArgument"}, "lint", {"src"}, "takes no arguments"},
        ScriptCall{{"SetupUnknownRole"}, "setup", {"--test", "--gpu"}, "unknown role '--gpu'"},
        ScriptCall{{"SnapshotWithoutFile"}, "snapshot", {}, "needs the PNG to write"},
        ScriptCall{{"SnapshotOnlyOptions"},
                   "snapshot",
                   {"--expect", "--program", "threepoints", "--", "out.png"},
                   "needs the PNG to write"},
        // Modes are found anywhere among ctest's options.
        ScriptCall{{"TestTwoModes"},
                   "test",
                   {"-R", "Picture", "--web", "--sanitize"},
                   "one of --sanitize, --windows and --web at a time"}),
    cases::RowName());

// The options a script's command line takes: the words its case arms and
// comparisons match.
std::set<std::string> optionsTaken(const std::filesystem::path &script)
{
    std::set<std::string> options;
    std::istringstream text(xautomation::readFile(script));
    std::string line;
    static const std::regex arm(R"(^\s*(--?[a-z][a-z-]*(\s*\|\s*--?[a-z][a-z-]*)*)\))");
    static const std::regex compared(R"(== (--[a-z][a-z-]*))");
    static const std::regex word(R"(--?[a-z][a-z-]*)");
    while (std::getline(text, line)) {
        if (line.find_first_not_of(" \t") != std::string::npos &&
            line[line.find_first_not_of(" \t")] == '#')
            continue;
        std::smatch match;
        if (std::regex_search(line, match, arm)) {
            const std::string words = match[1];
            for (std::sregex_iterator it(words.begin(), words.end(), word), end; it != end; ++it)
                options.insert(it->str());
        }
        for (std::sregex_iterator it(line.begin(), line.end(), compared), end; it != end; ++it)
            options.insert((*it)[1]);
    }
    options.erase("-h");
    options.erase("--help");
    return options;
}

TEST(ScriptsHelp, NamesEveryOptionTheScriptTakes)
{
    for (const auto &entry : std::filesystem::directory_iterator(sourceDir() / "scripts")) {
        if (!entry.is_regular_file())
            continue;
        const std::string script = entry.path().filename().string();
        xautomation::ChildProcess::Options options;
        options.argv = {entry.path().string(), "--help"};
        options.environment = shellEnvironment();
        const auto help = xautomation::runToEnd(options, kBudget);
        EXPECT_TRUE(help.status.exitedWith(0)) << script << ": " << help.status.describe();
        for (const auto &option : optionsTaken(entry.path()))
            EXPECT_TRUE(
                std::regex_search(help.output, std::regex("(^|[^a-z-])" + option + "($|[^a-z-])")))
                << "scripts/" << script << " --help does not name " << option;
    }
}

// SOURCE_DATE_EPOCH as the scripts set it, in a copy of the scripts whose
// newest release is dated 2001-09-09: the commit's time in a clone, that
// date's midnight (UTC) in a tree without git, and one given is kept.
struct EpochCase : cases::Row {
    bool clone;        // committed, at 2009-02-13 23:31:30 UTC
    const char *given; // SOURCE_DATE_EPOCH in the environment, or null
    const char *epoch; // what the scripts export
};

class SourceDateEpoch : public ::testing::TestWithParam<EpochCase> {};

TEST_P(SourceDateEpoch, IsTheCommitsTheReleasesOrTheOneGiven)
{
    const auto &row = GetParam();
    if (row.clone && xautomation::findOnPath("git").empty())
        GTEST_SKIP() << "git is not installed (a tree from an archive has no clone)";
    const auto tree = xautomation::makeTemporaryDirectory("threepoints-epoch");
    std::filesystem::copy(sourceDir() / "scripts", tree / "scripts",
                          std::filesystem::copy_options::recursive);
    std::ofstream(tree / "CHANGELOG.md") << "# Changelog\n\n## 1.1.0 - 2001-09-09\n\n- Newer.\n\n"
                                            "## 1.0.0 - 2000-01-01\n\n- First.\n";
    std::string command = "cd '" + tree.string() + "' && ";
    if (row.clone)
        command += "git init -q && git add -A && GIT_COMMITTER_DATE='@1234567890 +0000' "
                   "git -c user.name=epoch -c user.email=epoch@localhost commit -qm copy && ";
    command += "source scripts/lib/common.sh && printenv SOURCE_DATE_EPOCH";
    xautomation::ChildProcess::Options options;
    options.argv = {"/bin/bash", "-c", command};
    options.environment = {"HOME=" + tree.string()};
    if (const char *path = std::getenv("PATH"))
        options.environment.push_back(std::string("PATH=") + path);
    if (row.given != nullptr)
        options.environment.push_back(std::string("SOURCE_DATE_EPOCH=") + row.given);
    const auto result = xautomation::runToEnd(options, kHelpBudget);
    std::filesystem::remove_all(tree);
    EXPECT_TRUE(result.status.exitedWith(0)) << result.status.describe() << "\n" << result.error;
    EXPECT_EQ(result.output, std::string(row.epoch) + "\n");
}

INSTANTIATE_TEST_SUITE_P(Tree, SourceDateEpoch,
                         ::testing::Values(EpochCase{{"Clone"}, true, nullptr, "1234567890"},
                                           EpochCase{{"WithoutGit"}, false, nullptr, "999993600"},
                                           EpochCase{{"CloneGiven"}, true, "42", "42"},
                                           EpochCase{{"WithoutGitGiven"}, false, "42", "42"}),
                         cases::RowName());

} // namespace
