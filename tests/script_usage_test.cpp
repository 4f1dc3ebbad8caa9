// The commands a person types, as a person types them: every script answers
// -h and --help with what it does and its options before doing any work, and
// refuses a wrong command line with what is wrong and its usage. And the
// time that the scripts give what they build (SOURCE_DATE_EPOCH) is the
// commit's, or without git the newest release's, or the one given.
#include "cases.h"
#include "program_fixture.h"
#include "xautomation/system/command_search.h"
#include "xautomation/system/files.h"

#include <algorithm>
#include <fstream>
#include <iterator>
#include <memory>
#include <regex>
#include <set>
#include <sstream>
#include <stdexcept>
#include <string>
#include <utility>
#include <vector>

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
    const std::vector<std::string> treeNames{
        "",         "TESTS_",         "SANITIZE_", "BENCH_",     "LINT_",
        "WINDOWS_", "WINDOWS_TESTS_", "WEB_",      "WEB_TESTS_", "DESKTOPS_TESTS_"};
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
        ScriptCall{{"BuildWebArgument"}, "build-web", {"page"}, "takes no arguments"},
        ScriptCall{{"BuildWindowsArgument"}, "build-windows", {"zip"}, "takes no arguments"},
        ScriptCall{{"IconsTwoDirectories"},
                   "icons",
                   {"a", "b"},
                   "takes one argument at most, the directory to write to"},
        ScriptCall{{"IconsUnknownOption"}, "icons", {"-x"}, "unknown option '-x'"},
        ScriptCall{{"FuzzTwoBuilds"},
                   "fuzz",
                   {"--release", "--vectors", "5", "--sanitize"},
                   "one of --release and --sanitize at a time"},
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
        // Modes are found anywhere among ctest's options.
        ScriptCall{{"TestTwoModes"},
                   "test",
                   {"-R", "Picture", "--web", "--sanitize"},
                   "one of --sanitize, --windows, --web and --desktops at a time"}),
    cases::RowName());

// The options that a person may try on a script: each word of the form
// -word or --word (up to an "=") in every script's --help and in the docs'
// lines that speak of the scripts.
std::set<std::string> optionWords(const std::string &text)
{
    static const std::regex word(R"((^|[^A-Za-z0-9_/.-])(--?[a-z][a-z0-9-]*))");
    std::set<std::string> words;
    for (std::sregex_iterator it(text.begin(), text.end(), word), end; it != end; ++it)
        words.insert((*it)[2]);
    return words;
}

bool names(const std::string &help, const std::string &option)
{
    return std::regex_search(help, std::regex("(^|[^a-z-])" + option + "($|[^a-z-])"));
}

std::string firstLine(const std::string &text)
{
    return text.substr(0, text.find('\n'));
}

std::set<std::string> triedOptions(const std::filesystem::path &trees)
{
    // The scripts' --help, all at once.
    std::vector<std::unique_ptr<xautomation::ChildProcess>> helps;
    for (const auto &entry : std::filesystem::directory_iterator(sourceDir() / "scripts")) {
        if (!entry.is_regular_file())
            continue;
        xautomation::ChildProcess::Options options;
        options.argv = {entry.path().string(), "--help"};
        options.environment = environmentWithTreesIn(trees);
        helps.push_back(std::make_unique<xautomation::ChildProcess>(options));
    }
    std::string text;
    for (const auto &help : helps) {
        if (!help->waitForExit(kHelpBudget))
            throw std::runtime_error("a script's --help did not end within " +
                                     std::to_string(kHelpBudget.count()) + " ms");
        text += help->standardOutput();
    }
    std::vector<std::filesystem::path> docs{sourceDir() / "README.md"};
    for (const auto &entry : std::filesystem::directory_iterator(sourceDir() / "docs"))
        if (entry.path().extension() == ".md")
            docs.push_back(entry.path());
    for (const auto &doc : docs) {
        std::istringstream lines(xautomation::readFile(doc));
        for (std::string line; std::getline(lines, line);)
            if (line.find("scripts/") != std::string::npos)
                text += line + "\n";
    }
    auto options = optionWords(text);
    options.erase("-h");
    options.erase("--help");
    return options;
}

// A made-up option, which every script that takes only options of its own
// refuses.
constexpr const char *kMadeUp = "--no-such-option";

struct OptionsCase : cases::Row {
    const char *script;
    // The words of its --help that say where it hands the options it does
    // not know (nullptr: it refuses them).
    const char *handsOthersTo;
};

class ScriptsHelp : public ::testing::TestWithParam<OptionsCase> {};

// The options a script takes, found by trying them: each option that a
// person may try and the script's --help does not name is refused, as the
// made-up option is (status 2, the same words), and makes no build tree.
// What the script takes otherwise (the start of its work, or another
// refusal, such as "--jobs needs a value") its --help must name.
TEST_P(ScriptsHelp, NamesEveryOptionTheScriptTakes)
{
    const std::string script = GetParam().script;
    const auto trees = xautomation::makeTemporaryDirectory("threepoints-options");
    const auto help = runScript(script, {"--help"}, trees);
    ASSERT_TRUE(help.status.exitedWith(0)) << help.status.describe();
    if (GetParam().handsOthersTo != nullptr) {
        EXPECT_NE(help.output.find(GetParam().handsOthersTo), std::string::npos)
            << "scripts/" << script << " --help does not say that it hands other options to "
            << GetParam().handsOthersTo << ":\n"
            << help.output;
        std::filesystem::remove_all(trees);
        return;
    }
    const auto madeUp = runScript(script, {kMadeUp}, trees);
    ASSERT_TRUE(madeUp.status.exitedWith(2)) << "scripts/" << script << " " << kMadeUp << " "
                                             << madeUp.status.describe() << ": " << madeUp.error;
    const std::string refusal = firstLine(madeUp.error);

    // Tried all at once: each ends as soon as it has refused.
    std::vector<std::pair<std::string, std::unique_ptr<xautomation::ChildProcess>>> tries;
    for (const auto &option : triedOptions(trees)) {
        if (names(help.output, option))
            continue;
        xautomation::ChildProcess::Options options;
        options.argv = {(sourceDir() / "scripts" / script).string(), option};
        options.environment = environmentWithTreesIn(trees);
        tries.emplace_back(option, std::make_unique<xautomation::ChildProcess>(options));
    }
    ASSERT_FALSE(tries.empty()) << "no option to try";
    for (auto &[option, run] : tries) {
        const auto status = run->waitForExit(kHelpBudget);
        if (!status) {
            ADD_FAILURE() << "scripts/" << script << " takes " << option
                          << " (it was still running after " << kHelpBudget.count()
                          << " ms), but its --help does not name it";
            continue;
        }
        const std::string said = firstLine(run->standardError());
        std::string unknown = refusal;
        if (const auto at = unknown.find(kMadeUp); at != std::string::npos)
            unknown.replace(at, std::string(kMadeUp).size(), option);
        EXPECT_TRUE(status->exitedWith(2) && said == unknown)
            << "scripts/" << script << " takes " << option << " (" << status->describe() << ": "
            << said << "; an option it does not take: " << unknown
            << "), but its --help does not name it";
    }
    EXPECT_TRUE(std::filesystem::is_empty(trees)) << "it started to build";
    std::filesystem::remove_all(trees);
}

// A row for each script.
const OptionsCase kOptionsCases[] = {{{"Bench"}, "bench", "go to the benchmarks' runner"},
                                     {{"BuildWeb"}, "build-web", nullptr},
                                     {{"BuildWindows"}, "build-windows", nullptr},
                                     {{"FreshRoot"}, "fresh-root", nullptr},
                                     {{"Fuzz"}, "fuzz", "go to the fuzz's tool"},
                                     {{"Icons"}, "icons", nullptr},
                                     {{"Lint"}, "lint", nullptr},
                                     {{"Run"}, "run", "GLUT options"},
                                     {{"Setup"}, "setup", nullptr},
                                     {{"Snapshot"}, "snapshot", "go to the snapshot tool"},
                                     {{"Test"}, "test", "ctest options"}};

INSTANTIATE_TEST_SUITE_P(Script, ScriptsHelp, ::testing::ValuesIn(kOptionsCases), cases::RowName());

// Every script in scripts/ has its row in that table.
TEST(ScriptsHelpTable, HasEveryScript)
{
    std::set<std::string> scripts;
    for (const auto &entry : std::filesystem::directory_iterator(sourceDir() / "scripts"))
        if (entry.is_regular_file())
            scripts.insert(entry.path().filename().string());
    std::set<std::string> rows;
    for (const auto &row : kOptionsCases)
        rows.insert(row.script);
    EXPECT_EQ(scripts, rows);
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

// The scripts that hand their arguments on to a tool of their own (snapshot,
// fuzz; bench too, whose runner the tests' trees do not build) leave it to
// the tool to find what is wrong with them, once it is built: here in the
// tests' own tree, handed over to them configured, so that they only build
// their tool there. The misuse is said as the script's, with its usage.
constexpr xautomation::milliseconds
    kToolBudget(45000); // a build with nothing to do, on a busy machine

std::vector<std::string> environmentWithThisTree()
{
    auto environment = shellEnvironment();
    environment.push_back("THREEPOINTS_TESTS_BUILD_DIR=" + buildDir().string());
    environment.push_back("THREEPOINTS_SANITIZE_BUILD_DIR=" + buildDir().string());
    return environment;
}

xautomation::Completed runScriptOnThisTree(const std::string &script,
                                           const std::vector<std::string> &arguments)
{
    xautomation::ChildProcess::Options options;
    options.argv = {(sourceDir() / "scripts" / script).string()};
    options.argv.insert(options.argv.end(), arguments.begin(), arguments.end());
    options.environment = environmentWithThisTree();
    return xautomation::runToEnd(options, kToolBudget);
}

class ToolMisuse : public ::testing::TestWithParam<ScriptCall> {};

TEST_P(ToolMisuse, IsSaidByTheToolWithTheScriptsUsage)
{
    const std::string script = GetParam().script;
    const auto result = runScriptOnThisTree(script, GetParam().arguments);
    EXPECT_TRUE(result.status.exitedWith(2)) << result.status.describe() << "\n" << result.error;
    EXPECT_EQ(result.output, "");
    EXPECT_EQ(result.error.substr(0, result.error.find('\n')), script + ": " + GetParam().says);
    EXPECT_NE(result.error.find("\nusage:\n  scripts/" + script), std::string::npos)
        << result.error;
    EXPECT_NE(result.error.find("\n(scripts/" + script + " --help says more)\n"), std::string::npos)
        << result.error;
}

INSTANTIATE_TEST_SUITE_P(
    Script, ToolMisuse,
    ::testing::Values(
        ScriptCall{{"FuzzVectorsNotANumber"},
                   "fuzz",
                   {"--vectors", "many"},
                   "--vectors takes a whole number from 1 to 1000000000, not 'many'"},
        ScriptCall{{"FuzzVectorsPastAnyNumber"},
                   "fuzz",
                   {"--release", "--vectors", "99999999999999999999"},
                   "--vectors takes a whole number from 1 to 1000000000, not "
                   "'99999999999999999999'"},
        ScriptCall{{"FuzzVectorsWithoutValue"}, "fuzz", {"--vectors"}, "--vectors needs a value"},
        ScriptCall{{"FuzzUnknownOption"}, "fuzz", {"--fast"}, "unknown option '--fast'"},
        ScriptCall{{"SnapshotWithoutFile"}, "snapshot", {}, "needs the PNG to write"},
        ScriptCall{{"SnapshotOnlyOptions"},
                   "snapshot",
                   {"--expect", "--program", "threepoints", "--", "out.png"},
                   "needs the PNG to write"},
        ScriptCall{{"SnapshotUnknownOption"},
                   "snapshot",
                   {"--size", "64x48", "out.png"},
                   "unknown option '--size'"}),
    cases::RowName());

// The script's own options and the tool's, in any order: a mode after
// --replay and its file, and --jobs 0, which the tool takes as one job per
// processor it may use.
TEST(ScriptFuzz, TakesItsOptionsInAnyOrderAndHandsTheRestOn)
{
    const auto faults = xautomation::makeTemporaryDirectory("threepoints-fuzz-order");
    const auto vector = faults / "good.vector";
    std::ofstream(vector) << "family good\nprogram-name {program}\ndisplay :{n}\n";
    const auto replayed = runScriptOnThisTree("fuzz", {"--replay", vector.string(), "--release"});
    EXPECT_TRUE(replayed.status.exitedWith(0)) << replayed.status.describe() << "\n"
                                               << replayed.error;
    EXPECT_EQ(replayed.output, "fuzz: " + vector.string() + ": ok window\n");

    const auto campaign = runScriptOnThisTree(
        "fuzz", {"--vectors", "1", "--jobs", "0", "--release", "--faults", faults.string()});
    EXPECT_TRUE(campaign.status.exitedWith(0)) << campaign.status.describe() << "\n"
                                               << campaign.error;
    EXPECT_NE(campaign.output.find("\nfuzz: 1 runs in "), std::string::npos) << campaign.output;
    std::filesystem::remove_all(faults);
}

} // namespace
